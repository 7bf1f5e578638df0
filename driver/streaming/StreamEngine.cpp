// The isochronous streaming engine: selecting a direction's alternate
// setting, keeping its transfers in flight, handing their samples to the
// transport on every completion, and stopping.
#include <cstring>

#include "driver/Hvusb.h"
#include "driver/generic/PoolTag.h"
#include "platform/wdm/kernel/BugCheck.h"
#include "platform/wdm/kernel/Clock.h"
#include "platform/wdm/kernel/IoManager.h"
#include "platform/wdm/kernel/Pool.h"
#include "platform/wdm/usb/Usbd.h"

namespace {

// Placed in a frame query before it is sent, so it comes back when nothing answered.
constexpr ULONG kNoFrame = 0xFFFFFFFF;
// Rates are samples per millisecond times 16384, which leaves 14 bits of fraction: 43 * 16384 is
// 0xAC000. A feedback value counts only strictly between the two limits.
constexpr ULONG kSyncLow = 0xAC000;   // 43 samples per millisecond, exclusive
constexpr ULONG kSyncHigh = 0xB8000;  // 46, exclusive
constexpr ULONG kSilentFrames = 44;
// Data and sync transfers share one count, which a good data transfer sets back to 0. Nine
// failures are sent again and the tenth stops the node.
constexpr LONG kMaxErrors = 10;
constexpr int kBugCheckInconsistency = 0x2A;
// Waits for a stream to stop give up after this many steps: a USB stack
// that never answers must not hang the stop for ever.
constexpr int kStopWaitSteps = 2000;

// 96 bytes before the packet entries and 12 for each entry's offset, length and status: two
// packets need 120.
ULONG IsoUrbBytes(ULONG packets) { return 96 + 12 * packets; }

// Fills the next stack location, the one the lower driver reads. IoReuseIrp clears the request, so
// this has to follow it before each send.
void SetUsbRequest(IRP* irp, URB* urb) {
  IO_STACK_LOCATION* next = IoGetNextIrpStackLocation(irp);
  next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
  next->Parameters.DeviceIoControl.IoControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
  next->Parameters.Others.Argument1 = urb;
}

// The node owns this request and uses it again, so the I/O manager is told to leave it alone.
NTSTATUS FrameQueryDone(DEVICE_OBJECT*, IRP*, void* context) {
  InterlockedDecrement(&static_cast<StreamFormatNode*>(context)->InFlight);
  return STATUS_MORE_PROCESSING_REQUIRED;
}

// Looks at every possible slot, not just the node's current count, and at data and sync together.
bool AnySlotInFlight(const StreamFormatNode* node) {
  for (ULONG i = 0; i < kMaxTransfers; ++i)
    if ((node->Data[i].Flags | node->Sync[i].Flags) & kSlotInFlight) return true;
  return false;
}

// Only a node already asked to stop moves on to stopped; a running node with idle slots is left as
// it is.
void StopCheck(StreamFormatNode* node) {
  if (!AnySlotInFlight(node)) InterlockedCompareExchange(&node->StopState, StreamStopped, StreamStopping);
}

// A flag left from an earlier run would make the submit routines answer busy, so a start clears
// them first.
void ClearInFlight(StreamFormatNode* node) {
  for (ULONG i = 0; i < kMaxTransfers; ++i) {
    node->Data[i].Flags &= ~kSlotInFlight;
    node->Sync[i].Flags &= ~kSlotInFlight;
  }
}

// Waits in steps of the milliseconds until the node has stopped; a node with
// nothing left in flight counts as stopped.
void WaitStopped(StreamFormatNode* node, ULONG step) {
  // With a step of 1 ms the limit comes to about two seconds.
  for (int n = 0; node->StopState != StreamStopped && n < kStopWaitSteps; ++n) {
    // InFlight also counts frame queries, which have no slot flag, so both tests are needed before
    // the node counts as stopped.
    if (node->InFlight == 0 && !AnySlotInFlight(node)) {
      InterlockedExchange(&node->StopState, StreamStopped);
      break;
    }
    DelayMilliseconds(step);
  }
}

void RequestStopOfSelected(UsbDeviceExtension* ext) {
  for (StreamFormatNode* n = ext->StreamFormats; n; n = n->Previous)
    if (IsSelected(n)) RequestStop(n);
}

// The request is the only link from a completion to its slot. One that matches no slot contradicts
// the node's records, and the bug check does not return.
ULONG_PTR SlotOf(StreamFormatNode* node, IRP* irp, bool sync) {
  for (ULONG i = 0; i < node->Transfers; ++i)
    if ((sync ? node->Sync[i].Request : node->Data[i].Request) == irp) return i;
  KeBugCheckEx(kBugCheckInconsistency, reinterpret_cast<ULONG_PTR>(node), reinterpret_cast<ULONG_PTR>(irp), sync, 0);
}

NTSTATUS SubmitSyncTransfer(StreamFormatNode* node, ULONG i);
NTSTATUS DataTransferDone(DEVICE_OBJECT*, IRP* irp, void* context);
NTSTATUS SyncTransferDone(DEVICE_OBJECT*, IRP* irp, void* context);

// A slot that could not be sent must not keep its flag, or the stop would wait for a completion
// that never comes.
void Resubmit(StreamFormatNode* node, ULONG i) {
  if (!NT_SUCCESS(SubmitDataTransfer(node, i))) {
    RequestStop(node);
    node->Data[i].Flags &= ~kSlotInFlight;
  }
}

// True for a stopped node as well as for one that is stopping.
bool Stopping(const StreamFormatNode* node) { return node->StopState != StreamRunning; }

// Settles one finished slot: it is sent again, or left idle, perhaps with a stop of the node. The
// turn passes on first, so the early return does not leave NextSlot behind. With two transfers it
// goes 0, 1, 0.
void ProcessSlot(StreamFormatNode* node, ULONG i) {
  node->NextSlot = (i + 1) % node->Transfers;
  DataTransferSlot& slot = node->Data[i];
  NTSTATUS status = slot.Request->IoStatus.Status;
  const URB_ISOCH_TRANSFER& iso = slot.Urb->UrbIsochronousTransfer;
  if (!NT_SUCCESS(status)) {
    ULONG packets = iso.NumberOfPackets < node->PacketsPerTransfer ? iso.NumberOfPackets : node->PacketsPerTransfer;
    for (ULONG k = 0; k < packets; ++k)
      if (iso.IsoPacket[k].Status == USBD_STATUS_DEV_NOT_RESPONDING) {
        // The directions share one device, so a single packet that finds it not responding stops
        // every selected node.
        RequestStopOfSelected(node->Owner);
        return;
      }
    if (status == STATUS_DEVICE_NOT_CONNECTED) RequestStop(node);
    // A cancelled transfer is neither counted as an error nor sent again. A bad start frame moves
    // the next one to the present frame plus one transfer, and the slot is then retried.
    if (!Stopping(node) && status != STATUS_CANCELLED) {
      if (iso.Hdr.Status == USBD_STATUS_DEV_NOT_RESPONDING)
        RequestStop(node);
      else if (iso.Hdr.Status == USBD_STATUS_BAD_START_FRAME)
        node->NextStartFrame = CurrentFrame(node) + node->PacketsPerTransfer;
      if (!Stopping(node)) {
        if (InterlockedIncrement(&node->ErrorCount) < kMaxErrors) Resubmit(node, i);
        else RequestStop(node);
      }
    }
  } else if (!Stopping(node) && iso.Hdr.Status >= 0) {
    InterlockedExchange(&node->ErrorCount, 0);
    Resubmit(node, i);
  }
}

// A slot that finishes out of turn only clears its flag and records its frame; the slot whose turn
// it is settles it later. With slots 0, 1 and 2 and slot 1 done first, nothing is sent until slot
// 0 completes. Then 0 and 1 go out again in that order, and slot 2, still in flight, ends the
// round.
NTSTATUS DataTransferDone(DEVICE_OBJECT*, IRP* irp, void* context) {
  auto* node = static_cast<StreamFormatNode*>(context);
  InterlockedDecrement(&node->InFlight);
  ULONG i = static_cast<ULONG>(SlotOf(node, irp, false));
  node->Data[i].Flags &= ~kSlotInFlight;
  node->Data[i].Frame = CurrentFrame(node);
  if (node->Data[i].Frame == kNoFrame) RequestStop(node);
  if (i == node->NextSlot) {
    // Slots are processed in slot order, whatever order they complete in;
    // one round at most, so that slots left idle do not go round for ever.
    for (ULONG round = 0; round < node->Transfers; ++round) {
      ProcessSlot(node, node->NextSlot);
      const DataTransferSlot& next = node->Data[node->NextSlot];
      if ((next.Flags & kSlotInFlight) || Stopping(node) || node->ErrorCount > kMaxErrors) break;
    }
  }
  // Comes last, so that the completion that clears the final flag also marks the node stopped.
  if (Stopping(node)) StopCheck(node);
  return STATUS_MORE_PROCESSING_REQUIRED;
}

// Sends one read of the device's feedback, four bytes a packet. It asks for the next possible
// frame and so needs no start frame, unlike the data transfers.
NTSTATUS SubmitSyncTransfer(StreamFormatNode* node, ULONG i) {
  UsbDeviceExtension* ext = node->Owner;
  SyncTransferSlot& slot = node->Sync[i];
  if ((slot.Flags & kSlotInFlight) || ext->StreamFlags == static_cast<LONG>(0xFFFFFFFF)) return STATUS_DEVICE_BUSY;
  // The flag goes up before the send because the completion can run before IoCallDriver returns.
  // InFlight is raised ahead of the call for the same reason.
  slot.Flags |= kSlotInFlight;
  IoReuseIrp(slot.Request, STATUS_SUCCESS);
  ULONG packets = node->PacketsPerTransfer;
  // Built anew each time, since the USB stack writes its results into the same block.
  std::memset(slot.Urb, 0, IsoUrbBytes(packets));
  std::memset(slot.Buffer, 0, slot.BufferSize);
  auto& iso = slot.Urb->UrbIsochronousTransfer;
  iso.Hdr.Length = static_cast<USHORT>(IsoUrbBytes(packets));
  iso.Hdr.Function = URB_FUNCTION_ISOCH_TRANSFER;
  iso.PipeHandle = node->SyncPipe;
  iso.TransferFlags = USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK | USBD_START_ISO_TRANSFER_ASAP;
  iso.TransferBuffer = slot.Buffer;
  iso.TransferBufferLength = 4 * packets;
  iso.NumberOfPackets = packets;
  for (ULONG k = 0; k < packets; ++k) iso.IsoPacket[k] = {4 * k, 4, 0};
  SetUsbRequest(slot.Request, slot.Urb);
  IoSetCompletionRoutine(slot.Request, SyncTransferDone, node, TRUE, TRUE, TRUE);
  InterlockedIncrement(&node->InFlight);
  return IoCallDriver(ext->LowerDevice, slot.Request);
}

// Turns the device's feedback into the rate that SubmitDataTransfer uses to size output packets,
// then sends the slot again.
NTSTATUS SyncTransferDone(DEVICE_OBJECT*, IRP* irp, void* context) {
  auto* node = static_cast<StreamFormatNode*>(context);
  UsbDeviceExtension* ext = node->Owner;
  InterlockedDecrement(&node->InFlight);
  ULONG i = static_cast<ULONG>(SlotOf(node, irp, true));
  SyncTransferSlot& slot = node->Sync[i];
  slot.Flags &= ~kSlotInFlight;
  NTSTATUS status = irp->IoStatus.Status;
  const URB_ISOCH_TRANSFER& iso = slot.Urb->UrbIsochronousTransfer;
  bool resubmit = false;
  // A stopping node takes no more feedback and goes straight to the stop check.
  if (Stopping(node)) {
  } else if (!NT_SUCCESS(status)) {
    if (CurrentFrame(node) == kNoFrame) {
      RequestStop(node);
      __atomic_or_fetch(&ext->NotifyCounter, static_cast<LONG>(0x80000000), __ATOMIC_SEQ_CST);
    }
    if (status == STATUS_DEVICE_NOT_CONNECTED) RequestStop(node);
    if (!Stopping(node) && status != STATUS_CANCELLED) {
      if (iso.Hdr.Status == USBD_STATUS_DEV_NOT_RESPONDING) RequestStop(node);
      else if (InterlockedIncrement(&node->ErrorCount) < kMaxErrors) resubmit = true;
      else RequestStop(node);
    }
  } else if (iso.Hdr.Status >= 0) {
    // 64 bits wide, so the sum of the packets' 32-bit values cannot overflow.
    ULONGLONG sum = 0;
    ULONG count = 0;
    ULONG packets = iso.NumberOfPackets < node->PacketsPerTransfer ? iso.NumberOfPackets : node->PacketsPerTransfer;
    for (ULONG k = 0; k < packets; ++k) {
      if (iso.IsoPacket[k].Length == 0 || 4 * k + 4 > slot.BufferSize) continue;
      ULONG value;
      std::memcpy(&value, slot.Buffer + 4 * k, 4);
      sum += value;
      ++count;
    }
    if (count) {
      // 0xB0000 and 0xB0800, which are 44 and 44.125 samples, average to 0xB0400. An average
      // outside the limits is dropped and the last good value stays in force.
      ULONG average = static_cast<ULONG>(sum / count);
      if (average > kSyncLow && average < kSyncHigh) ext->SyncValue = average;
    }
    // Sent again even when no packet held a value, so that later feedback can still arrive.
    resubmit = true;
  }
  if (resubmit && !Stopping(node) && !NT_SUCCESS(SubmitSyncTransfer(node, i))) {
    RequestStop(node);
    slot.Flags &= ~kSlotInFlight;
  }
  if (Stopping(node)) StopCheck(node);
  return STATUS_MORE_PROCESSING_REQUIRED;
}

// The nodes in walk order.
template <typename F>
StreamFormatNode* FindNode(UsbDeviceExtension* ext, F wanted) {
  for (StreamFormatNode* n = ext->StreamFormats; n; n = n->Previous)
    if (wanted(n)) return n;
  return nullptr;
}

// Goes on after a slot that fails, clearing its flag; the result is the status of the last slot.
NTSTATUS SubmitAll(StreamFormatNode* node) {
  NTSTATUS status = STATUS_SUCCESS;
  for (ULONG i = 0; i < node->Transfers; ++i) {
    status = SubmitDataTransfer(node, i);
    if (!NT_SUCCESS(status)) node->Data[i].Flags &= ~kSlotInFlight;
  }
  return status;
}

void SetAllPositions(UsbDeviceExtension* ext, ULONG position) {
  for (ULONG i = 0; i < kChannelSlots; ++i) ext->InputSlots[i].Position = ext->OutputSlots[i].Position = position;
}

void ForgetSwitchRecordWhenRegistered(UsbDeviceExtension* ext) {
  if (ext->SwitchApc.Thread) std::memset(&ext->SwitchApc, 0, sizeof ext->SwitchApc);
}

}  // namespace

// Interrupt time runs in units of 100 ns, 10000 to the millisecond. The loop measures the time
// itself, so a wait that returns early is repeated. It can block the thread and therefore must not
// be called from a completion routine.
void DelayMilliseconds(ULONG milliseconds) {
  ULONGLONG start = KeQueryInterruptTime();
  ULONGLONG wanted = static_cast<ULONGLONG>(milliseconds) * 10000;
  LARGE_INTEGER interval{static_cast<LONGLONG>(wanted)};
  while (KeQueryInterruptTime() - start < wanted) KeDelayExecutionThread(KernelMode, TRUE, &interval);
}

// Only a running node changes state, so repeated requests do nothing and a stopped node is not
// drawn back to stopping.
void RequestStop(StreamFormatNode* node) {
  InterlockedCompareExchange(&node->StopState, StreamStopping, StreamRunning);
}

// Asks the lower driver for the current USB frame and reads the answer as soon as the call
// returns, without waiting; an answer not there by then shows as kNoFrame. The spare requests are
// used in turn, so that queries close together do not share one.
ULONG CurrentFrame(StreamFormatNode* node) {
  ULONG index = node->NextSpare;
  node->NextSpare = (index + 1) % kMaxTransfers;
  IRP* irp = node->SpareRequests[index];
  // Without the spare requests there is nothing to ask with. The 0 returned is not what
  // DataTransferDone takes for a lost device.
  if (!irp || !node->SpareUrbs) return 0;
  URB_GET_CURRENT_FRAME_NUMBER* urb = &node->SpareUrbs[index];
  std::memset(urb, 0, sizeof *urb);
  urb->Hdr.Length = sizeof *urb;
  urb->Hdr.Function = URB_FUNCTION_GET_CURRENT_FRAME_NUMBER;
  urb->FrameNumber = kNoFrame;
  IoReuseIrp(irp, STATUS_SUCCESS);
  SetUsbRequest(irp, reinterpret_cast<URB*>(urb));
  IoSetCompletionRoutine(irp, FrameQueryDone, node, TRUE, TRUE, TRUE);
  InterlockedIncrement(&node->InFlight);
  IoCallDriver(node->Owner->LowerDevice, irp);
  return urb->FrameNumber;
}

// Selects the node's alternate setting and picks up the pipe handles that come back in the same
// block. The transfers are addressed to those handles, so this comes before any of them.
NTSTATUS SelectStreamSetting(UsbDeviceExtension* ext, StreamFormatNode* node) {
  ULONG pipes = node->NumEndpoints;
  ULONG size = static_cast<ULONG>(offsetof(URB_SELECT_INTERFACE, Interface)) + UsbdInterfaceSize(pipes);
  auto* urb = static_cast<URB*>(ExAllocatePoolWithTag(NonPagedPool, size, kWdmPoolTag));
  if (!urb) return STATUS_NO_MEMORY;
  std::memset(urb, 0, size);
  urb->UrbHeader.Length = static_cast<USHORT>(size);
  urb->UrbHeader.Function = URB_FUNCTION_SELECT_INTERFACE;
  auto& select = urb->UrbSelectInterface;
  select.ConfigurationHandle = ext->ConfigurationHandle;
  select.Interface.Length = static_cast<USHORT>(UsbdInterfaceSize(pipes));
  select.Interface.InterfaceNumber = node->InterfaceNumber;
  select.Interface.AlternateSetting = node->AlternateSetting;
  select.Interface.NumberOfPipes = pipes;
  for (ULONG p = 0; p < pipes; ++p) select.Interface.Pipes[p].MaximumTransferSize = kUsbdDefaultMaximumTransferSize;
  NTSTATUS status = SubmitUrb(ext, urb);
  if (!NT_SUCCESS(status)) {
    // A lack of bus bandwidth is reported as busy, which a caller can tell from other failures.
    if (urb->UrbHeader.Status == USBD_STATUS_NO_BANDWIDTH) status = kStatusBusy;
  } else {
    // Keeps the loop within the pipes allocated, whatever count comes back.
    ULONG found = select.Interface.NumberOfPipes < pipes ? select.Interface.NumberOfPipes : pipes;
    // The sync pipe is taken only from a setting with exactly two pipes. While it is null,
    // StartStream sends no feedback reads.
    for (ULONG p = 0; p < found; ++p) {
      const USBD_PIPE_INFORMATION& pipe = select.Interface.Pipes[p];
      if (pipe.EndpointAddress == node->DataEndpoint) node->DataPipe = pipe.PipeHandle;
      else if (node->SyncEndpoint && pipe.EndpointAddress == node->SyncEndpoint && pipes == 2)
        node->SyncPipe = pipe.PipeHandle;
    }
    if (!node->DataPipe) status = STATUS_UNSUCCESSFUL;
  }
  ExFreePoolWithTag(urb, kWdmPoolTag);
  return status;
}

// Goes back to alternate setting 0, which under USB rules reserves no isochronous bandwidth. A
// busy answer is tried again, up to 11 attempts with 2 ms between them, 20 ms of waiting in all;
// other failures end the loop at once.
NTSTATUS CloseStreamSetting(UsbDeviceExtension* ext, StreamFormatNode* node) {
  ULONG size = sizeof(URB_SELECT_INTERFACE);
  auto* urb = static_cast<URB*>(ExAllocatePoolWithTag(NonPagedPool, size, kWdmPoolTag));
  if (!urb) return STATUS_NO_MEMORY;
  NTSTATUS status = STATUS_UNSUCCESSFUL;
  for (int attempt = 0; attempt < 11; ++attempt) {
    if (attempt) DelayMilliseconds(2);
    std::memset(urb, 0, size);
    urb->UrbHeader.Length = static_cast<USHORT>(size);
    urb->UrbHeader.Function = URB_FUNCTION_SELECT_INTERFACE;
    urb->UrbSelectInterface.ConfigurationHandle = ext->ConfigurationHandle;
    urb->UrbSelectInterface.Interface.Length = static_cast<USHORT>(UsbdInterfaceSize(1));
    urb->UrbSelectInterface.Interface.InterfaceNumber = node->InterfaceNumber;
    urb->UrbSelectInterface.Interface.AlternateSetting = 0;
    status = SubmitUrb(ext, urb);
    if (NT_SUCCESS(status) || urb->UrbHeader.Status != USBD_STATUS_ERROR_BUSY) break;
  }
  // The handles belong to the setting just left. On failure they stay, and StopStream can try the
  // close again.
  if (NT_SUCCESS(status)) node->DataPipe = node->SyncPipe = nullptr;
  ExFreePoolWithTag(urb, kWdmPoolTag);
  return status;
}

// Builds what the node needs for streaming from the device's two counts. CurrentFrame and the
// submit routines rely on the owner, the counts and the spare requests set here, so this runs
// before them.
NTSTATUS AllocateStreamResources(UsbDeviceExtension* ext, StreamFormatNode* node) {
  node->Owner = ext;
  ULONG transfers = ext->NumIRPs, packets = ext->NumURBsPerIRP;
  node->Transfers = transfers < 1 ? 1 : transfers > kMaxTransfers ? kMaxTransfers : transfers;
  node->PacketsPerTransfer = packets < 1 ? 1 : packets > kMaxTransfers ? kMaxTransfers : packets;
  CHAR stack = ext->LowerDevice ? ext->LowerDevice->StackSize : 1;
  bool ok = true;
  for (ULONG k = 0; k < kMaxTransfers && ok; ++k)
    if (!node->SpareRequests[k]) ok = (node->SpareRequests[k] = IoAllocateIrp(stack, FALSE)) != nullptr;
  if (ok && !node->SpareUrbs) {
    node->SpareUrbs = static_cast<URB_GET_CURRENT_FRAME_NUMBER*>(
        ExAllocatePoolWithTag(NonPagedPool, kMaxTransfers * sizeof(URB_GET_CURRENT_FRAME_NUMBER), kWdmPoolTag));
    ok = node->SpareUrbs != nullptr;
  }
  ULONG urbBytes = IsoUrbBytes(node->PacketsPerTransfer);
  for (ULONG i = 0; i < node->Transfers && ok; ++i) {
    DataTransferSlot& d = node->Data[i];
    d.BufferSize = node->MaxPacketSize * node->PacketsPerTransfer;
    // The chain ends at the first failure. FreeStreamResources skips null pointers, so it can undo
    // a node that is only partly built.
    ok = (d.Request = IoAllocateIrp(stack, FALSE)) &&
         (d.Buffer = static_cast<UCHAR*>(ExAllocatePoolWithTag(NonPagedPool, d.BufferSize, kWdmPoolTag))) &&
         (d.Urb = static_cast<URB*>(ExAllocatePoolWithTag(NonPagedPool, urbBytes, kWdmPoolTag)));
    // For an input node ConsumeInput is called before the slot's first send, when no transfer has
    // filled this block yet.
    if (ok) std::memset(d.Urb, 0, urbBytes);
    d.Frame = 0;
    if (!ok || !node->SyncEndpoint) continue;
    SyncTransferSlot& s = node->Sync[i];
    // At least 16 bytes: two packets need 8 and get 16, eight need 32 and get 32.
    s.BufferSize = 4 * node->PacketsPerTransfer < 16 ? 16 : 4 * node->PacketsPerTransfer;
    ok = (s.Request = IoAllocateIrp(stack, FALSE)) &&
         (s.Buffer = static_cast<UCHAR*>(ExAllocatePoolWithTag(NonPagedPool, s.BufferSize, kWdmPoolTag))) &&
         (s.Urb = static_cast<URB*>(ExAllocatePoolWithTag(NonPagedPool, urbBytes, kWdmPoolTag)));
    if (ok) std::memset(s.Urb, 0, urbBytes);
  }
  if (!ok) {
    FreeStreamResources(node);
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  node->Accumulator = 0;
  node->Nominal = NominalSamplesPerMillisecond(node->Rate);
  return STATUS_SUCCESS;
}

// Can be called again on the same node, since each pointer is set to null once freed. It first
// waits for the count in flight to reach 0, for up to 500 steps of 4 ms, about two seconds.
void FreeStreamResources(StreamFormatNode* node) {
  for (int n = 0; node->InFlight != 0 && n < kStopWaitSteps / 4; ++n) DelayMilliseconds(4);
  for (IRP*& spare : node->SpareRequests) {
    if (spare) IoFreeIrp(spare);
    spare = nullptr;
  }
  if (node->SpareUrbs) ExFreePoolWithTag(node->SpareUrbs, kWdmPoolTag);
  node->SpareUrbs = nullptr;
  for (bool cancelled = false;; cancelled = true) {
    bool left = false;
    for (ULONG i = 0; i < kMaxTransfers; ++i) {
      for (int sync = 0; sync < 2; ++sync) {
        IRP*& request = sync ? node->Sync[i].Request : node->Data[i].Request;
        ULONG& flags = sync ? node->Sync[i].Flags : node->Data[i].Flags;
        UCHAR*& buffer = sync ? node->Sync[i].Buffer : node->Data[i].Buffer;
        URB*& urb = sync ? node->Sync[i].Urb : node->Data[i].Urb;
        // The USB stack still uses a slot in flight, so its memory stays for now. The first pass
        // cancels the request; later passes, 1 ms apart, free it once the completion has cleared
        // the flag.
        if (flags & kSlotInFlight) {
          if (!cancelled && request) IoCancelIrp(request);
          left = true;
          continue;
        }
        if (request) IoFreeIrp(request);
        if (buffer) ExFreePoolWithTag(buffer, kWdmPoolTag);
        if (urb) ExFreePoolWithTag(urb, kWdmPoolTag);
        request = nullptr;
        buffer = nullptr;
        urb = nullptr;
      }
    }
    if (!left) break;
    DelayMilliseconds(1);
  }
}

// Prepares slot i and sends it. For input the finished data is taken out first; for output the
// packets are sized and filled here. The completion brings the slot back through ProcessSlot,
// which calls this again and so keeps the stream going.
NTSTATUS SubmitDataTransfer(StreamFormatNode* node, ULONG i) {
  UsbDeviceExtension* ext = node->Owner;
  DataTransferSlot& slot = node->Data[i];
  // Flags with every bit set bar all submissions, for sync transfers too.
  if ((slot.Flags & kSlotInFlight) || ext->StreamFlags == static_cast<LONG>(0xFFFFFFFF)) return STATUS_DEVICE_BUSY;
  slot.Flags |= kSlotInFlight;
  IoReuseIrp(slot.Request, STATUS_SUCCESS);
  bool input = IsInputNode(node);
  // Comes before the block is cleared below, while the packet lengths of the last transfer are
  // still in it.
  if (input) ConsumeInput(node, i);
  ULONG packets = node->PacketsPerTransfer;
  std::memset(slot.Urb, 0, IsoUrbBytes(packets));
  auto& iso = slot.Urb->UrbIsochronousTransfer;
  iso.Hdr.Length = static_cast<USHORT>(IsoUrbBytes(packets));
  iso.Hdr.Function = URB_FUNCTION_ISOCH_TRANSFER;
  iso.PipeHandle = node->DataPipe;
  iso.TransferFlags = input ? USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK : 0;
  iso.TransferBuffer = slot.Buffer;
  // Transfers are laid end to end in frames: two packets from frame 100 put the next transfer at
  // 102.
  iso.StartFrame = node->NextStartFrame;
  node->NextStartFrame += packets;
  iso.NumberOfPackets = packets;
  if (input) {
    for (ULONG k = 0; k < packets; ++k) iso.IsoPacket[k] = {k * node->MaxPacketSize, node->MaxPacketSize, 0};
    iso.TransferBufferLength = slot.BufferSize;
  } else {
    ULONG frameBytes = static_cast<ULONG>(node->Channels) * node->SubframeSize;
    bool asio = HasStreamFlags(ext, kStreamAsioBoth);
    ULONG offset = 0;
    // The accumulator holds the samples owed, with 14 bits of fraction. A feedback value of
    // 0xB0800 is 44.125 a millisecond: a packet takes 44 and leaves an eighth over, and the eighth
    // packet takes 45. Dropping the fraction would let the output drift from the device's clock.
    for (ULONG k = 0; k < packets; ++k) {
      ULONG measured = asio ? ext->InputSamplesPerPacket[k] : 0;
      ULONG n;
      if (measured) {
        // Adds what is taken off again below, so a measured count leaves the fraction as it was
        // unless the buffer cuts the packet short.
        node->Accumulator += measured << 14;
        n = measured;
      } else {
        ULONG sync = ext->SyncValue;
        node->Accumulator += node->SyncEndpoint && sync > kSyncLow && sync < kSyncHigh ? sync : node->Nominal;
        n = node->Accumulator >> 14;
      }
      // A packet never reaches past the buffer, whatever the count asks for.
      ULONG room = slot.BufferSize - offset;
      ULONG length = n * frameBytes;
      if (length > room) {
        // Whole frames only: with 4-byte frames, 350 bytes of room give 348 bytes and 87 frames.
        length = frameBytes ? room - room % frameBytes : 0;
        n = frameBytes ? length / frameBytes : 0;
      }
      if (length) {
        iso.IsoPacket[k] = {offset, length, 0};
        ProduceOutput(node, i, offset, n * 4 <= room ? n : room / 4);  // the transport writes 4-byte frames
      } else {
        // A packet with nothing to send carries 44 frames of silence, or fills the room left if
        // that is less.
        n = kSilentFrames;
        length = n * frameBytes <= room ? n * frameBytes : room;
        std::memset(slot.Buffer + offset, 0, length);
        iso.IsoPacket[k] = {offset, length, 0};
      }
      // Silence can take more than was owed; stopping at 0 keeps the unsigned value from wrapping
      // round to a huge count.
      node->Accumulator = node->Accumulator > (n << 14) ? node->Accumulator - (n << 14) : 0;
      offset += length;
    }
    iso.TransferBufferLength = offset;
  }
  SetUsbRequest(slot.Request, slot.Urb);
  IoSetCompletionRoutine(slot.Request, DataTransferDone, node, TRUE, TRUE, TRUE);
  InterlockedIncrement(&node->InFlight);
  return IoCallDriver(ext->LowerDevice, slot.Request);
}

// Starts an output node and the input node with the device's channel count together. If either is
// selected already, neither is touched.
NTSTATUS StartBothStreams(UsbDeviceExtension* ext) {
  StreamFormatNode* output = FindNode(ext, [](StreamFormatNode* n) { return !IsInputNode(n); });
  StreamFormatNode* input =
      FindNode(ext, [ext](StreamFormatNode* n) { return IsInputNode(n) && n->Channels == ext->InputChannels; });
  if (!output || !input) return STATUS_NO_SUCH_DEVICE;
  if (IsSelected(output) || IsSelected(input)) return kStatusBusy;
  ClearInFlight(input);
  ClearInFlight(output);
  NTSTATUS status = SelectStreamSetting(ext, input);
  if (NT_SUCCESS(status)) status = SelectStreamSetting(ext, output);
  if (!NT_SUCCESS(status)) return status;
  // From here on a failure has to give back both settings, and the input's resources once they
  // exist.
  status = AllocateStreamResources(ext, input);
  if (!NT_SUCCESS(status)) {
    CloseStreamSetting(ext, input);
    CloseStreamSetting(ext, output);
    return status;
  }
  status = AllocateStreamResources(ext, output);
  if (!NT_SUCCESS(status)) {
    FreeStreamResources(input);
    CloseStreamSetting(ext, input);
    CloseStreamSetting(ext, output);
    return status;
  }
  InterlockedExchange(&ext->NotifyCounter, 0);
  // Old counts would size the first output packets; zeros send them to the feedback or nominal
  // rate instead.
  std::memset(ext->InputSamplesPerPacket, 0, sizeof ext->InputSamplesPerPacket);
  // One query gives both directions the same first frame, a transfer ahead: at frame 1000 with two
  // packets it is 1002. It uses the spare requests that the allocation above made.
  input->NextStartFrame = output->NextStartFrame = CurrentFrame(output) + output->PacketsPerTransfer;
  SetAllPositions(ext, kNoFrame);  // the first cycle sends silence and drops input
  for (StreamFormatNode* node : {input, output}) {
    // Running has to be set before the first send, or an early completion would see a stopping
    // node and not send its slot again.
    InterlockedExchange(&node->StopState, StreamRunning);
    InterlockedExchange(&node->ErrorCount, 0);
    node->NextSlot = 0;
    status = SubmitAll(node);
  }
  SendEndpointFeature(ext, 6, 9);
  SetAllPositions(ext, 0);
  return status;
}

// Both nodes are asked to stop before either is waited for, so they wind down side by side.
// Success means exactly two selected nodes, both closed.
NTSTATUS StopBothStreams(UsbDeviceExtension* ext) {
  RequestStopOfSelected(ext);
  int selected = 0, closed = 0;
  for (StreamFormatNode* n = ext->StreamFormats; n; n = n->Previous) {
    if (!IsSelected(n)) continue;
    ++selected;
    WaitStopped(n, 1);
    FreeStreamResources(n);
    if (NT_SUCCESS(CloseStreamSetting(ext, n))) ++closed;
  }
  return selected == 2 && closed == 2 ? STATUS_SUCCESS : STATUS_NO_SUCH_DEVICE;
}

// Takes the first node with the wanted direction and channel count that is not yet selected. A
// failure on that node is returned and ends the search.
NTSTATUS StartStream(UsbDeviceExtension* ext, ULONG direction, ULONG channels) {
  bool input = direction != 0, busy = false;
  for (StreamFormatNode* node = ext->StreamFormats; node; node = node->Previous) {
    if (IsInputNode(node) != input || node->Channels != channels) continue;
    if (IsSelected(node)) {
      busy = true;
      continue;
    }
    ClearInFlight(node);
    NTSTATUS status = SelectStreamSetting(ext, node);
    if (!NT_SUCCESS(status)) return status;
    node->Nominal = NominalSamplesPerMillisecond(node->Rate);
    status = AllocateStreamResources(ext, node);
    if (!NT_SUCCESS(status)) {
      CloseStreamSetting(ext, node);
      return status;
    }
    InterlockedExchange(&node->StopState, StreamRunning);
    InterlockedExchange(&node->ErrorCount, 0);
    InterlockedExchange(&ext->NotifyCounter, 0);
    node->NextSlot = 0;
    // A sync slot that cannot be sent is left idle, and the data transfers still start.
    if (node->SyncPipe)
      for (ULONG i = 0; i < node->Transfers; ++i)
        if (!NT_SUCCESS(SubmitSyncTransfer(node, i))) node->Sync[i].Flags &= ~kSlotInFlight;
    node->NextStartFrame = CurrentFrame(node) + node->PacketsPerTransfer;
    return SubmitAll(node);
  }
  // Only selected nodes have the count, or no node of the direction has it.
  return busy ? kStatusBusy : STATUS_NO_SUCH_FILE;
}

// The order is stop, wait, close, free. A close that failed is tried once more after the freeing,
// when no slot is in flight any longer.
NTSTATUS StopStream(UsbDeviceExtension* ext, ULONG direction) {
  bool input = direction != 0;
  StreamFormatNode* node = FindNode(ext, [input](StreamFormatNode* n) { return IsInputNode(n) == input && IsSelected(n); });
  if (!node) return STATUS_NO_SUCH_DEVICE;
  RequestStop(node);
  WaitStopped(node, 1);
  NTSTATUS status = CloseStreamSetting(ext, node);
  FreeStreamResources(node);
  if (!NT_SUCCESS(status)) status = CloseStreamSetting(ext, node);
  return status;
}

// Started goes to 0 last; from then on the stream controls refuse to open or start anything until
// it is set again.
void StopAllStreams(UsbDeviceExtension* ext) {
  if (HasStreamFlags(ext, kStreamWaveOutput | kStreamOutputRunning)) StopStream(ext, 0);
  if (HasStreamFlags(ext, kStreamInputRunning | kStreamWaveInput)) StopStream(ext, 1);
  if (HasStreamFlags(ext, kStreamAsioBoth)) StopBothStreams(ext);
  InterlockedExchange(&ext->Started, 0);
}

// The list is detached before anything is freed, so a later walk from the extension does not reach
// a node that is going away.
void FreeStreamNodes(UsbDeviceExtension* ext) {
  SetAllPositions(ext, kNoFrame);
  StreamFormatNode* node = ext->StreamFormats;
  ext->StreamFormats = nullptr;
  while (node) {
    StreamFormatNode* previous = node->Previous;
    if (IsSelected(node)) {
      RequestStop(node);
      WaitStopped(node, 2);
      FreeStreamResources(node);
      CloseStreamSetting(ext, node);
      ForgetSwitchRecordWhenRegistered(ext);
      node->DataPipe = node->SyncPipe = nullptr;
    }
    // For a node that was not selected this is the only release; for a selected one it finds the
    // pointers already null.
    FreeStreamResources(node);
    ExFreePoolWithTag(node, kWdmPoolTag);
    node = previous;
  }
  if (ext->SharedBlock) FreeSharedBlock(ext);
}
