#pragma once
// Records of the WAVE child driver that the bus driver reads and writes in
// kernel memory: the ring buffer of a stream direction and the notify record
// through which the driver is told of completed transfers. Only the fields
// named here belong to the bus driver.
#include <cstddef>

#include "driver/devices/UsbDeviceExtension.h"
#include "platform/wdm/kernel/UserApc.h"

struct RingBufferRecord {
  UCHAR* Buffer;
  ULONG Size;  // bytes
  ULONG ReadPosition;
  ULONG WritePosition;
  volatile LONG Wraps;  // changed only by atomic increment and decrement, on both sides
};

// The interface whose seventh operation (slot 6) takes the notification.
struct NotifyInterface {
  void* const* Operations;
};
using NotifyOperation = LONG(KIVO_STDCALL*)(NotifyInterface* self, ULONG argument);

struct NotifyTarget {
  UCHAR Reserved[20];
  NotifyInterface* Interface;
};

struct NotifyRecord {
  UCHAR Reserved0[84];
  NotifyTarget* Target;
  UCHAR Reserved1[8];
  ULONG Argument;
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(RingBufferRecord) == 20, "ring buffer record is five 32-bit words");
static_assert(offsetof(RingBufferRecord, Size) == 4 && offsetof(RingBufferRecord, ReadPosition) == 8 &&
                  offsetof(RingBufferRecord, WritePosition) == 12 && offsetof(RingBufferRecord, Wraps) == 16,
              "buffer, size, read position, write position, wrap counter");
static_assert(offsetof(NotifyRecord, Target) == 84, "the target pointer lies at byte 84");
static_assert(offsetof(NotifyTarget, Interface) == 20, "the interface pointer lies at byte 20");
static_assert(offsetof(NotifyRecord, Argument) == 96, "the argument lies at byte 96");
#endif
constexpr ULONG kNotifyOperationSlot = 6;

// The extension of a MIDI or WAVE child device.
struct ChildDeviceExtension {
  ULONG Flags;  // bit 0: a child; the kind in the other bits
  DEVICE_OBJECT* Child;
  DEVICE_OBJECT* Parent;
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(ChildDeviceExtension) == 12, "child extension is 12 bytes");
#endif
constexpr ULONG kChildMidi = 2;
constexpr ULONG kChildWave = 4;

// Records of the internal stream controls: 32-bit words; direction 0 is
// output, 1 input. Addresses travel as 32-bit words of kernel memory.
struct StreamOpenRequest {
  ULONG Direction;
};
struct StreamHandleRequest {  // close, reset and stop
  ULONG Handle;
  ULONG Direction;
};
struct StreamFormatRequest {
  ULONG Handle;
  ULONG Direction;
  ULONG Channels;
  ULONG Ring;  // RingBufferRecord address
};
struct StreamStartRequest {
  ULONG Handle;
  ULONG Direction;
  ULONG Channels;
};
struct StreamNotifyRequest {
  ULONG Handle;
  ULONG Notify;  // NotifyRecord address
  ULONG Period;  // in completed transfers
  ULONG Direction;
};
static_assert(sizeof(StreamOpenRequest) == 4 && sizeof(StreamHandleRequest) == 8, "open and handle requests");
static_assert(sizeof(StreamFormatRequest) == 16 && offsetof(StreamFormatRequest, Channels) == 8 &&
                  offsetof(StreamFormatRequest, Ring) == 12,
              "format request: handle, direction, channels, ring");
static_assert(sizeof(StreamStartRequest) == 12, "start request: handle, direction, channels");
static_assert(sizeof(StreamNotifyRequest) == 16 && offsetof(StreamNotifyRequest, Notify) == 4 &&
                  offsetof(StreamNotifyRequest, Period) == 8 && offsetof(StreamNotifyRequest, Direction) == 12,
              "notify request: handle, record, period, direction");
