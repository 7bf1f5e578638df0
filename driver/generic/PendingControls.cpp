/*
 * Keeps control requests pending for a device until they are taken back for completion, cancelled
 * singly or cancelled together. One spin lock covers the lists of all devices. Removing the cancel
 * routine under that lock decides who completes a request.
 */
#include "driver/generic/GenericExtension.h"
#include "driver/generic/PendingControlLock.h"
#include "driver/generic/Requests.h"

namespace {

KSPIN_LOCK pendingLock;
BOOLEAN pendingLockReady = FALSE;

void CancelPendingControl(DEVICE_OBJECT*, IRP* irp) {
  IoReleaseCancelSpinLock(irp->CancelIrql);
  KIRQL old;
  KeAcquireSpinLock(&pendingLock, &old);
  RemoveEntryList(&irp->Tail.Overlay.ListEntry);
  KeReleaseSpinLock(&pendingLock, old);
  CompleteRequest(irp, STATUS_CANCELLED);
}

}  // namespace

void InitializePendingControlLock() {
  // A later device must not reset a lock that may be in use.
  if (pendingLockReady) return;
  KeInitializeSpinLock(&pendingLock);
  pendingLockReady = TRUE;
}

KSPIN_LOCK* PendingControlLock() { return &pendingLock; }

NTSTATUS GenericQueuePendingControl(WdmGenericExtension* ext, IRP* irp) {
  if (!(ext->Flags & GENERIC_PENDING_CONTROLS)) return CompleteRequest(irp, STATUS_INVALID_DEVICE_REQUEST);
  KIRQL old;
  KeAcquireSpinLock(&pendingLock, &old);
  if (ext->PendingAbortStatus != STATUS_SUCCESS) {
    NTSTATUS status = ext->PendingAbortStatus;
    KeReleaseSpinLock(&pendingLock, old);
    return CompleteRequest(irp, status);
  }
  // Marked before the request becomes reachable for others. From here on the answer has to be
  // STATUS_PENDING, even if it is cancelled at once.
  IoMarkIrpPending(irp);
  IoSetCancelRoutine(irp, CancelPendingControl);
  if (irp->Cancel && IoSetCancelRoutine(irp, nullptr)) {
    KeReleaseSpinLock(&pendingLock, old);
    CompleteRequest(irp, STATUS_CANCELLED);
    return STATUS_PENDING;
  }
  InsertTailList(&ext->PendingControls, &irp->Tail.Overlay.ListEntry);
  KeReleaseSpinLock(&pendingLock, old);
  return STATUS_PENDING;
}

// On true the caller owns the request and must complete it; on false its canceller does, and the
// caller must leave it alone.
bool GenericTakePendingControl(WdmGenericExtension*, IRP* irp) {
  KIRQL old;
  KeAcquireSpinLock(&pendingLock, &old);
  bool taken = IoSetCancelRoutine(irp, nullptr) != nullptr;
  if (taken) RemoveEntryList(&irp->Tail.Overlay.ListEntry);
  KeReleaseSpinLock(&pendingLock, old);
  return taken;
}

// The given status is for requests that arrive later; those already waiting complete with
// STATUS_CANCELLED.
void GenericCancelPendingControls(WdmGenericExtension* ext, NTSTATUS status) {
  if (!(ext->Flags & GENERIC_PENDING_CONTROLS)) return;
  LIST_ENTRY taken;
  InitializeListHead(&taken);
  KIRQL old;
  KeAcquireSpinLock(&pendingLock, &old);
  ext->PendingAbortStatus = status;
  for (LIST_ENTRY* entry = ext->PendingControls.Flink; entry != &ext->PendingControls;) {
    LIST_ENTRY* next = entry->Flink;
    IRP* irp = CONTAINING_RECORD(entry, IRP, Tail.Overlay.ListEntry);
    if (IoSetCancelRoutine(irp, nullptr)) {
      RemoveEntryList(entry);
      InsertTailList(&taken, entry);
    }
    entry = next;
  }
  KeReleaseSpinLock(&pendingLock, old);
  while (!IsListEmpty(&taken))
    CompleteRequest(CONTAINING_RECORD(RemoveHeadList(&taken), IRP, Tail.Overlay.ListEntry), STATUS_CANCELLED);
}
