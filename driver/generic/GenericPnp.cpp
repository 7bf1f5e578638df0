// Plug and play requests of a function device, as the generic layer serves
// them for the driver.
#include "driver/generic/GenericExtension.h"
#include "driver/generic/GenericPowerSeams.h"
#include "driver/generic/Requests.h"

namespace {

// Leaves IoStatus.Information alone, so that a result the lower drivers put there survives the
// completion.
NTSTATUS CompleteKeepingInformation(IRP* irp, NTSTATUS status) {
  irp->IoStatus.Status = status;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

// Stops the completion here, so the IRP belongs to ForwardAndWait's caller again and can still be
// worked on and completed a second time.
NTSTATUS SignalForwarded(DEVICE_OBJECT*, IRP*, void* context) {
  KeSetEvent(static_cast<KEVENT*>(context), IO_NO_INCREMENT, FALSE);
  return STATUS_MORE_PROCESSING_REQUIRED;
}

bool SpecialFilesInUse(const WdmGenericExtension* ext) {
  return ext->PagingCount != 0 || ext->DumpCount != 0 || ext->HibernationCount != 0;
}

// May run twice for one device, as when a surprise removal is followed by the remove request. The
// flag is cleared before the call, so the driver's stop routine gets TRUE the first time and FALSE
// the second, and can tell whether there is hardware to shut down.
void StopHardware(WdmGenericExtension* ext) {
  GenericWaitWake(ext, 3);
  BOOLEAN wasStarted = ext->HardwareStarted;
  ext->HardwareStarted = FALSE;
  ext->StopDevice(ext->DeviceObject, wasStarted);
}

// Stalling comes first: otherwise a new request could start while the wait for the current one is
// under way.
void StallAndWaitIdle(WdmGenericExtension* ext) {
  StallRequests(ext->Queues, ext->QueueCount);
  WaitForCurrentRequest(ext->Queues, ext->QueueCount);
}

void AbortAll(WdmGenericExtension* ext, NTSTATUS status) {
  AbortRequests(ext->Queues, ext->QueueCount, status);
  GenericCancelPendingControls(ext, status);
}

NTSTATUS OnStart(WdmGenericExtension* ext, IRP* irp) {
  IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
  void* raw = stack->Parameters.StartDevice.AllocatedResources;
  void* translated = stack->Parameters.StartDevice.AllocatedResourcesTranslated;
  // The bus below must have started the device before the driver can talk to it, so the request
  // goes down first.
  NTSTATUS status = ForwardAndWait(ext, irp);
  if (NT_SUCCESS(status)) {
    status = ext->StartDevice(ext->DeviceObject, raw, translated);
    if (NT_SUCCESS(status)) {
      // From here StopHardware reports a started device. If the driver's start routine fails, the
      // flag, the state and the interfaces stay as they were and the request completes with the
      // driver's status.
      ext->HardwareStarted = TRUE;
      GenericApplyPowerSettings(ext);
      GenericEnableInterfaces(ext, TRUE);
      ext->PnpState = PnpWorking;
      // Undoes the abort that an earlier stop may have left on the queues; the restart then lifts
      // the stall.
      AllowRequests(ext->Queues, ext->QueueCount);
      RestartRequests(ext->Queues, ext->QueueCount, ext->DeviceObject);
      GenericWaitWake(ext, 2);
    }
  }
  return CompleteKeepingInformation(irp, status);
}

NTSTATUS OnQueryRemove(WdmGenericExtension* ext, IRP* irp) {
  if (ext->PnpState == PnpWorking) {
    // Open handles hold references; the legacy system would remove the device under them.
    if (ext->LegacySystem && ext->DeviceObject->ReferenceCount > 0)
      return CompleteKeepingInformation(irp, STATUS_DEVICE_BUSY);
    if ((ext->OkayToRemove && !ext->OkayToRemove(ext->DeviceObject)) || SpecialFilesInUse(ext))
      return CompleteKeepingInformation(irp, STATUS_UNSUCCESSFUL);
    // Requests are held back, not failed, because the removal may still be cancelled.
    StallAndWaitIdle(ext);
  }
  // Remembered for OnCancelRemove. A working device goes from 1 to 3 and back to 1 with its queues
  // restarted; a stopped one goes from 0 to 3 and back to 0, and its queues stay stalled.
  ext->SavedPnpState = ext->PnpState;
  ext->PnpState = PnpRemovePending;
  return PassDown(ext, irp);
}

// The order matters: requests are failed and the interfaces withdrawn before the hardware stops,
// and the lower drivers see the removal before this device is deleted.
NTSTATUS OnRemove(WdmGenericExtension* ext, IRP* irp) {
  AbortAll(ext, STATUS_DELETE_PENDING);
  GenericDeregisterInterfaces(ext);
  StopHardware(ext);
  ext->PnpState = PnpRemoved;
  NTSTATUS status = PassDown(ext, irp);
  // Gives back the reference GenericDispatchPnp took and waits for the other holders, so no
  // request still uses the extension when the remove routine runs.
  RemoveLockReleaseAndWait(ext->Lock);
  // The remove routine deletes the device and with it this extension: keep
  // what is still to be freed, and touch the extension no more.
  IrpQueue** table = ext->Queues;
  ext->Queues = nullptr;
  ext->QueueCount = 0;
  ext->RemoveDevice(ext->DeviceObject);
  // GenericCleanup takes an extension, and the real one may be gone by now, so an empty one
  // carries the table to it.
  WdmGenericExtension cleared{};
  cleared.Queues = table;
  GenericCleanup(&cleared);
  return status;
}

NTSTATUS OnCancelRemove(WdmGenericExtension* ext, IRP* irp) {
  // A cancel can arrive without a query having taken effect here, for example when a driver above
  // refused it. There is nothing to undo then.
  if (ext->PnpState != PnpRemovePending) return PassDown(ext, irp);
  // The lower drivers must be back in service before the queues send them requests again.
  NTSTATUS status = ForwardAndWait(ext, irp);
  if (NT_SUCCESS(status)) {
    ext->PnpState = ext->SavedPnpState;
    if (ext->PnpState == PnpWorking) RestartRequests(ext->Queues, ext->QueueCount, ext->DeviceObject);
  }
  return CompleteKeepingInformation(irp, status);
}

NTSTATUS OnStop(WdmGenericExtension* ext, IRP* irp) {
  // After a query stop the queues are already stalled and idle, and their waiting requests are
  // kept for the next start. A stop without that query has no such pause, so the requests are
  // failed instead.
  if (ext->PnpState != PnpStopPending) AbortAll(ext, STATUS_DELETE_PENDING);
  StopHardware(ext);
  ext->PnpState = PnpStopped;
  return PassDown(ext, irp);
}

// No OkayToStop routine means consent. A device holding a paging, dump or hibernation file
// refuses, since the system could not reach the file during the stop. In any state but working the
// request passes down unchanged.
NTSTATUS OnQueryStop(WdmGenericExtension* ext, IRP* irp) {
  if (ext->PnpState == PnpWorking) {
    if ((ext->OkayToStop && !ext->OkayToStop(ext->DeviceObject)) || SpecialFilesInUse(ext))
      return CompleteKeepingInformation(irp, STATUS_UNSUCCESSFUL);
    StallAndWaitIdle(ext);
    ext->PnpState = PnpStopPending;
  }
  return PassDown(ext, irp);
}

NTSTATUS OnCancelStop(WdmGenericExtension* ext, IRP* irp) {
  if (ext->PnpState != PnpStopPending) return PassDown(ext, irp);
  NTSTATUS status = ForwardAndWait(ext, irp);
  if (NT_SUCCESS(status)) {
    // The state turns to working before the queues restart, so restarted requests do not meet a
    // pending stop.
    ext->PnpState = PnpWorking;
    RestartRequests(ext->Queues, ext->QueueCount, ext->DeviceObject);
  }
  return CompleteKeepingInformation(irp, status);
}

NTSTATUS OnQueryCapabilities(WdmGenericExtension* ext, IRP* irp) {
  DEVICE_CAPABILITIES* caps = IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceCapabilities.Capabilities;
  if (!caps || caps->Version == 0) return PassDown(ext, irp);
  // The lower drivers fill in the record first; a flag set before that could be overwritten. The
  // copy kept in the extension includes the added flag.
  NTSTATUS status = ForwardAndWait(ext, irp);
  if (NT_SUCCESS(status)) {
    if (ext->Flags & GENERIC_SURPRISE_OK) caps->Flags |= DEVCAP_SURPRISE_REMOVAL_OK;
    ext->Capabilities = *caps;
  }
  return CompleteKeepingInformation(irp, status);
}

NTSTATUS OnQueryDeviceState(WdmGenericExtension* ext, IRP* irp) {
  ULONG changed = ext->ChangedStateBits;
  if (changed) {
    irp->IoStatus.Status = STATUS_SUCCESS;
    // Replaces just the changed bits and keeps what others reported. With Information 0x5, changed
    // bits 0x4 and state bits 0, the result is 0x1.
    irp->IoStatus.Information = (irp->IoStatus.Information & ~ULONG_PTR(changed)) | (ext->DeviceStateBits & changed);
    // The bits are reported once. With no change pending, the status is left untouched, as a
    // driver that adds nothing should do.
    ext->ChangedStateBits = 0;
  }
  return PassDown(ext, irp);
}

// Usage notifications: the count of the special file changes before the
// request goes down and is undone when the lower drivers refuse it.
struct UsageTarget {
  volatile LONG* count;
  bool paging;
};

// Compares use before and after a count change, so it acts on the first special file and the last
// one. A paging count going from 1 to 2 changes nothing; from 0 to 1, with the other counts at 0,
// it suspends idle detection and makes the device non-disableable.
void NoteSpecialFileUse(WdmGenericExtension* ext, bool wasInUse) {
  bool inUse = SpecialFilesInUse(ext);
  if (inUse == wasInUse) return;
  if (inUse) {
    GenericSuspendIdleDetection(ext);
    ext->DeviceStateBits |= PNP_DEVICE_NOT_DISABLEABLE;
  } else {
    GenericResumeIdleDetection(ext);
    ext->DeviceStateBits &= ~PNP_DEVICE_NOT_DISABLEABLE;
  }
  ext->ChangedStateBits |= PNP_DEVICE_NOT_DISABLEABLE;
  // Makes the system ask for the device state again; OnQueryDeviceState then delivers the changed
  // bit.
  IoInvalidateDeviceState(ext->PhysicalDevice);
}

NTSTATUS UsageDone(DEVICE_OBJECT*, IRP* irp, void* context) {
  auto* ext = static_cast<WdmGenericExtension*>(context);
  // This routine lets the completion go on, so it must pass the pending mark up itself.
  if (irp->PendingReturned) IoMarkIrpPending(irp);
  IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
  bool inPath = stack->Parameters.UsageNotification.InPath != 0;
  DEVICE_USAGE_NOTIFICATION_TYPE type = stack->Parameters.UsageNotification.Type;
  volatile LONG* count = type == DeviceUsageTypePaging        ? &ext->PagingCount
                         : type == DeviceUsageTypeHibernation ? &ext->HibernationCount
                                                              : &ext->DumpCount;
  // The lower drivers refused, so the count moves back the opposite way, and the idle and state
  // settings follow it if that changes whether any file is in use.
  if (!NT_SUCCESS(irp->IoStatus.Status)) {
    bool wasInUse = SpecialFilesInUse(ext);
    if (inPath) InterlockedDecrement(count);
    else InterlockedIncrement(count);
    NoteSpecialFileUse(ext, wasInUse);
  }
  // Runs after a possible undo, so the flag follows the final count. The event is set on failure
  // too, since OnUsageNotification waits for it before the next paging change.
  if (type == DeviceUsageTypePaging) {
    // A device that holds a paging file must not be power-pageable.
    if (ext->PagingCount > 0) ext->DeviceObject->Flags &= ~DO_POWER_PAGABLE;
    else ext->DeviceObject->Flags |= DO_POWER_PAGABLE;
    KeSetEvent(&ext->PagingEvent, IO_NO_INCREMENT, FALSE);
  }
  return STATUS_SUCCESS;
}

NTSTATUS OnUsageNotification(WdmGenericExtension* ext, IRP* irp) {
  IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
  DEVICE_USAGE_NOTIFICATION_TYPE type = stack->Parameters.UsageNotification.Type;
  bool inPath = stack->Parameters.UsageNotification.InPath != 0;
  volatile LONG* count;
  switch (type) {
    case DeviceUsageTypePaging:
      if (!(ext->Flags & GENERIC_USAGE_PAGING)) return CompleteKeepingInformation(irp, STATUS_UNSUCCESSFUL);
      if (inPath && ext->PnpState != PnpWorking) return CompleteKeepingInformation(irp, STATUS_DEVICE_NOT_READY);
      count = &ext->PagingCount;
      // The refusals stand before this wait because UsageDone is what sets the event again; a
      // return after the wait would skip that.
      KeWaitForSingleObject(&ext->PagingEvent, Executive, KernelMode, FALSE, nullptr);
      break;
    case DeviceUsageTypeDumpFile:
      if (!(ext->Flags & GENERIC_USAGE_DUMP)) return CompleteKeepingInformation(irp, STATUS_UNSUCCESSFUL);
      count = &ext->DumpCount;
      break;
    case DeviceUsageTypeHibernation:
      if (!(ext->Flags & GENERIC_USAGE_HIBERNATION)) return CompleteKeepingInformation(irp, STATUS_UNSUCCESSFUL);
      count = &ext->HibernationCount;
      break;
    default:
      return CompleteKeepingInformation(irp, STATUS_UNSUCCESSFUL);
  }
  bool wasInUse = SpecialFilesInUse(ext);
  if (inPath) InterlockedIncrement(count);
  else InterlockedDecrement(count);
  NoteSpecialFileUse(ext, wasInUse);
  IoCopyCurrentIrpStackLocationToNext(irp);
  // Called on success, error and cancel alike, so a refused request always gets its count undone.
  IoSetCompletionRoutine(irp, UsageDone, ext, TRUE, TRUE, TRUE);
  return IoCallDriver(ext->LowerDevice, irp);
}

// The hardware is already gone, so requests are failed rather than held. The interfaces are
// disabled here but stay registered; OnRemove takes them off the list later.
NTSTATUS OnSurpriseRemoval(WdmGenericExtension* ext, IRP* irp) {
  AbortAll(ext, STATUS_DELETE_PENDING);
  ext->PnpState = PnpSurpriseRemoved;
  GenericEnableInterfaces(ext, FALSE);
  StopHardware(ext);
  return PassDown(ext, irp);
}

}  // namespace

// Gives up this driver's stack location, so no completion routine can be set. The IRP may already
// be completed and freed on return and must not be touched again.
NTSTATUS PassDown(WdmGenericExtension* ext, IRP* irp) {
  IoSkipCurrentIrpStackLocation(irp);
  return IoCallDriver(ext->LowerDevice, irp);
}

// Hands the IRP back uncompleted, so the caller must complete it. The event is on this stack,
// which is why a pending request is waited for without a timeout.
NTSTATUS ForwardAndWait(WdmGenericExtension* ext, IRP* irp) {
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  IoCopyCurrentIrpStackLocationToNext(irp);
  IoSetCompletionRoutine(irp, SignalForwarded, &event, TRUE, TRUE, TRUE);
  NTSTATUS status = IoCallDriver(ext->LowerDevice, irp);
  if (status == STATUS_PENDING) KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr);
  // Read from the IRP, since the call may have returned just the pending code.
  return irp->IoStatus.Status;
}

NTSTATUS GenericDispatchPnp(WdmGenericExtension* ext, IRP* irp) {
  // Held in a local because the release at the end should not need the extension again.
  RemoveLock* lock = ext->Lock;
  NTSTATUS status = RemoveLockAcquire(lock);
  if (!NT_SUCCESS(status)) return CompleteRequest(irp, status);
  UCHAR minor = IoGetCurrentIrpStackLocation(irp)->MinorFunction;
  // Minor codes 0 to 6, start to cancel stop, and surprise removal go down with success preset, as
  // WDM asks of drivers that handle them. Other requests keep the status they came with, so an
  // unhandled one is not mistaken for a handled one.
  if (minor <= IRP_MN_CANCEL_STOP_DEVICE || minor == IRP_MN_SURPRISE_REMOVAL) irp->IoStatus.Status = STATUS_SUCCESS;
  switch (minor) {
    case IRP_MN_START_DEVICE: status = OnStart(ext, irp); break;
    case IRP_MN_QUERY_REMOVE_DEVICE: status = OnQueryRemove(ext, irp); break;
    case IRP_MN_REMOVE_DEVICE: return OnRemove(ext, irp);  // the lock is gone with the device
    case IRP_MN_CANCEL_REMOVE_DEVICE: status = OnCancelRemove(ext, irp); break;
    case IRP_MN_STOP_DEVICE: status = OnStop(ext, irp); break;
    case IRP_MN_QUERY_STOP_DEVICE: status = OnQueryStop(ext, irp); break;
    case IRP_MN_CANCEL_STOP_DEVICE: status = OnCancelStop(ext, irp); break;
    case IRP_MN_QUERY_DEVICE_RELATIONS:
      // A driver's own handler takes over the IRP completely, including passing it down or
      // completing it.
      status = ext->QueryRelations ? ext->QueryRelations(ext->DeviceObject, irp) : PassDown(ext, irp);
      break;
    case IRP_MN_QUERY_CAPABILITIES: status = OnQueryCapabilities(ext, irp); break;
    case IRP_MN_QUERY_PNP_DEVICE_STATE: status = OnQueryDeviceState(ext, irp); break;
    case IRP_MN_DEVICE_USAGE_NOTIFICATION: status = OnUsageNotification(ext, irp); break;
    case IRP_MN_SURPRISE_REMOVAL: status = OnSurpriseRemoval(ext, irp); break;
    default: status = PassDown(ext, irp); break;
  }
  RemoveLockRelease(lock);
  return status;
}
