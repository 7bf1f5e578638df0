// The ASIO group of controls: acquiring the instrument, the buffer-switch
// routine, the shared block of channel areas, start and stop of both
// directions, and the release.
#include <cstring>

#include "driver/controls/AsioRecords.h"
#include "driver/Hvusb.h"
#include "driver/controls/IoControlCodes.h"
#include "driver/generic/PoolTag.h"
#include "platform/wdm/kernel/Pool.h"
#include "platform/wdm/kernel/VirtualDevices.h"

namespace {

constexpr ULONG kMaxOutputs = 2;
constexpr ULONG kMaxInputs = 6;
constexpr ULONG kMinFrames = 64;
constexpr ULONG kMaxFrames = 8192;

constexpr NTSTATUS kStatusGuard = STATUS_PIPE_BUSY;  // 0xC00000AE: another ASIO control is inside

// One control's view of its IRP. The system buffer serves as input and output alike, and is null
// when the caller gave neither, which the controls test before they read a word.
struct Request {
  UsbDeviceExtension* ext;
  IRP* irp;
  ULONG inputLength;
  ULONG outputLength;
  UCHAR* buffer;
  // Read afresh on each call, so a test made later in a control sees bits changed since the
  // control began.
  LONG flags() const { return ext->StreamFlags; }
  bool gone() const { return ext->Gone || !ext->Started; }
  bool locked() const { return (flags() & kStreamSettingsLock) != 0; }
  // Word 0 is the token, word 1 lies at bytes 4 to 7. It checks no length, so the caller must have
  // done that first.
  ULONG word(ULONG index) const {
    ULONG value;
    std::memcpy(&value, buffer + 4 * index, 4);
    return value;
  }
  bool tokenWrong() const { return word(0) != TokenOf(irp); }
  // The three tests every control runs in this order once its own earlier
  // ones passed: a buffer, of exactly the request's size, opening with the
  // caller's token. STATUS_SUCCESS when all hold.
  NTSTATUS requestWrong(ULONG size) const {
    if (!buffer) return STATUS_INVALID_USER_BUFFER;
    // The length test has to precede the token test, which reads the first four bytes.
    if (inputLength != size) return STATUS_REQUEST_NOT_ACCEPTED;
    if (tokenWrong()) return STATUS_INVALID_PARAMETER_1;
    return STATUS_SUCCESS;
  }
};

// The re-entry guard, taken once a control's other tests have passed.
class Guard {
 public:
  // Counts the controls inside and never waits: the first takes AsioGuard from 0 to 1 and enters,
  // a second takes it to 2 and is refused.
  explicit Guard(UsbDeviceExtension* ext) : ext_(ext), inside_(InterlockedIncrement(&ext->AsioGuard) > 1) {}
  // Runs for a refused guard as well, so the second caller's 2 falls back to 1 and the first stays
  // inside undisturbed.
  ~Guard() { InterlockedDecrement(&ext_->AsioGuard); }
  bool Refused() const { return inside_; }

 private:
  UsbDeviceExtension* ext_;
  bool inside_;
};

ControlResult Done(NTSTATUS status, ULONG_PTR bytes = 0) { return {status, bytes}; }

// Stands in for the kernel and rundown routines of the APC. The record is part of the device
// extension, so neither has memory to give back.
void NoApcWork(ULONG_PTR) {}

// Fills the switch record from word 1, the client's routine. The APC is bound to the thread that
// sends this control, so the client must register from the thread that is to run the routine.
ControlResult SetCallback(const Request& r) {
  if (r.gone()) return Done(kStatusGoneOrNotStarted);
  if (r.locked()) return Done(kStatusBusy);
  if (!(r.flags() & kStreamAsioOwned)) return Done(STATUS_ACCESS_DENIED);
  if (NTSTATUS wrong = r.requestWrong(sizeof(AsioCallbackRequest))) return Done(wrong);
  Guard guard(r.ext);
  if (guard.Refused()) return Done(kStatusGuard);
  InitBufferSwitchApc(&r.ext->SwitchApc, wdm::vxd::GetCurrentThreadHandle(), r.word(1),
                      reinterpret_cast<ULONG_PTR>(&r.ext->AsioGuard));
  return Done(STATUS_SUCCESS);
}

// Zeroing the record also clears NormalRoutine, and Start then refuses until a routine is
// registered again. There is no test for a gone device, so a client can still clean up after an
// unplug.
ControlResult ClearCallback(const Request& r) {
  if (r.locked()) return Done(kStatusBusy);
  if (NTSTATUS wrong = r.requestWrong(sizeof(AsioTokenRequest))) return Done(wrong);
  Guard guard(r.ext);
  if (guard.Refused()) return Done(kStatusGuard);
  std::memset(&r.ext->SwitchApc, 0, sizeof r.ext->SwitchApc);
  return Done(STATUS_SUCCESS);
}

// The list is linked backwards from the node parsed last, hence the walk through Previous.
bool AnyNodeSelected(UsbDeviceExtension* ext) {
  for (StreamFormatNode* node = ext->StreamFormats; node; node = node->Previous)
    if (IsSelected(node)) return true;
  return false;
}

ControlResult Start(const Request& r) {
  if (r.gone()) return Done(kStatusGoneOrNotStarted);
  if (r.locked()) return Done(kStatusBusy);
  if (NTSTATUS wrong = r.requestWrong(sizeof(AsioTokenRequest))) return Done(wrong);
  // Starting needs both an owner and a registered routine, since the routine is how the client
  // learns of buffer switches.
  if (!r.ext->AsioOwner || !r.ext->SwitchApc.NormalRoutine) return Done(STATUS_DEVICE_NOT_CONNECTED);
  if (r.flags() & kStreamRunning) return Done(STATUS_ACCESS_DENIED);
  Guard guard(r.ext);
  if (guard.Refused()) return Done(kStatusGuard);
  // Atomic, because other bits of the same word can change at the same time and must not be lost.
  __atomic_or_fetch(&r.ext->StreamFlags, kStreamRunning, __ATOMIC_SEQ_CST);
  if (!NT_SUCCESS(StartBothStreams(r.ext))) {
    // A start that failed half-way leaves no direction selected or running.
    if (AnyNodeSelected(r.ext)) StopBothStreams(r.ext);
    __atomic_and_fetch(&r.ext->StreamFlags, ~kStreamRunning, __ATOMIC_SEQ_CST);
  }
  // The answer is the same whether or not the streams came up; kStreamRunning tells the two cases
  // apart.
  return Done(STATUS_SUCCESS);
}

// The token is tested before the running state, so a wrong token on a stopped device answers
// STATUS_INVALID_PARAMETER_1 and not STATUS_ACCESS_DENIED.
ControlResult Stop(const Request& r) {
  if (r.locked()) return Done(kStatusBusy);
  if (NTSTATUS wrong = r.requestWrong(sizeof(AsioTokenRequest))) return Done(wrong);
  if (!(r.flags() & kStreamRunning)) return Done(STATUS_ACCESS_DENIED);
  Guard guard(r.ext);
  if (guard.Refused()) return Done(kStatusGuard);
  // The running bit falls only after both directions have stopped.
  StopBothStreams(r.ext);
  __atomic_and_fetch(&r.ext->StreamFlags, ~kStreamRunning, __ATOMIC_SEQ_CST);
  return Done(STATUS_SUCCESS);
}

// A power of two shares no bit with its predecessor: 256 & 255 is 0, while 100 & 99 is 96 and is
// refused.
bool IsFrameCount(ULONG frames) { return frames >= kMinFrames && frames <= kMaxFrames && (frames & (frames - 1)) == 0; }

// Makes one block with the input areas first and the output areas behind them, four bytes per
// frame and channel. With 6 inputs, 2 outputs and 256 frames an area has 1024 bytes, the block
// 8192, and the first output starts at 6144.
ControlResult CreateBuffers(const Request& r) {
  UsbDeviceExtension* ext = r.ext;
  if (r.gone()) return Done(kStatusGoneOrNotStarted);
  if (r.locked()) return Done(kStatusBusy);
  // Tested ahead of the running bit, so a second create during streaming also answers
  // STATUS_PORT_ALREADY_SET.
  if (ext->SharedBlock) return Done(STATUS_PORT_ALREADY_SET);
  if (r.flags() & kStreamRunning) return Done(STATUS_ACCESS_DENIED);
  if (NTSTATUS wrong = r.requestWrong(sizeof(AsioBufferRequest))) return Done(wrong);
  if (r.outputLength != sizeof(AsioBufferTable)) return Done(STATUS_INVALID_BUFFER_SIZE);
  Guard guard(ext);
  if (guard.Refused()) return Done(kStatusGuard);
  // The request is copied out first, because clearing the table wipes it from the shared buffer.
  AsioBufferRequest request;
  std::memcpy(&request, r.buffer, sizeof request);
  std::memset(r.buffer, 0, sizeof(AsioBufferTable));  // input and output share the buffer
  if (request.Outputs > kMaxOutputs) return Done(STATUS_INVALID_PARAMETER_2);
  if (request.Inputs > kMaxInputs) return Done(STATUS_INVALID_PARAMETER_3);
  if (request.Reserved != 0) return Done(STATUS_INVALID_PARAMETER_4);
  // The transport's positions wrap by masking with the area size.
  if (!IsFrameCount(request.Frames)) return Done(STATUS_INVALID_PARAMETER);
  // The limits above keep this far from overflow: at most 8 areas of 32768 bytes, 262144 in all.
  ULONG area = request.Frames * 4;
  ULONG size = (request.Inputs + request.Outputs) * area;
  auto* block = static_cast<UCHAR*>(ExAllocatePoolWithTag(NonPagedPool, size, kWdmPoolTag));
  if (!block) return Done(STATUS_NO_MEMORY);
  // Channels read as silence until the first samples are written.
  std::memset(block, 0, size);
  // The supported systems show the block to the client at its own address.
  UCHAR* client = block;
  AsioBufferTable table{};
  for (ULONG i = 0; i < kChannelSlots; ++i) {
    // Slots beyond the requested count are emptied and their table entries set to 0, which tells
    // the client that the channel has no area.
    ext->InputSlots[i] = i < request.Inputs ? ChannelSlot{block + i * area, area, 0} : ChannelSlot{};
    table.Inputs[i] = i < request.Inputs ? static_cast<ULONG>(reinterpret_cast<uintptr_t>(client + i * area)) : 0;
    ULONG at = (request.Inputs + i) * area;
    ext->OutputSlots[i] = i < request.Outputs ? ChannelSlot{block + at, area, 0} : ChannelSlot{};
    table.Outputs[i] = i < request.Outputs ? static_cast<ULONG>(reinterpret_cast<uintptr_t>(client + at)) : 0;
  }
  // Each refusal returns before this point and leaves SharedBlock null, so the client may try
  // again with a corrected request.
  ext->SharedBlock = block;
  ext->SharedBlockClient = client;
  ext->SharedBlockMapping = client;
  ext->SharedBlockSize = size;
  ext->InputChannels = request.Inputs;
  ext->OutputChannels = request.Outputs;
  std::memcpy(r.buffer, &table, sizeof table);
  return Done(STATUS_SUCCESS, sizeof table);
}

ControlResult FreeBuffers(const Request& r) {
  // With no block there is nothing to do, and the answer is success even under the settings lock
  // or with a wrong token.
  if (!r.ext->SharedBlock) return Done(STATUS_SUCCESS);
  if (r.locked()) return Done(kStatusBusy);
  if (NTSTATUS wrong = r.requestWrong(sizeof(AsioTokenRequest))) return Done(wrong);
  Guard guard(r.ext);
  if (guard.Refused()) return Done(kStatusGuard);
  FreeSharedBlock(r.ext);
  return Done(STATUS_SUCCESS);
}

// Makes the caller the owner and hands it the token that must open its later requests.
ControlResult Acquire(const Request& r) {
  UsbDeviceExtension* ext = r.ext;
  if (r.gone()) return Done(kStatusGoneOrNotStarted);
  // Any bit at all refuses: an existing owner, a running stream or the settings lock.
  if (r.flags() != 0) return Done(kStatusBusy);
  if (!r.buffer) return Done(STATUS_INVALID_USER_BUFFER);
  if (r.outputLength < sizeof(AcquireToken)) return Done(STATUS_REQUEST_NOT_ACCEPTED);
  Guard guard(ext);
  if (guard.Refused()) return Done(kStatusGuard);
  AcquireToken token = TokenOf(r.irp);
  std::memcpy(r.buffer, &token, sizeof token);
  ext->AsioOwner = token;
  // Both counts get 2 only where nothing was configured; a value already set is kept.
  if (ext->NumIRPs == 0) ext->NumIRPs = 2;
  if (ext->NumURBsPerIRP == 0) ext->NumURBsPerIRP = 2;
  __atomic_or_fetch(&ext->StreamFlags, kStreamAsioOwned, __ATOMIC_SEQ_CST);
  // Sent with the guard still held, so a control arriving during this request is refused. The
  // result is not looked at: the ownership stands whatever the instrument answers.
  SendEndpointFeature(ext, 4, 8);
  return Done(STATUS_SUCCESS, sizeof token);
}

ControlResult Release(const Request& r) {
  if (!(r.flags() & kStreamAsioOwned) || r.locked()) return Done(kStatusBusy);
  if (!r.buffer) return Done(STATUS_INVALID_USER_BUFFER);
  // A longer request is accepted here; only the token at its start is read.
  if (r.inputLength < sizeof(AsioTokenRequest)) return Done(STATUS_REQUEST_NOT_ACCEPTED);
  if (r.tokenWrong()) return Done(STATUS_INVALID_PARAMETER_1);
  Guard guard(r.ext);
  if (guard.Refused()) return Done(kStatusGuard);
  ReleaseAsio(r.ext);
  return Done(STATUS_SUCCESS);
}

}  // namespace

// Rebuilds the record from zero, so nothing of an earlier registration survives. UserMode makes
// the normal routine run in the client's thread, with the context as its argument.
void InitBufferSwitchApc(BufferSwitchApc* record, ULONG thread, ULONG_PTR routine, ULONG_PTR context) {
  std::memset(record, 0, sizeof *record);
  record->Type = 0x12;
  record->Size = sizeof *record;
  record->Thread = thread;
  record->KernelRoutine = reinterpret_cast<ULONG_PTR>(&NoApcWork);
  record->RundownRoutine = reinterpret_cast<ULONG_PTR>(&NoApcWork);
  record->NormalRoutine = routine;
  record->NormalContext = context;
  record->Environment = 0;
  record->Mode = UserMode;
}

// Gathers the request once and picks the handler; completing the IRP with the returned status and
// byte count is left to the caller.
ControlResult AsioControl(UsbDeviceExtension* ext, IRP* irp) {
  IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
  Request r{ext, irp, stack->Parameters.DeviceIoControl.InputBufferLength,
            stack->Parameters.DeviceIoControl.OutputBufferLength, static_cast<UCHAR*>(irp->AssociatedIrp.SystemBuffer)};
  switch (stack->Parameters.DeviceIoControl.IoControlCode) {
    case IOCTL_HVUSB_ASIO_SET_CALLBACK: return SetCallback(r);
    case IOCTL_HVUSB_ASIO_CLEAR_CALLBACK: return ClearCallback(r);
    case IOCTL_HVUSB_ASIO_START: return Start(r);
    case IOCTL_HVUSB_ASIO_STOP: return Stop(r);
    case IOCTL_HVUSB_ASIO_CREATE_BUFFERS: return CreateBuffers(r);
    case IOCTL_HVUSB_ASIO_FREE_BUFFERS: return FreeBuffers(r);
    case IOCTL_HVUSB_ASIO_ACQUIRE: return Acquire(r);
    case IOCTL_HVUSB_ASIO_RELEASE: return Release(r);
    default: return Done(STATUS_INVALID_DEVICE_REQUEST);
  }
}

void FreeSharedBlock(UsbDeviceExtension* ext) {
  // The completions read the slots: they are cleared before the block goes.
  ext->SharedBlockClient = nullptr;
  ext->SharedBlockMapping = nullptr;
  ext->SharedBlockSize = 0;
  std::memset(ext->InputSlots, 0, sizeof ext->InputSlots);
  std::memset(ext->OutputSlots, 0, sizeof ext->OutputSlots);
  ext->InputChannels = ext->OutputChannels = 0;
  // May be called without a block: the slots and counts are cleared either way and nothing is
  // freed.
  if (ext->SharedBlock) ExFreePoolWithTag(ext->SharedBlock, kWdmPoolTag);
  ext->SharedBlock = nullptr;
}

// Undoes an acquire with everything built on it. Without an owner it returns at once, so a
// repeated call sends no second signal to the instrument.
void ReleaseAsio(UsbDeviceExtension* ext) {
  if (!(ext->StreamFlags & kStreamAsioOwned)) return;
  ext->AsioOwner = 0;
  std::memset(&ext->SwitchApc, 0, sizeof ext->SwitchApc);
  // The streams must stop before the block is freed, since their transfers work on its areas.
  if (ext->StreamFlags & kStreamRunning) StopBothStreams(ext);
  if (ext->SharedBlock) FreeSharedBlock(ext);
  // Cleared after the teardown, because Acquire demands a flag word of 0 and could otherwise let
  // in a new owner while the old block still exists.
  __atomic_and_fetch(&ext->StreamFlags, ~(kStreamAsioOwned | kStreamRunning), __ATOMIC_SEQ_CST);
  SendEndpointFeature(ext, 5, 8);
}
