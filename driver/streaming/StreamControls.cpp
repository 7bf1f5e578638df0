// The internal stream controls through which a wave driver opens a stream
// direction, gives it a ring buffer and a notify record, and starts and
// stops it; and the packets-per-request query.
#include <cstring>

#include "driver/Hvusb.h"
#include "driver/controls/IoControlCodes.h"
#include "driver/streaming/WaveRecords.h"
#include "platform/wdm/kernel/Clock.h"

namespace {

// Both tables are indexed by direction, 0 for output and 1 for input.
constexpr LONG kOpenBit[2] = {kStreamWaveOutput, kStreamWaveInput};
constexpr LONG kRunningBit[2] = {kStreamOutputRunning, kStreamInputRunning};

// One control in progress. The lengths are in bytes, and one system buffer carries the input in
// and the answer out, so a control has to read its record before it writes.
struct Request {
  UsbDeviceExtension* ext;
  IRP* irp;
  ULONG input;
  ULONG output;
  void* buffer;
};

// Copies at most the bytes the caller sent and leaves the rest zero: eight bytes read as a
// twelve-byte record give a last word of 0. The buffer must not be null; the controls test that
// first.
template <typename T>
T Record(const Request& r) {
  T record{};
  std::memcpy(&record, r.buffer, r.input < sizeof record ? r.input : sizeof record);
  return record;
}

bool Has(const UsbDeviceExtension* ext, LONG bit) { return (ext->StreamFlags & bit) != 0; }
// Atomic because both directions keep their bits in one word, and two plain read-modify-writes at
// once could lose one of them.
void SetBit(UsbDeviceExtension* ext, LONG bit) { __atomic_or_fetch(&ext->StreamFlags, bit, __ATOMIC_SEQ_CST); }
void ClearBit(UsbDeviceExtension* ext, LONG bit) { __atomic_and_fetch(&ext->StreamFlags, ~bit, __ATOMIC_SEQ_CST); }

// The tests every stream control makes first.
NTSTATUS Common(const Request& r) {
  if (r.ext->Gone || !r.ext->Started) return kStatusGoneOrNotStarted;
  if (r.ext->StreamFlags & kStreamSettingsLock) return kStatusBusy;
  if (!r.buffer) return STATUS_INVALID_USER_BUFFER;
  return STATUS_SUCCESS;
}

ControlResult Open(const Request& r) {
  NTSTATUS status = Common(r);
  if (!NT_SUCCESS(status)) return {status, 0};
  // The direction comes in and the handle goes out, four bytes each.
  if (r.input != 4 || r.output != 4) return {STATUS_REQUEST_NOT_ACCEPTED, 0};
  ULONG direction = Record<StreamOpenRequest>(r).Direction ? 1 : 0;
  if (Has(r.ext, kOpenBit[direction])) return {kStatusBusy, 0};
  ULONG handle = static_cast<ULONG>(KeQueryInterruptTime());
  // The handle is the low 32 bits of the interrupt time. 0 stands for a closed direction, which
  // Close stores and Start refuses, so a time that ends in 0 there becomes 1.
  if (handle == 0) handle = 1;
  r.ext->Streams[direction].Handle = handle;
  std::memcpy(r.buffer, &handle, 4);
  // Both counts get a value before a stream starts; AllocateStreamResources would raise a 0 to
  // just 1. Two requests of two packets keep four packets queued.
  if (r.ext->NumIRPs == 0) r.ext->NumIRPs = 2;
  if (r.ext->NumURBsPerIRP == 0) r.ext->NumURBsPerIRP = 2;
  SetBit(r.ext, kOpenBit[direction]);
  return {STATUS_SUCCESS, 4};
}

// Takes back the handle and the open bit and nothing else. Stop and Reset compare against the
// handle that this sets to 0, so the order is stop, reset, close.
ControlResult Close(const Request& r) {
  NTSTATUS status = Common(r);
  if (!NT_SUCCESS(status)) return {status, 0};
  if (r.input != 8) return {STATUS_REQUEST_NOT_ACCEPTED, 0};
  auto request = Record<StreamHandleRequest>(r);
  if (request.Direction > 1) return {STATUS_INVALID_PARAMETER_2, 0};
  if (!Has(r.ext, kOpenBit[request.Direction])) return {kStatusBusy, 0};
  ChildStream& stream = r.ext->Streams[request.Direction];
  if (request.Handle != stream.Handle) return {STATUS_INVALID_PARAMETER_1, 0};
  stream.Handle = 0;
  ClearBit(r.ext, kOpenBit[request.Direction]);
  return {STATUS_SUCCESS, 0};
}

// The parameter number in a refusal is the field's place in the record: 1 handle, 2 direction, 3
// channels, 4 ring.
ControlResult SetFormat(const Request& r) {
  NTSTATUS status = Common(r);
  if (!NT_SUCCESS(status)) return {status, 0};
  if (r.input != 16) return {STATUS_REQUEST_NOT_ACCEPTED, 0};
  auto request = Record<StreamFormatRequest>(r);
  if (request.Direction > 1) return {STATUS_INVALID_PARAMETER_2, 0};
  ChildStream& stream = r.ext->Streams[request.Direction];
  // A ring already in place is reported before the handle is compared. Reset has to remove it
  // before another can be set.
  if (stream.Ring) return {STATUS_PORT_ALREADY_SET, 0};
  if (Has(r.ext, kRunningBit[request.Direction])) return {STATUS_ACCESS_DENIED, 0};
  if (request.Handle != stream.Handle) return {STATUS_INVALID_PARAMETER_1, 0};
  bool channelsOk = request.Direction == 1
                        ? request.Channels == 2 || request.Channels == 4 || request.Channels == 6
                        : request.Channels == 2;
  if (!channelsOk) return {STATUS_INVALID_PARAMETER_3, 0};
  if (request.Ring == 0) return {STATUS_INVALID_PARAMETER_4, 0};
  stream.Handle = request.Handle;
  stream.Direction = static_cast<LONG>(request.Direction);
  stream.Channels = request.Channels;
  // The address arrives as a 32-bit word and only the address is kept, so the caller's ring record
  // must stay in place until Reset.
  stream.Ring = reinterpret_cast<RingBufferRecord*>(static_cast<uintptr_t>(request.Ring));
  return {STATUS_SUCCESS, 0};
}

// With no ring set this succeeds whatever the handle, so it can be repeated. The handle and the
// open bit stay, and the direction can take a new format without another open.
ControlResult Reset(const Request& r) {
  NTSTATUS status = Common(r);
  if (!NT_SUCCESS(status)) return {status, 0};
  if (r.input != 8) return {STATUS_REQUEST_NOT_ACCEPTED, 0};
  auto request = Record<StreamHandleRequest>(r);
  if (request.Direction > 1) return {STATUS_INVALID_PARAMETER_2, 0};
  ChildStream& stream = r.ext->Streams[request.Direction];
  if (!stream.Ring) return {STATUS_SUCCESS, 0};
  if (request.Handle != stream.Handle) return {STATUS_INVALID_PARAMETER_1, 0};
  stream.Direction = -1;
  stream.Channels = 0;
  stream.Ring = nullptr;
  return {STATUS_SUCCESS, 0};
}

ControlResult Start(const Request& r) {
  NTSTATUS status = Common(r);
  if (!NT_SUCCESS(status)) return {status, 0};
  if (r.input < sizeof(StreamStartRequest)) return {STATUS_REQUEST_NOT_ACCEPTED, 0};
  auto request = Record<StreamStartRequest>(r);
  if (request.Direction > 1) return {STATUS_INVALID_PARAMETER_2, 0};
  // Only the direction's open handle starts it; a closed direction has none.
  ULONG open = r.ext->Streams[request.Direction].Handle;
  if (open == 0 || request.Handle != open) return {STATUS_INVALID_PARAMETER_1, 0};
  LONG running = kRunningBit[request.Direction];
  if (Has(r.ext, running)) return {STATUS_ACCESS_DENIED, 0};
  SetBit(r.ext, running);
  // A start the engine refuses still answers success, with the bit cleared.
  if (!NT_SUCCESS(StartStream(r.ext, request.Direction, request.Channels))) ClearBit(r.ext, running);
  return {STATUS_SUCCESS, 0};
}

// Stopping a direction that is not running succeeds, as long as the handle matches. The ring stays
// for Reset to remove.
ControlResult Stop(const Request& r) {
  NTSTATUS status = Common(r);
  if (!NT_SUCCESS(status)) return {status, 0};
  if (r.input < sizeof(StreamHandleRequest)) return {STATUS_REQUEST_NOT_ACCEPTED, 0};
  auto request = Record<StreamHandleRequest>(r);
  if (request.Direction > 1) return {STATUS_INVALID_PARAMETER_2, 0};
  ChildStream& stream = r.ext->Streams[request.Direction];
  if (request.Handle != stream.Handle) return {STATUS_INVALID_PARAMETER_1, 0};
  LONG running = kRunningBit[request.Direction];
  if (!Has(r.ext, running)) return {STATUS_SUCCESS, 0};
  // The engine winds down first: transfers that complete while it waits still find the notify
  // record, which is dropped only afterwards.
  StopStream(r.ext, request.Direction);
  ClearBit(r.ext, running);
  stream.Notify = nullptr;
  stream.NotifyPeriod = 0;
  stream.CompletedTransfers = 0;
  return {STATUS_SUCCESS, 0};
}

// Makes its own tests in place of Common because a null buffer and a wrong length share one status
// here. The parameter numbers follow this record's order, in which the direction comes last, as 4.
ControlResult SetNotify(const Request& r) {
  if (r.ext->Gone || !r.ext->Started) return {kStatusGoneOrNotStarted, 0};
  if (r.ext->StreamFlags & kStreamSettingsLock) return {kStatusBusy, 0};
  if (!r.buffer || r.input != 16) return {STATUS_INVALID_USER_BUFFER, 0};
  auto request = Record<StreamNotifyRequest>(r);
  if (request.Direction > 1) return {STATUS_INVALID_PARAMETER_4, 0};
  ChildStream& stream = r.ext->Streams[request.Direction];
  if (request.Handle != stream.Handle) return {STATUS_INVALID_PARAMETER_1, 0};
  if (request.Notify == 0) return {STATUS_INVALID_PARAMETER_2, 0};
  if (request.Period == 0) return {STATUS_INVALID_PARAMETER_3, 0};
  stream.Notify = reinterpret_cast<NotifyRecord*>(static_cast<uintptr_t>(request.Notify));
  stream.NotifyPeriod = request.Period;
  stream.CompletedTransfers = 0;
  return {STATUS_SUCCESS, 0};
}

// Answers even before the device is started or while the settings lock is held. An unset count is
// reported as 2 but not stored; Open does that.
ControlResult UrbsPerIrp(const Request& r) {
  if (!r.buffer || r.output != 4) return {STATUS_INVALID_USER_BUFFER, 0};
  ULONG count = r.ext->NumURBsPerIRP ? r.ext->NumURBsPerIRP : 2;
  std::memcpy(r.buffer, &count, 4);
  return {STATUS_SUCCESS, 4};
}

}  // namespace

ControlResult StreamControl(UsbDeviceExtension* ext, IRP* irp) {
  IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
  Request r{ext, irp, stack->Parameters.DeviceIoControl.InputBufferLength,
            stack->Parameters.DeviceIoControl.OutputBufferLength, irp->AssociatedIrp.SystemBuffer};
  switch (stack->Parameters.DeviceIoControl.IoControlCode) {
    case IOCTL_HVUSB_STREAM_OPEN: return Open(r);
    case IOCTL_HVUSB_STREAM_CLOSE: return Close(r);
    case IOCTL_HVUSB_STREAM_SET_FORMAT: return SetFormat(r);
    case IOCTL_HVUSB_STREAM_RESET: return Reset(r);
    case IOCTL_HVUSB_STREAM_START: return Start(r);
    case IOCTL_HVUSB_STREAM_STOP: return Stop(r);
    case IOCTL_HVUSB_STREAM_SET_NOTIFY: return SetNotify(r);
    case IOCTL_HVUSB_GET_URBS_PER_IRP: return UrbsPerIrp(r);
    default: return {STATUS_INVALID_DEVICE_REQUEST, 0};
  }
}
