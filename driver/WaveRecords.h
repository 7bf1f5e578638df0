#pragma once
// Records of the WAVE child driver that the bus driver reads and writes in
// kernel memory: the ring buffer of a stream direction and the notify record
// through which the driver is told of completed transfers. Only the fields
// named here belong to the bus driver.
#include <cstddef>

#include "driver/UsbDeviceExtension.h"
#include "platform/wdm/UserApc.h"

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
