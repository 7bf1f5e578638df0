// The pipe group of controls, the pipes' read-ahead buffers and the bulk and
// interrupt transfers. Each pipe has one request queue, so one transfer per
// pipe is with the USB stack at a time; different pipes run in parallel.
#include <cstring>

#include "driver/DriverGlobals.h"
#include "driver/Hvusb.h"
#include "driver/devices/InstanceTable.h"
#include "driver/controls/IoControlCodes.h"
#include "driver/generic/PoolTag.h"
#include "driver/generic/Requests.h"
#include "platform/wdm/kernel/Pool.h"

namespace {

// Read and Write store one of these in the request's MinorFunction, and PipeStartIo and PipeCancel
// take the direction from there, so the mark has to be set before the request is queued.
constexpr UCHAR kMinorWrite = 0;
constexpr UCHAR kMinorRead = 1;

// What a write keeps while its pieces go out.
struct WriteContext {
  URB Urb;  // a bulk-or-interrupt transfer
  UCHAR* Next;
  ULONG Remaining;
  MDL* Partial;
  ULONG Sent;
  ULONG More;
  ULONG Pipe;
  UsbDeviceExtension* Owner;
  UCHAR Reserved[120 - sizeof(URB_BULK_OR_INTERRUPT_TRANSFER) - 7 * 4];
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(URB) >= sizeof(URB_BULK_OR_INTERRUPT_TRANSFER), "the context's URB holds a transfer");
#endif

// Copies the first four input bytes without assuming alignment; callers first make sure that the
// buffer exists and holds at least 4 bytes.
ULONG InputWord(IRP* irp) {
  ULONG word;
  std::memcpy(&word, irp->AssociatedIrp.SystemBuffer, sizeof word);
  return word;
}

IO_STACK_LOCATION* Stack(IRP* irp) { return IoGetCurrentIrpStackLocation(irp); }
ULONG InputLength(IRP* irp) { return Stack(irp)->Parameters.DeviceIoControl.InputBufferLength; }
ULONG OutputLength(IRP* irp) { return Stack(irp)->Parameters.DeviceIoControl.OutputBufferLength; }

// Clients name the pipes 2 to 5 also when the instrument has only four.
ULONG ReducedPipe(const UsbDeviceExtension* ext, ULONG number) { return ext->PipeCount == 4 ? number - 2 : number; }

// Who the request's queue and pipe are, kept in the request while it is queued.
void RememberPipe(IRP* irp, UsbDeviceExtension* ext, ULONG pipe) {
  irp->Tail.Overlay.DriverContext[0] = ext;
  irp->Tail.Overlay.DriverContext[1] = reinterpret_cast<void*>(static_cast<uintptr_t>(pipe));
}
UsbDeviceExtension* OwnerOf(IRP* irp) { return static_cast<UsbDeviceExtension*>(irp->Tail.Overlay.DriverContext[0]); }
ULONG PipeOf(IRP* irp) { return static_cast<ULONG>(reinterpret_cast<uintptr_t>(irp->Tail.Overlay.DriverContext[1])); }

// Clearing Output reopens the pipe for reads: EnsureReadAhead answers STATUS_ACCESS_DENIED as long
// as it is set, so a read that ends, fails or is cancelled has to pass through here. Bytes left in
// the read-ahead buffer are not affected.
void ForgetRead(PipeEntry& entry) {
  entry.Output = nullptr;
  entry.Wanted = entry.Delivered = 0;
}

// A device that does not answer is gone; started drops to 0, never below.
void MarkGone(UsbDeviceExtension* ext) {
  // If two threads arrive with Started at 1, one swaps in 0; the other's exchange fails, so it
  // reads Started again, finds 0 and stops.
  InterlockedExchange(&ext->Gone, 1);
  for (LONG started = ext->Started; started > 0; started = ext->Started)
    if (InterlockedCompareExchange(&ext->Started, started - 1, started) == started) break;
}

// Finishes the current request of the pipe's queue and starts the next one.
void Finish(UsbDeviceExtension* ext, ULONG pipe, IRP* irp, NTSTATUS status, ULONG_PTR information) {
  CompleteRequest(irp, status, information);
  StartNextPacket(&ext->Queues[pipe], ext->DeviceObject);
}

void PipeCancel(DEVICE_OBJECT*, IRP* irp) {
  UsbDeviceExtension* ext = OwnerOf(irp);
  ULONG pipe = PipeOf(irp);
  // A read waiting in the queue holds the pipe's read state: it goes with it.
  if (Stack(irp)->MinorFunction == kMinorRead) ForgetRead(ext->Pipes[pipe]);
  CancelQueuedRequest(&ext->Queues[pipe], irp);
}

// Acquire mode wants exactly 4 bytes of input, the other mode at least 4. The number is checked
// before the reduction, so the caller still has to check the reduced pipe: with four pipes, 0
// becomes 0xFFFFFFFE and 1 becomes 0xFFFFFFFF, both beyond kPipeCount.
NTSTATUS CheckPipeRequest(IRP* irp, ULONG* number) {
  ULONG input = InputLength(irp);
  if (Driver().HasToAcquireDevice ? input != 4 : input < 4) return STATUS_INVALID_PARAMETER_1;
  if (!irp->AssociatedIrp.SystemBuffer) return STATUS_INSUFFICIENT_RESOURCES;
  *number = InputWord(irp);
  if (*number >= kPipeCount) return STATUS_INVALID_PARAMETER_1;
  if (!irp->MdlAddress) return STATUS_INVALID_USER_BUFFER;
  return STATUS_SUCCESS;
}

NTSTATUS AllocateReadAhead(PipeEntry& entry) {
  if (entry.MaximumTransferSize == 0) return STATUS_INSUFFICIENT_RESOURCES;
  entry.ReadAhead = static_cast<UCHAR*>(ExAllocatePoolWithTag(NonPagedPool, entry.MaximumTransferSize, kWdmPoolTag));
  if (!entry.ReadAhead) return STATUS_INSUFFICIENT_RESOURCES;
  entry.LastReceived = entry.ReadOffset = entry.Available = 0;
  return STATUS_SUCCESS;
}

NTSTATUS EnsureReadAhead(UsbDeviceExtension* ext, ULONG pipe) {
  if (pipe >= kPipeCount) return STATUS_INVALID_PARAMETER_1;
  PipeEntry& entry = ext->Pipes[pipe];
  // Output is set from Read until ForgetRead, so a second read of the same pipe is refused rather
  // than queued behind the first.
  if (entry.Output) return STATUS_ACCESS_DENIED;
  if (!entry.Handle || entry.ReadAhead) return STATUS_SUCCESS;
  return AllocateReadAhead(entry);
}

// Puts a checked request on the pipe's queue, after resetting the pipe if an earlier transfer
// failed. An internal caller gets STATUS_DEVICE_DATA_ERROR instead of a reset, and the mark stays
// for a later client request or ResetMarkedPipes to clear.
ControlResult Queue(UsbDeviceExtension* ext, IRP* irp, ULONG pipe, bool internal) {
  PipeEntry& entry = ext->Pipes[pipe];
  if (entry.ResetNeeded) {
    if (internal) return {STATUS_DEVICE_DATA_ERROR, 0};
    NTSTATUS status = ResetPipe(ext, pipe);
    if (!NT_SUCCESS(status)) return {status, 0};
    InterlockedExchange(&entry.ResetNeeded, 0);
  }
  RememberPipe(irp, ext, pipe);
  // The request must be marked pending before it is handed over, since it may be finished at any
  // moment after that; from then on the answer can only be STATUS_PENDING.
  IoMarkIrpPending(irp);
  StartPacket(&ext->Queues[pipe], ext->DeviceObject, irp, PipeCancel);
  return {STATUS_PENDING, 0};
}

// Serves a read from the read-ahead buffer when that holds enough, without using the queue.
// Otherwise it takes what is there, records the rest as the pipe's read state and queues the
// request. With 28 bytes left at offset 100, a read of 20 returns at once and leaves 8 at offset
// 120; the next read of 20 takes those 8 and is queued with Delivered 8 and Wanted 20.
ControlResult Read(UsbDeviceExtension* ext, IRP* irp, bool internal) {
  Stack(irp)->MinorFunction = kMinorRead;
  ULONG number = 0;
  NTSTATUS status = CheckPipeRequest(irp, &number);
  if (!NT_SUCCESS(status)) return {status, 0};
  ULONG pipe = ReducedPipe(ext, number);
  status = EnsureReadAhead(ext, pipe);
  if (!NT_SUCCESS(status)) return {status, 0};
  auto* output = static_cast<UCHAR*>(MmGetSystemAddressForMdlSafe(irp->MdlAddress, NormalPagePriority));
  if (!output) return {STATUS_INSUFFICIENT_RESOURCES, 0};
  ULONG wanted = MmGetMdlByteCount(irp->MdlAddress);
  PipeEntry& entry = ext->Pipes[pipe];
  if (entry.ReadAhead && entry.Available >= wanted) {
    std::memcpy(output, entry.ReadAhead + entry.ReadOffset, wanted);
    entry.ReadOffset += wanted;
    entry.Available -= wanted;
    return {STATUS_SUCCESS, wanted};
  }
  ULONG have = entry.ReadAhead ? entry.Available : 0;
  if (have) std::memcpy(output, entry.ReadAhead + entry.ReadOffset, have);
  // The state has to be complete before Queue, because the transfer may run and finish before
  // Queue returns.
  entry.Delivered = have;
  entry.Output = output;
  entry.Wanted = wanted;
  entry.ReadOffset = entry.Available = 0;
  ControlResult result = Queue(ext, irp, pipe, internal);
  // After STATUS_PENDING the state belongs to the queued request, or already to a later read, and
  // must be left alone.
  if (result.status != STATUS_PENDING) ForgetRead(entry);
  return result;
}

// Unlike a read, a write keeps no state in the pipe entry; WriteStart allocates a context for it,
// so several writes can wait in one queue.
ControlResult Write(UsbDeviceExtension* ext, IRP* irp, bool internal) {
  ULONG number = 0;
  NTSTATUS status = CheckPipeRequest(irp, &number);
  if (!NT_SUCCESS(status)) return {status, 0};
  Stack(irp)->MinorFunction = kMinorWrite;
  ULONG pipe = ReducedPipe(ext, number);
  if (pipe >= kPipeCount) return {STATUS_INVALID_PARAMETER_1, 0};
  return Queue(ext, irp, pipe, internal);
}

// The URB of the read in progress, asking for whole packets.
NTSTATUS SendReadUrb(UsbDeviceExtension* ext, ULONG pipe, IRP* irp);

// Runs when a read transfer ends, and either finishes the client's read or asks for more. A short
// transfer does not end the read: success means that all Wanted bytes arrived, and the same
// request goes down again until they have. Each ending clears the read state, starts the next
// packet and gives back the lock PipeStartIo took.
NTSTATUS PipeReadDone(DEVICE_OBJECT*, IRP* irp, void* context) {
  auto* ext = static_cast<UsbDeviceExtension*>(context);
  ULONG pipe = PipeOf(irp);
  PipeEntry& entry = ext->Pipes[pipe];
  URB_BULK_OR_INTERRUPT_TRANSFER& urb = entry.ReadUrb;
  NTSTATUS status = irp->IoStatus.Status;
  // A cancelled transfer says nothing about the device or the pipe, so it neither marks the device
  // gone nor asks for a reset.
  bool cancelled = irp->Cancel || status == STATUS_CANCELLED;
  if (urb.Hdr.Status == USBD_STATUS_DEV_NOT_RESPONDING && !cancelled) MarkGone(ext);
  if (!NT_SUCCESS(status)) {
    if (!cancelled) InterlockedExchange(&entry.ResetNeeded, 1);
    ForgetRead(entry);
    std::memset(&urb, 0, sizeof urb);
    irp->IoStatus.Information = 0;
    StartNextPacket(&ext->Queues[pipe], ext->DeviceObject);
    RemoveLockRelease(&ext->Lock);
    return status;
  }
  // The stack never reports more than the read-ahead buffer holds.
  ULONG received = urb.TransferBufferLength;
  if (received > entry.MaximumTransferSize) received = entry.MaximumTransferSize;
  entry.LastReceived = received;
  ULONG still = entry.Wanted - entry.Delivered;
  // A read of 100 bytes with 64-byte packets asks for 128, if the transfer limit allows. When 128
  // arrive, 100 go to the client and 28 stay at offset 100 for the next Read; when only 30 arrive,
  // Delivered becomes 30 and the next transfer asks for 128 again, for the 70 still missing.
  if (received >= still) {
    std::memcpy(entry.Output + entry.Delivered, entry.ReadAhead, still);
    entry.ReadOffset = still;
    entry.Available = received - still;
    irp->IoStatus.Information = entry.Wanted;
    ForgetRead(entry);
    StartNextPacket(&ext->Queues[pipe], ext->DeviceObject);
    RemoveLockRelease(&ext->Lock);
    return STATUS_SUCCESS;
  }
  std::memcpy(entry.Output + entry.Delivered, entry.ReadAhead, received);
  entry.Delivered += received;
  entry.ReadOffset = entry.Available = 0;
  // The request is on its way down again, so STATUS_MORE_PROCESSING_REQUIRED keeps it from
  // completing here, and neither it nor the entry may be touched after this call.
  SendReadUrb(ext, pipe, irp);
  return STATUS_MORE_PROCESSING_REQUIRED;
}

NTSTATUS SendReadUrb(UsbDeviceExtension* ext, ULONG pipe, IRP* irp) {
  PipeEntry& entry = ext->Pipes[pipe];
  ULONG still = entry.Wanted - entry.Delivered;
  ULONG packet = entry.MaximumPacketSize;
  // Rounds up to whole packets, since a packet larger than the space left would overrun the
  // transfer; the surplus lands in the read-ahead buffer, not in the client's memory. A packet
  // size of 0 skips the rounding and with it a division by zero.
  ULONG ask = packet ? (still + packet - 1) / packet * packet : still;
  if (ask < packet) ask = packet;
  if (ask > entry.MaximumTransferSize) ask = entry.MaximumTransferSize;
  URB_BULK_OR_INTERRUPT_TRANSFER& urb = entry.ReadUrb;
  std::memset(&urb, 0, sizeof urb);
  urb.Hdr.Length = sizeof urb;
  urb.Hdr.Function = URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER;
  urb.PipeHandle = entry.Handle;
  urb.TransferFlags = USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK;
  urb.TransferBufferLength = ask;
  urb.TransferBuffer = entry.ReadAhead;
  IO_STACK_LOCATION* next = IoGetNextIrpStackLocation(irp);
  next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
  next->MinorFunction = 0;
  next->Parameters.DeviceIoControl.IoControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
  next->Parameters.Others.Argument1 = &urb;
  IoSetCompletionRoutine(irp, PipeReadDone, ext, TRUE, TRUE, TRUE);
  return IoCallDriver(ext->LowerDevice, irp);
}

// Runs when the queue reaches the read, and tests again what may have changed while it waited. A
// read that ends here has its state cleared, the lock released and the next request started; once
// a transfer is sent, all that is left to PipeReadDone.
void ReadStart(UsbDeviceExtension* ext, ULONG pipe, IRP* irp) {
  PipeEntry& entry = ext->Pipes[pipe];
  NTSTATUS status = STATUS_SUCCESS;
  if (!entry.Handle) status = STATUS_INSUFFICIENT_RESOURCES;
  else if (entry.Delivered >= entry.Wanted) status = STATUS_SUCCESS;
  else if (entry.ResetNeeded) status = STATUS_UNSUCCESSFUL;
  // The buffer may have gone with a release while the read waited.
  else if (!entry.ReadAhead && !NT_SUCCESS(AllocateReadAhead(entry))) status = STATUS_INSUFFICIENT_RESOURCES;
  else {
    SendReadUrb(ext, pipe, irp);
    return;
  }
  ULONG_PTR information = NT_SUCCESS(status) ? entry.Delivered : 0;
  ForgetRead(entry);
  RemoveLockRelease(&ext->Lock);
  Finish(ext, pipe, irp, status, information);
}

}  // namespace

namespace {

NTSTATUS PipeWriteDone(DEVICE_OBJECT*, IRP* irp, void* context);

// Maps the partial MDL of the next piece and sends it.
bool SendPiece(WriteContext* w, IRP* irp) {
  UsbDeviceExtension* ext = w->Owner;
  PipeEntry& entry = ext->Pipes[w->Pipe];
  ULONG piece = w->Remaining < entry.MaximumTransferSize ? w->Remaining : entry.MaximumTransferSize;
  IoBuildPartialMdl(irp->MdlAddress, w->Partial, w->Next, piece);
  w->Partial->MdlFlags |= MDL_MAPPING_CAN_FAIL;
  void* mapped = MmGetSystemAddressForMdlSafe(w->Partial, NormalPagePriority);
  w->Partial->MdlFlags &= ~MDL_MAPPING_CAN_FAIL;
  if (!mapped) return false;
  // The counters move before the send, since PipeWriteDone may run and free the context before
  // IoCallDriver returns; nothing after that call may use it.
  w->Next += piece;
  w->Remaining -= piece;
  w->More = w->Remaining != 0;
  URB_BULK_OR_INTERRUPT_TRANSFER& urb = w->Urb.UrbBulkOrInterruptTransfer;
  std::memset(&urb, 0, sizeof urb);
  urb.Hdr.Length = sizeof urb;
  urb.Hdr.Function = URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER;
  urb.PipeHandle = entry.Handle;
  urb.TransferFlags = USBD_SHORT_TRANSFER_OK;
  urb.TransferBufferLength = piece;
  urb.TransferBufferMDL = w->Partial;
  IO_STACK_LOCATION* next = IoGetNextIrpStackLocation(irp);
  next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
  next->MinorFunction = 0;
  next->Parameters.DeviceIoControl.IoControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
  next->Parameters.Others.Argument1 = &w->Urb;
  IoSetCompletionRoutine(irp, PipeWriteDone, w, TRUE, TRUE, TRUE);
  IoCallDriver(ext->LowerDevice, irp);
  return true;
}

void FreeWriteContext(WriteContext* w) {
  if (w->Partial) IoFreeMdl(w->Partial);
  ExFreePoolWithTag(w, kWdmPoolTag);
}

NTSTATUS PipeWriteDone(DEVICE_OBJECT*, IRP* irp, void* context) {
  auto* w = static_cast<WriteContext*>(context);
  UsbDeviceExtension* ext = w->Owner;
  ULONG pipe = w->Pipe;
  URB_BULK_OR_INTERRUPT_TRANSFER& urb = w->Urb.UrbBulkOrInterruptTransfer;
  // Adds what the stack reports for the piece, also when it failed, so a client can learn how much
  // went out before an error.
  w->Sent += urb.TransferBufferLength;
  NTSTATUS status = irp->IoStatus.Status;
  bool cancelled = irp->Cancel || status == STATUS_CANCELLED;
  if (urb.Hdr.Status == USBD_STATUS_DEV_NOT_RESPONDING && !cancelled) MarkGone(ext);
  if (!NT_SUCCESS(status)) {
    if (!cancelled) InterlockedExchange(&ext->Pipes[pipe].ResetNeeded, 1);
    irp->IoStatus.Information = w->Sent;
  } else if (w->Remaining) {
    // Undoes the mapping of the last piece; SendPiece then builds the same MDL anew for the next
    // one.
    MmPrepareMdlForReuse(w->Partial);
    if (SendPiece(w, irp)) return STATUS_MORE_PROCESSING_REQUIRED;
    InterlockedExchange(&ext->Pipes[pipe].ResetNeeded, 1);
    status = irp->IoStatus.Status = STATUS_INSUFFICIENT_RESOURCES;
    irp->IoStatus.Information = 0;
  } else {
    irp->IoStatus.Information = w->Sent;
  }
  // From here on the context is gone, which is why the extension and the pipe number were copied
  // out of it at the top.
  FreeWriteContext(w);
  StartNextPacket(&ext->Queues[pipe], ext->DeviceObject);
  RemoveLockRelease(&ext->Lock);
  return status;
}

void WriteStart(UsbDeviceExtension* ext, ULONG pipe, IRP* irp) {
  PipeEntry& entry = ext->Pipes[pipe];
  NTSTATUS status = STATUS_SUCCESS;
  ULONG length = irp->MdlAddress ? MmGetMdlByteCount(irp->MdlAddress) : 0;
  if (!entry.Handle || entry.MaximumTransferSize == 0) status = STATUS_INSUFFICIENT_RESOURCES;
  else if (length == 0) status = STATUS_SUCCESS;
  else if (entry.ResetNeeded) status = STATUS_UNSUCCESSFUL;
  else {
    auto* w = static_cast<WriteContext*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(WriteContext), kWdmPoolTag));
    if (w) {
      std::memset(w, 0, sizeof *w);
      w->Owner = ext;
      w->Pipe = pipe;
      w->Next = static_cast<UCHAR*>(MmGetMdlVirtualAddress(irp->MdlAddress));
      w->Remaining = length;
      ULONG first = length < entry.MaximumTransferSize ? length : entry.MaximumTransferSize;
      // Sized for the first piece, and no later one is longer.
      w->Partial = IoAllocateMdl(w->Next, first, FALSE, FALSE, nullptr);
      if (w->Partial && SendPiece(w, irp)) return;
      FreeWriteContext(w);
    }
    status = STATUS_INSUFFICIENT_RESOURCES;
  }
  RemoveLockRelease(&ext->Lock);
  Finish(ext, pipe, irp, status, 0);
}

// In acquire mode PipeControl reserves these codes for the owner's token. The cached string, the
// endpoint status, both descriptors and IOCTL_HVUSB_RESERVED1 are not in the list, so PipeControl
// does not compare the token for them.
bool IsPipeOwnerControl(ULONG code) {
  switch (code) {
    case IOCTL_HVUSB_PIPE_RELEASE:
    case IOCTL_HVUSB_PIPE_READ:
    case IOCTL_HVUSB_PIPE_READ2:
    case IOCTL_HVUSB_PIPE_WRITE:
    case IOCTL_HVUSB_PIPE_RESET:
    case IOCTL_HVUSB_PIPE_ABORT:
    case IOCTL_HVUSB_RESET_PORT:
    case IOCTL_HVUSB_GET_STRING:
    case IOCTL_HVUSB_SET_PIPE_FEATURE:
    case IOCTL_HVUSB_RESERVED2:
    case IOCTL_HVUSB_RESERVED3:
      return true;
    default:
      return false;
  }
}

// There is one owner at a time: a second acquire gets kStatusBusy, even from the owner itself. The
// token written back is the value that PipeControl later compares with TokenOf.
ControlResult Acquire(UsbDeviceExtension* ext, IRP* irp) {
  if (!irp->AssociatedIrp.SystemBuffer) return {STATUS_INVALID_USER_BUFFER, 0};
  if (OutputLength(irp) < 4) return {STATUS_REQUEST_NOT_ACCEPTED, 0};
  if (ext->PipeOwner) return {kStatusBusy, 0};
  AcquireToken token = TokenOf(irp);
  ext->PipeOwner = token;
  std::memcpy(irp->AssociatedIrp.SystemBuffer, &token, sizeof token);
  ApplyInstanceEvent(ext, HVUSB_EVENT_OPENED);
  if (Driver().HasToAcquireDevice) ResetMarkedPipes(ext);
  return {STATUS_SUCCESS, 4};
}

ControlResult ResetOrAbort(UsbDeviceExtension* ext, IRP* irp, bool reset) {
  if (!irp->AssociatedIrp.SystemBuffer || InputLength(irp) < 4) return {STATUS_INSUFFICIENT_RESOURCES, 0};
  ULONG pipe = ReducedPipe(ext, InputWord(irp));
  if (pipe >= kPipeCount) return {STATUS_INVALID_PARAMETER_1, 0};
  if (!ext->Pipes[pipe].Handle) return {STATUS_NO_SUCH_DEVICE, 0};
  return {reset ? ResetPipe(ext, pipe) : AbortPipe(ext, pipe), 0};
}

// The endpoint controls name an entry of the table after the reduction.
NTSTATUS EndpointIndex(UsbDeviceExtension* ext, IRP* irp, USHORT* index) {
  if (!irp->AssociatedIrp.SystemBuffer || InputLength(irp) < 4) return STATUS_INSUFFICIENT_RESOURCES;
  ULONG pipe = ReducedPipe(ext, InputWord(irp));
  // Tested against the pipes the instrument has rather than kPipeCount, and refused with a
  // different status than in ResetOrAbort.
  if (pipe >= ext->PipeCount) return STATUS_INSUFFICIENT_RESOURCES;
  *index = static_cast<USHORT>(pipe);
  return STATUS_SUCCESS;
}

ControlResult EndpointStatus(UsbDeviceExtension* ext, IRP* irp) {
  USHORT index = 0;
  NTSTATUS status = EndpointIndex(ext, irp, &index);
  if (!NT_SUCCESS(status)) return {status, 0};
  ULONG room = irp->MdlAddress ? MmGetMdlByteCount(irp->MdlAddress) : 0;
  if (room < 2) return {STATUS_INSUFFICIENT_RESOURCES, 0};
  auto* output = static_cast<UCHAR*>(MmGetSystemAddressForMdlSafe(irp->MdlAddress, NormalPagePriority));
  if (!output) return {STATUS_INSUFFICIENT_RESOURCES, 0};
  UCHAR buffer[4] = {static_cast<UCHAR>(index), static_cast<UCHAR>(index >> 8), 0, 0};
  status = GetEndpointStatus(ext, buffer);
  if (!NT_SUCCESS(status)) return {status, 0};
  ULONG n = room >= 4 ? 4 : 2;
  std::memcpy(output, buffer, n);
  return {STATUS_SUCCESS, n};
}

ControlResult PipeFeature(UsbDeviceExtension* ext, IRP* irp) {
  USHORT index = 0;
  NTSTATUS status = EndpointIndex(ext, irp, &index);
  if (!NT_SUCCESS(status)) return {status, 0};
  return {SendEndpointFeature(ext, 3, index), 0};
}

// A string with its terminating zero character, as far as the output holds it.
ULONG CopyString(IRP* irp, const UNICODE_STRING& text) {
  // Length leaves out the terminator, hence the extra character. The text AB needs 6 bytes; with
  // room for 5 the client gets 41 00 42 00 00, cut in the middle of the terminator, and 5 is
  // reported. Writing byte by byte lets an odd room end inside a character.
  ULONG bytes = text.Length + sizeof(WCHAR);
  ULONG room = OutputLength(irp);
  if (bytes > room) bytes = room;
  auto* out = static_cast<UCHAR*>(irp->AssociatedIrp.SystemBuffer);
  ULONG chars = text.Length / sizeof(WCHAR);
  for (ULONG i = 0; i < bytes; ++i) {
    ULONG c = i / 2;
    WCHAR w = c < chars ? text.Buffer[c] : 0;
    out[i] = static_cast<UCHAR>(i % 2 ? w >> 8 : w);
  }
  return bytes;
}

ControlResult StringControl(UsbDeviceExtension* ext, IRP* irp, bool cached) {
  if (!irp->AssociatedIrp.SystemBuffer || InputLength(irp) < 4) return {STATUS_INSUFFICIENT_RESOURCES, 0};
  // Input and output share SystemBuffer, so the index has to be taken out before CopyString writes
  // there.
  ULONG index = InputWord(irp);
  if (index > 254) return {STATUS_INVALID_PARAMETER, 0};
  if (cached) {
    // Only the strings read at start are there.
    if (index >= ext->StringCount) return {STATUS_INVALID_PARAMETER, 0};
    return {STATUS_SUCCESS, CopyString(irp, ext->Strings[index])};
  }
  UNICODE_STRING text{};
  NTSTATUS status = ReadStringDescriptor(ext, static_cast<UCHAR>(index), &text);
  if (!NT_SUCCESS(status)) return {status, 0};
  ULONG n = CopyString(irp, text);
  // After a successful ReadStringDescriptor the text's buffer belongs to this function, which
  // frees it once it is copied.
  ExFreePoolWithTag(text.Buffer, kWdmPoolTag);
  return {STATUS_SUCCESS, n};
}

ControlResult ConfigurationDescriptor(UsbDeviceExtension* ext, IRP* irp) {
  ULONG room = OutputLength(irp);
  // Nine bytes, the fixed part of a configuration descriptor, are the least that is served. A
  // client can ask for 9, read wTotalLength from them and come back with room for everything.
  if (!irp->AssociatedIrp.SystemBuffer || room <= 8) return {STATUS_INSUFFICIENT_RESOURCES, 0};
  const USB_CONFIGURATION_DESCRIPTOR* config = ext->ConfigurationDescriptor;
  if (!config || config->wTotalLength <= 8) return {STATUS_INSUFFICIENT_RESOURCES, 0};
  ULONG n = room < config->wTotalLength ? room : config->wTotalLength;
  std::memcpy(irp->AssociatedIrp.SystemBuffer, config, n);
  return {STATUS_SUCCESS, n};
}

ControlResult DeviceDescriptor(UsbDeviceExtension* ext, IRP* irp) {
  if (!irp->AssociatedIrp.SystemBuffer || OutputLength(irp) < sizeof(USB_DEVICE_DESCRIPTOR))
    return {STATUS_INSUFFICIENT_RESOURCES, 0};
  std::memcpy(irp->AssociatedIrp.SystemBuffer, &ext->DeviceDescriptor, sizeof(USB_DEVICE_DESCRIPTOR));
  return {STATUS_SUCCESS, sizeof(USB_DEVICE_DESCRIPTOR)};
}

}  // namespace

ControlResult PipeControl(UsbDeviceExtension* ext, IRP* irp) {
  ULONG code = Stack(irp)->Parameters.DeviceIoControl.IoControlCode;
  bool acquireMode = Driver().HasToAcquireDevice != 0;
  if (!acquireMode && (code == IOCTL_HVUSB_PIPE_ACQUIRE || code == IOCTL_HVUSB_PIPE_RELEASE ||
                       code == IOCTL_HVUSB_RESERVED1))
    return {STATUS_INVALID_DEVICE_REQUEST, 0};
  // The owner test comes first for every owner's code, the release included;
  // a release with no owner at all has nothing to end and succeeds.
  if (acquireMode && IsPipeOwnerControl(code) && TokenOf(irp) != ext->PipeOwner) {
    if (code == IOCTL_HVUSB_PIPE_RELEASE && !ext->PipeOwner) return {STATUS_SUCCESS, 0};
    return {STATUS_INVALID_CID, 0};
  }
  switch (code) {
    case IOCTL_HVUSB_PIPE_ACQUIRE: return Acquire(ext, irp);
    case IOCTL_HVUSB_PIPE_RELEASE:
      ReleasePipes(ext);
      return {STATUS_SUCCESS, 0};
    case IOCTL_HVUSB_RESERVED1:
    case IOCTL_HVUSB_RESERVED2:
    case IOCTL_HVUSB_RESERVED3:
      return {STATUS_SUCCESS, 0};
    case IOCTL_HVUSB_PIPE_READ:
    case IOCTL_HVUSB_PIPE_READ2:
      return Read(ext, irp, false);
    case IOCTL_HVUSB_PIPE_WRITE: return Write(ext, irp, false);
    case IOCTL_HVUSB_PIPE_RESET: return ResetOrAbort(ext, irp, true);
    case IOCTL_HVUSB_PIPE_ABORT: return ResetOrAbort(ext, irp, false);
    case IOCTL_HVUSB_RESET_PORT: return {ResetPort(ext), 0};
    case IOCTL_HVUSB_GET_STRING: return StringControl(ext, irp, false);
    case IOCTL_HVUSB_GET_CACHED_STRING: return StringControl(ext, irp, true);
    case IOCTL_HVUSB_GET_ENDPOINT_STATUS: return EndpointStatus(ext, irp);
    case IOCTL_HVUSB_SET_PIPE_FEATURE: return PipeFeature(ext, irp);
    case IOCTL_HVUSB_GET_CONFIG_DESCRIPTOR: return ConfigurationDescriptor(ext, irp);
    case IOCTL_HVUSB_GET_DEVICE_DESCRIPTOR: return DeviceDescriptor(ext, irp);
    default: return {STATUS_INVALID_DEVICE_REQUEST, 0};
  }
}

ControlResult InternalPipeControl(UsbDeviceExtension* ext, IRP* irp) {
  ULONG code = Stack(irp)->Parameters.DeviceIoControl.IoControlCode;
  if (code == IOCTL_HVUSB_INTERNAL_WRITE) return Write(ext, irp, true);
  return Read(ext, irp, true);
}

// Starts the request whose turn has come in its pipe's queue. The remove lock is taken once per
// request here, and ReadStart, WriteStart or the completion routine that ends the request gives it
// back once.
void PipeStartIo(DEVICE_OBJECT* device, IRP* irp) {
  UsbDeviceExtension* ext = ExtensionOf(device);
  ULONG pipe = PipeOf(irp);
  NTSTATUS status = RemoveLockAcquire(&ext->Lock);
  if (!NT_SUCCESS(status)) {
    // Without this the read state would stay set and later reads of the pipe would get
    // STATUS_ACCESS_DENIED.
    if (Stack(irp)->MinorFunction == kMinorRead) ForgetRead(ext->Pipes[pipe]);
    Finish(ext, pipe, irp, status, 0);
    return;
  }
  IO_STACK_LOCATION* stack = Stack(irp);
  bool read = stack->MajorFunction == IRP_MJ_READ ||
              ((stack->MajorFunction == IRP_MJ_DEVICE_CONTROL || stack->MajorFunction == IRP_MJ_INTERNAL_DEVICE_CONTROL) &&
               stack->MinorFunction == kMinorRead);
  if (read) ReadStart(ext, pipe, irp);
  else WriteStart(ext, pipe, irp);
}

void FreeReadAhead(UsbDeviceExtension* ext, ULONG pipe) {
  if (pipe >= kPipeCount) return;
  PipeEntry& entry = ext->Pipes[pipe];
  if (!entry.ReadAhead) return;
  // A read in progress may have the USB stack writing into this buffer, so the abort goes before
  // the free.
  if (entry.Output) AbortPipe(ext, pipe);
  ExFreePoolWithTag(entry.ReadAhead, kWdmPoolTag);
  // A null pointer makes the next read allocate a fresh buffer, in EnsureReadAhead or, for a read
  // already queued, in ReadStart. Bytes not yet collected are lost.
  entry.ReadAhead = nullptr;
  entry.ReadOffset = entry.Available = 0;
}

void FreeAllReadAhead(UsbDeviceExtension* ext) {
  for (ULONG pipe = 0; pipe < kPipeCount; ++pipe) FreeReadAhead(ext, pipe);
}

// A pipe whose reset fails keeps its mark, so Queue tries again on the next client request.
void ResetMarkedPipes(UsbDeviceExtension* ext) {
  for (ULONG pipe = 0; pipe < kPipeCount; ++pipe)
    if (ext->Pipes[pipe].ResetNeeded && NT_SUCCESS(ResetPipe(ext, pipe)))
      InterlockedExchange(&ext->Pipes[pipe].ResetNeeded, 0);
}

// Ends the ownership and drops the bytes read ahead, so the next owner does not receive them. The
// instance event tells a device that has vanished from one that was merely closed.
void ReleasePipes(UsbDeviceExtension* ext) {
  ext->PipeOwner = 0;
  FreeAllReadAhead(ext);
  ApplyInstanceEvent(ext, ext->Gone ? HVUSB_EVENT_GONE : HVUSB_EVENT_CLOSED);
}
