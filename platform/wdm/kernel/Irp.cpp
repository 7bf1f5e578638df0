// Requests: allocation, passing down, completion up the stack, cancelling,
// and the requests the I/O manager builds for its callers.
#include <cstdlib>
#include <cstring>

#include "platform/wdm/kernel/IoManager.h"
#include "platform/wdm/kernel/KernelControl.h"
#include "platform/wdm/kernel/KernelState.h"

using wdm::ReportViolation;

namespace {

// A single lock serves all requests: IoCancelIrp takes it and leaves it to the cancel routine to
// release.
KSPIN_LOCK cancelLock;

// The IRP type already holds one stack location, so a stackSize of 1 adds no bytes and 3 adds two
// locations. The request starts one above its top: with two locations CurrentLocation is 3 and the
// pointer stands past the last element, so no location is current until the first move down.
IRP* NewIrp(CHAR stackSize) {
  if (stackSize < 1) stackSize = 1;
  size_t bytes = sizeof(IRP) + (stackSize - 1) * sizeof(IO_STACK_LOCATION);
  auto* irp = static_cast<IRP*>(std::calloc(1, bytes));
  irp->Type = 6;
  irp->Size = static_cast<USHORT>(bytes);
  irp->StackCount = stackSize;
  irp->CurrentLocation = static_cast<CHAR>(stackSize + 1);
  irp->Tail.Overlay.CurrentStackLocation = irp->Stack + stackSize;
  // The other routines look the pointer up in this list before they read the request, which is how
  // a freed one is noticed.
  wdm::detail::TrackObject(irp, "IRP");
  return irp;
}

// What the I/O manager keeps for a request it built for a caller.
struct CallerRequest {
  ULONG method;
  void* output;
  ULONG outputLength;
  // True only when BuildControlRequest allocated the system buffer, so that FinishCallerRequest
  // knows to free it.
  bool ownsSystemBuffer;
};

// Runs as FinalCompletion once the walk up the stack has passed the top. A file request has no
// CallerRequest, so for it only the status, the free and the event apply.
void FinishCallerRequest(IRP* irp) {
  auto* request = static_cast<CallerRequest*>(irp->FinalContext);
  if (request) {
    // NT_ERROR is narrower than "not success": a warning status still copies its data back.
    if (request->method == METHOD_BUFFERED && !NT_ERROR(irp->IoStatus.Status) && request->output) {
      ULONG_PTR count = irp->IoStatus.Information;
      // With an output buffer of 2 bytes and a reported count of 5, the count becomes 2 both for
      // the copy and in the status block the caller receives.
      if (count > request->outputLength) {
        ReportViolation("byte count beyond the caller's output buffer");
        count = request->outputLength;
        irp->IoStatus.Information = count;
      }
      if (count) std::memcpy(request->output, irp->AssociatedIrp.SystemBuffer, count);
    }
    if (request->ownsSystemBuffer) std::free(irp->AssociatedIrp.SystemBuffer);
    if (irp->MdlAddress) IoFreeMdl(irp->MdlAddress);
    delete request;
  }
  if (irp->UserIosb) *irp->UserIosb = irp->IoStatus;
  // The event pointer must be read before the request is freed. Signalling comes last, so a waiter
  // that wakes finds the status and output already in place.
  KEVENT* event = irp->UserEvent;
  IoFreeIrp(irp);
  if (event) KeSetEvent(event, IO_NO_INCREMENT, FALSE);
}

// The stack size comes from the device the request will be sent to, which gives each driver below
// it a location of its own.
IRP* NewCallerRequest(DEVICE_OBJECT* device, KEVENT* event, IO_STATUS_BLOCK* status) {
  IRP* irp = NewIrp(device->StackSize);
  irp->UserEvent = event;
  irp->UserIosb = status;
  irp->RequestorMode = UserMode;
  irp->FinalCompletion = FinishCallerRequest;
  irp->IoStatus.Status = STATUS_SUCCESS;
  return irp;
}

}  // namespace

// No FinalCompletion is set here. The owner's completion routine must therefore return
// STATUS_MORE_PROCESSING_REQUIRED, or IoCompleteRequest reports a violation when it runs past the
// top. An IRQL violation is logged, but the allocation still goes on.
IRP* IoAllocateIrp(CHAR stackSize, BOOLEAN) {
  if (KeGetCurrentIrql() > DISPATCH_LEVEL) ReportViolation("IoAllocateIrp above dispatch level");
  if (wdm::detail::ShouldFail("IoAllocateIrp")) return nullptr;
  return NewIrp(stackSize);
}

// The lookup comes first, so an unknown or already freed pointer is reported without being read.
void IoFreeIrp(IRP* irp) {
  if (!wdm::detail::UntrackObject(irp)) {
    ReportViolation("IoFreeIrp of a request that does not exist");
    return;
  }
  if (irp->CancelRoutine) ReportViolation("request freed with its cancel routine set");
  std::free(irp);
}

// The request must be back at its top, because the current location is checked but not moved. The
// MDL and system buffer pointers are dropped without freeing what they point to, so the owner must
// deal with both beforehand. FinalCompletion and FinalContext survive.
void IoReuseIrp(IRP* irp, NTSTATUS status) {
  if (!wdm::detail::IsTracked(irp)) {
    ReportViolation("IoReuseIrp of a request that does not exist");
    return;
  }
  if (irp->CurrentLocation != irp->StackCount + 1) ReportViolation("IoReuseIrp of a request still in use");
  if (irp->CancelRoutine) ReportViolation("IoReuseIrp with the cancel routine set");
  std::memset(irp->Stack, 0, irp->StackCount * sizeof(IO_STACK_LOCATION));
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = 0;
  irp->Cancel = FALSE;
  irp->PendingReturned = FALSE;
  irp->Completed = FALSE;
  irp->MdlAddress = nullptr;
  irp->AssociatedIrp.SystemBuffer = nullptr;
}

// The routine is stored in the location of the driver below, where IoCompleteRequest finds it when
// that driver completes. A next location must therefore exist.
void IoSetCompletionRoutine(IRP* irp, IO_COMPLETION_ROUTINE* routine, void* context, BOOLEAN onSuccess,
                            BOOLEAN onError, BOOLEAN onCancel) {
  IO_STACK_LOCATION* next = IoGetNextIrpStackLocation(irp);
  next->CompletionRoutine = routine;
  next->Context = context;
  // Starting from zero drops flags left by an earlier use of this location, the pending mark among
  // them.
  next->Control = 0;
  if (onSuccess) next->Control |= SL_INVOKE_ON_SUCCESS;
  if (onError) next->Control |= SL_INVOKE_ON_ERROR;
  if (onCancel) next->Control |= SL_INVOKE_ON_CANCEL;
}

// The caller must have filled the next location, since this call makes it current and picks the
// dispatch routine from its major function. The request may be completed and freed by the time
// this returns, so use the returned status rather than the request.
NTSTATUS IoCallDriver(DEVICE_OBJECT* device, IRP* irp) {
  if (KeGetCurrentIrql() > DISPATCH_LEVEL) ReportViolation("IoCallDriver above dispatch level");
  if (!wdm::detail::IsTracked(irp) || irp->Completed) {
    ReportViolation("IoCallDriver with a request that is completed or freed");
    return STATUS_INVALID_PARAMETER;
  }
  // Location 1 is the lowest. A request with one location starts at 2, drops to 1 on the first
  // call and is refused here on a second.
  if (irp->CurrentLocation <= 1) {
    ReportViolation("IoCallDriver with no stack location left");
    return STATUS_INVALID_PARAMETER;
  }
  IoSetNextIrpStackLocation(irp);
  IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
  // IoCompleteRequest and IoCancelIrp later read the device from here to pass it to the driver's
  // routines.
  stack->DeviceObject = device;
  PDRIVER_DISPATCH dispatch = device->DriverObject->MajorFunction[stack->MajorFunction];
  // Completing the request here lets the completion routines above still run and a built request
  // still be cleaned up.
  if (!dispatch) {
    irp->IoStatus.Status = STATUS_INVALID_DEVICE_REQUEST;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_INVALID_DEVICE_REQUEST;
  }
  return dispatch(device, irp);
}

// A completion routine may stop the walk by returning STATUS_MORE_PROCESSING_REQUIRED.
// CurrentLocation then stays where it is and Completed stays unset, so a later call resumes from
// that level.
void IoCompleteRequest(IRP* irp, LONG) {
  if (KeGetCurrentIrql() > DISPATCH_LEVEL) ReportViolation("IoCompleteRequest above dispatch level");
  if (!wdm::detail::IsTracked(irp) || irp->Completed) {
    ReportViolation("request completed twice");
    return;
  }
  if (irp->IoStatus.Status == STATUS_PENDING) ReportViolation("request completed with the status pending");
  if (irp->CancelRoutine) ReportViolation("request completed with its cancel routine set");
  // Walk up the stack, running each completion routine that the driver above
  // set for the location below it.
  while (irp->CurrentLocation <= irp->StackCount) {
    IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
    irp->PendingReturned = (stack->Control & SL_PENDING_RETURNED) != 0;
    // The values are copied out and the location cleared before the routine runs, so resuming or
    // resending the request does not run the same routine again.
    IO_COMPLETION_ROUTINE* routine = stack->CompletionRoutine;
    void* context = stack->Context;
    UCHAR control = stack->Control;
    stack->CompletionRoutine = nullptr;
    stack->Control = 0;
    IoSkipCurrentIrpStackLocation(irp);
    // Cancel outweighs the status: once it is set, a routine registered only for success is
    // skipped even if the request succeeded.
    bool wanted = irp->Cancel ? (control & SL_INVOKE_ON_CANCEL)
                              : NT_SUCCESS(irp->IoStatus.Status) ? (control & SL_INVOKE_ON_SUCCESS)
                                                                  : (control & SL_INVOKE_ON_ERROR);
    if (routine && wanted) {
      // The routine belongs to the driver one level up, so it gets that driver's device. Above the
      // top there is no location, and it gets null.
      DEVICE_OBJECT* above =
          irp->CurrentLocation <= irp->StackCount ? IoGetCurrentIrpStackLocation(irp)->DeviceObject : nullptr;
      // The routine may have freed or resent the request, so nothing may touch it after this
      // result.
      if (routine(above, irp, context) == STATUS_MORE_PROCESSING_REQUIRED) return;
    } else if (irp->PendingReturned && irp->CurrentLocation <= irp->StackCount) {
      // When no routine ran, the pending mark is carried up here. A routine that does run has to
      // do this itself.
      IoMarkIrpPending(irp);
    }
  }
  // This is set before the final step because FinalCompletion may free the request.
  irp->Completed = TRUE;
  if (irp->FinalCompletion) {
    irp->FinalCompletion(irp);
    return;
  }
  ReportViolation("a driver's own request completed past its last completion routine");
}

void IoAcquireCancelSpinLock(KIRQL* irql) { KeAcquireSpinLock(&cancelLock, irql); }

void IoReleaseCancelSpinLock(KIRQL irql) { KeReleaseSpinLock(&cancelLock, irql); }

// Answers TRUE only if a cancel routine was set and has run. On FALSE just the Cancel flag is left
// behind, for the driver to notice. Taking the routine out of the request under the lock keeps it
// from being run twice.
BOOLEAN IoCancelIrp(IRP* irp) {
  KIRQL irql;
  IoAcquireCancelSpinLock(&irql);
  irp->Cancel = TRUE;
  PDRIVER_CANCEL routine = IoSetCancelRoutine(irp, nullptr);
  if (!routine) {
    IoReleaseCancelSpinLock(irql);
    return FALSE;
  }
  // The cancel routine needs this level to release the lock that was taken here.
  irp->CancelIrql = irql;
  // The count includes the cancel lock, so a correct routine brings it from 1 to 0. If it has not
  // dropped, the lock is released here. The routine may have freed the request, so only locals are
  // used afterwards.
  int held = wdm::SpinLocksHeld();
  routine(IoGetCurrentIrpStackLocation(irp)->DeviceObject, irp);
  if (wdm::SpinLocksHeld() >= held) {
    ReportViolation("cancel routine returned without releasing the cancel spin lock");
    IoReleaseCancelSpinLock(irql);
  }
  return TRUE;
}

// The next location is filled because IoCallDriver makes it the first driver's current one.
// FinalContext stays null, as there is no data to copy back.
IRP* wdm::BuildFileRequest(UCHAR major, DEVICE_OBJECT* device, FILE_OBJECT* file, KEVENT* event,
                           IO_STATUS_BLOCK* status) {
  IRP* irp = NewCallerRequest(device, event, status);
  irp->Tail.Overlay.OriginalFileObject = file;
  IO_STACK_LOCATION* next = IoGetNextIrpStackLocation(irp);
  next->MajorFunction = major;
  next->FileObject = file;
  return irp;
}

// The transfer method taken from the control code decides how the data travels: through a shared
// copy, through an MDL or as raw pointers.
IRP* wdm::BuildControlRequest(ULONG code, DEVICE_OBJECT* device, FILE_OBJECT* file, const void* input,
                              ULONG inputLength, void* output, ULONG outputLength, bool internal,
                              KEVENT* event, IO_STATUS_BLOCK* status) {
  IRP* irp = NewCallerRequest(device, event, status);
  auto* request = new CallerRequest{ControlMethod(code), output, outputLength, false};
  irp->FinalContext = request;
  irp->Tail.Overlay.OriginalFileObject = file;
  IO_STACK_LOCATION* next = IoGetNextIrpStackLocation(irp);
  next->MajorFunction = internal ? IRP_MJ_INTERNAL_DEVICE_CONTROL : IRP_MJ_DEVICE_CONTROL;
  next->FileObject = file;
  next->Parameters.DeviceIoControl.IoControlCode = code;
  next->Parameters.DeviceIoControl.InputBufferLength = inputLength;
  next->Parameters.DeviceIoControl.OutputBufferLength = outputLength;
  switch (request->method) {
    case METHOD_BUFFERED: {
      // One buffer serves both directions, so it takes the larger length: 2 bytes in and 8 out
      // give 8, with the rest zeroed. If both are 0, SystemBuffer stays null.
      ULONG size = inputLength > outputLength ? inputLength : outputLength;
      if (size) {
        irp->AssociatedIrp.SystemBuffer = std::calloc(1, size);
        request->ownsSystemBuffer = true;
        if (input && inputLength) std::memcpy(irp->AssociatedIrp.SystemBuffer, input, inputLength);
      }
      break;
    }
    case METHOD_IN_DIRECT:
    case METHOD_OUT_DIRECT:
      if (input && inputLength) {
        irp->AssociatedIrp.SystemBuffer = std::calloc(1, inputLength);
        request->ownsSystemBuffer = true;
        std::memcpy(irp->AssociatedIrp.SystemBuffer, input, inputLength);
      }
      // The MDL describes the caller's own memory, so FinishCallerRequest has nothing to copy for
      // the direct methods. It is built by hand because IoAllocateMdl counts as a fallible call
      // and could be made to fail.
      if (output && outputLength) {
        auto* mdl = static_cast<MDL*>(std::calloc(1, sizeof(MDL)));
        mdl->StartVa = output;
        mdl->ByteCount = outputLength;
        detail::TrackObject(mdl, "MDL");
        irp->MdlAddress = mdl;
      }
      break;
    default:
      next->Parameters.DeviceIoControl.Type3InputBuffer = const_cast<void*>(input);
      irp->UserBuffer = output;
      break;
  }
  return irp;
}

IRP* IoBuildDeviceIoControlRequest(ULONG code, DEVICE_OBJECT* device, void* input, ULONG inputLength,
                                   void* output, ULONG outputLength, BOOLEAN internal, KEVENT* event,
                                   IO_STATUS_BLOCK* status) {
  if (KeGetCurrentIrql() != PASSIVE_LEVEL) ReportViolation("IoBuildDeviceIoControlRequest above passive level");
  if (wdm::detail::ShouldFail("IoBuildDeviceIoControlRequest")) return nullptr;
  IRP* irp = wdm::BuildControlRequest(code, device, nullptr, input, inputLength, output, outputLength,
                                      internal != 0, event, status);
  // Replaces the UserMode that NewCallerRequest sets. Callers must also expect a null result when
  // failure injection strikes.
  irp->RequestorMode = KernelMode;
  return irp;
}

// The event and status block must be the ones the request was built with, and the event must start
// unsignalled, since its state shows whether the request finished.
NTSTATUS wdm::CallAndWait(DEVICE_OBJECT* device, IRP* irp, KEVENT* event, IO_STATUS_BLOCK* status) {
  NTSTATUS result = IoCallDriver(device, irp);
  if (result == STATUS_PENDING) {
    KeWaitForSingleObject(event, Executive, KernelMode, FALSE, nullptr);
    return status->Status;
  }
  // A request that completed at once has already filled the status block.
  return KeReadStateEvent(event) ? status->Status : result;
}

MDL* IoAllocateMdl(void* address, ULONG length, BOOLEAN, BOOLEAN, IRP* irp) {
  if (wdm::detail::ShouldFail("IoAllocateMdl")) return nullptr;
  auto* mdl = static_cast<MDL*>(std::calloc(1, sizeof(MDL)));
  mdl->StartVa = address;
  mdl->ByteCount = length;
  wdm::detail::TrackObject(mdl, "MDL");
  // Only the first MDL is attached to the request. A later one is not chained and stays with the
  // caller alone.
  if (irp && !irp->MdlAddress) irp->MdlAddress = mdl;
  return mdl;
}

void IoFreeMdl(MDL* mdl) {
  if (!wdm::detail::UntrackObject(mdl)) {
    ReportViolation("IoFreeMdl of an MDL that does not exist");
    return;
  }
  std::free(mdl);
}

// A source of 100 bytes admits offset 60 with length 40, while length 41 is reported. Clearing the
// old mapping makes the next address lookup use the new range.
void IoBuildPartialMdl(MDL* source, MDL* target, void* address, ULONG length) {
  auto* base = static_cast<char*>(source->StartVa);
  auto* at = static_cast<char*>(address);
  if (at < base || at + length > base + source->ByteCount)
    ReportViolation("partial MDL outside its source MDL");
  target->StartVa = address;
  target->ByteCount = length;
  target->MappedSystemVa = nullptr;
  target->MdlFlags = static_cast<SHORT>((target->MdlFlags & ~MDL_MAPPED_TO_SYSTEM_VA) | MDL_PARTIAL);
}

// Locking and unlocking leave the MDL unchanged here.
void MmProbeAndLockPages(MDL*, KPROCESSOR_MODE, int) {}
void MmUnlockPages(MDL*) {}

void MmPrepareMdlForReuse(MDL* mdl) {
  mdl->MappedSystemVa = nullptr;
  mdl->MdlFlags = static_cast<SHORT>(mdl->MdlFlags & ~MDL_MAPPED_TO_SYSTEM_VA);
}

// Only the first lookup after a reset of the mapping can be made to fail. Later ones return the
// stored address, which equals StartVa.
void* MmGetSystemAddressForMdlSafe(MDL* mdl, int) {
  if (!(mdl->MdlFlags & MDL_MAPPED_TO_SYSTEM_VA)) {
    if (wdm::detail::ShouldFail("MmGetSystemAddressForMdlSafe")) return nullptr;
    mdl->MappedSystemVa = mdl->StartVa;
    mdl->MdlFlags |= MDL_MAPPED_TO_SYSTEM_VA;
  }
  return mdl->MappedSystemVa;
}
