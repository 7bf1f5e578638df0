#pragma once
// The per-instrument extension of a function device, and the extension of
// the master device. The generic layer's extension lies at the end.
#include "driver/DriverRecords.h"
#include "driver/generic/GenericExtension.h"
#include "platform/wdm/usb/Usb.h"

constexpr ULONG kPipeCount = 6;
constexpr ULONG kQueueCount = 65;  // queue k serves pipe k; the others stay idle
constexpr ULONG kStringCacheSize = 255;
constexpr ULONG kChannelSlots = 8;
constexpr ULONG kExtensionChildMarker = 0x1;  // bit 0 of the first word marks a child device

using AcquireToken = ULONG;  // the identity of the handle (file object) that acquired

struct StreamFormatNode;

struct PipeEntry {
  USBD_PIPE_HANDLE Handle;  // none: no pipe
  ULONG Number;
  ULONG MaximumTransferSize;
  ULONG MaximumPacketSize;
  UCHAR* ReadAhead;  // allocated on the first read
  ULONG LastReceived;
  ULONG ReadOffset;
  ULONG Available;
  ULONG Wanted;
  UCHAR* Output;  // not none while a read is in progress
  ULONG Delivered;
  volatile LONG ResetNeeded;
  URB_BULK_OR_INTERRUPT_TRANSFER ReadUrb;
};

struct RingBufferRecord;
struct NotifyRecord;

// The stream record of a child function driver, per direction.
struct ChildStream {
  ULONG Handle;  // 0: not open
  LONG Direction;
  ULONG Channels;
  RingBufferRecord* Ring;
  ULONG NotifyPeriod;
  ULONG CompletedTransfers;
  NotifyRecord* Notify;
};

// Laid out as the system's APC object; filled at callback registration.
struct BufferSwitchApc {
  USHORT Type;
  USHORT Size;
  ULONG Spare;
  ULONG Thread;  // the registered thread's handle; 0: none
  ULONG Links[2];
  ULONG_PTR KernelRoutine;
  ULONG_PTR RundownRoutine;
  ULONG_PTR NormalRoutine;  // the client's buffer-switch routine
  ULONG_PTR NormalContext;  // the parameter handed to it
  ULONG_PTR SystemArgument1;
  ULONG_PTR SystemArgument2;
  UCHAR Environment;
  UCHAR Mode;  // 1: user mode
  UCHAR Inserted;
  UCHAR Reserved;
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(BufferSwitchApc) == 48, "laid out as the system's 48-byte APC object");
static_assert(offsetof(BufferSwitchApc, Thread) == 8 && offsetof(BufferSwitchApc, NormalRoutine) == 28 &&
                  offsetof(BufferSwitchApc, NormalContext) == 32 && offsetof(BufferSwitchApc, Mode) == 45,
              "thread, normal routine, context and mode where the system's APC object has them");
#endif

struct ChannelSlot {
  UCHAR* Area;
  ULONG Size;
  ULONG Position;
};

struct UsbDeviceExtension {
  ULONG Flags;  // bit 0 stays 0: not a child
  DEVICE_OBJECT* DeviceObject;
  DEVICE_OBJECT* LowerDevice;
  DEVICE_OBJECT* PhysicalDevice;
  RemoveLock Lock;
  WdmGenericExtension* Generic;
  volatile LONG OpenCount;
  USB_DEVICE_DESCRIPTOR DeviceDescriptor;
  USBD_CONFIGURATION_HANDLE ConfigurationHandle;
  USB_CONFIGURATION_DESCRIPTOR* ConfigurationDescriptor;
  USHORT LanguageId;
  PipeEntry Pipes[kPipeCount];
  ULONG PipeCount;
  StreamFormatNode* StreamFormats;
  volatile LONG StreamFlags;
  ChildStream Streams[2];  // output, then input
  ULONG SyncValue;         // 16.14 samples per millisecond
  BufferSwitchApc SwitchApc;
  ULONG LastInputFrame;
  AcquireToken AsioOwner;
  AcquireToken PipeOwner;
  volatile LONG AsioGuard;
  UCHAR* SharedBlock;
  UCHAR* SharedBlockClient;
  void* SharedBlockMapping;
  ULONG SharedBlockSize;
  volatile LONG NotifyCounter;
  ULONG InputSamplesPerPacket[32];
  ChannelSlot InputSlots[kChannelSlots];
  ChannelSlot OutputSlots[kChannelSlots];
  ULONG InputChannels;
  ULONG OutputChannels;
  ULONG NumIRPs;
  ULONG NumURBsPerIRP;
  volatile LONG Started;
  volatile LONG Gone;
  IrpQueue Queues[kQueueCount];
  UNICODE_STRING Strings[kStringCacheSize];
  ULONG StringCount;
  ULONG InstanceNumber;
  DRIVER_OBJECT* DriverObject;
  DEVICE_OBJECT* MidiChild;
  DEVICE_OBJECT* WaveChild;
  BOOLEAN InstanceInTable;  // false for a fallback number, which the table never holds
  LONG StartedBeforeQuery;  // started as it was when a query remove cleared it
  WdmGenericExtension GenericExtension;
};

// Bits of an instrument's stream flag word; the settings lock holds the
// whole word at 0xFFFFFFFF.
constexpr LONG kStreamWaveOutput = 0x1;
constexpr LONG kStreamAsioOwned = 0x2;
constexpr LONG kStreamOutputRunning = 0x4;
constexpr LONG kStreamInputRunning = 0x8;
constexpr LONG kStreamWaveInput = 0x10;
constexpr LONG kStreamRunning = kStreamOutputRunning | kStreamInputRunning;
constexpr LONG kStreamAsioBoth = kStreamAsioOwned | kStreamRunning;
constexpr LONG kStreamSettingsLock = static_cast<LONG>(0x80000000);

// All the bits are set, outside a held settings lock.
inline bool HasStreamFlags(const UsbDeviceExtension* ext, LONG flags) {
  LONG f = ext->StreamFlags;
  return f != static_cast<LONG>(0xFFFFFFFF) && (f & flags) == flags;
}

struct MasterExtension {
  DEVICE_OBJECT* DeviceObject;
  volatile LONG OpenCount;
};

// The identity of the handle a request came through.
inline AcquireToken TokenOf(const IRP* irp) {
  return static_cast<AcquireToken>(
      reinterpret_cast<uintptr_t>(const_cast<IRP*>(irp)->Tail.Overlay.CurrentStackLocation->FileObject));
}

inline UsbDeviceExtension* ExtensionOf(DEVICE_OBJECT* device) {
  return static_cast<UsbDeviceExtension*>(device->DeviceExtension);
}
