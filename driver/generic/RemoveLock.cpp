/*
 * Counts holds with interlocked operations; the release that reaches 0 sets the event on which
 * removal waits.
 */
#include "driver/generic/RemoveLock.h"

void RemoveLockInitialize(RemoveLock* lock) {
  lock->Count = 1;
  lock->Removing = FALSE;
  KeInitializeEvent(&lock->Event, NotificationEvent, FALSE);
}

NTSTATUS RemoveLockAcquire(RemoveLock* lock) {
  // Counted before Removing is tested, so a removal starting in between either is noticed here or
  // waits for this hold.
  InterlockedIncrement(&lock->Count);
  if (lock->Removing) {
    if (InterlockedDecrement(&lock->Count) == 0) KeSetEvent(&lock->Event, IO_NO_INCREMENT, FALSE);
    return STATUS_DELETE_PENDING;
  }
  return STATUS_SUCCESS;
}

void RemoveLockRelease(RemoveLock* lock) {
  if (InterlockedDecrement(&lock->Count) == 0) KeSetEvent(&lock->Event, IO_NO_INCREMENT, FALSE);
}

void RemoveLockReleaseAndWait(RemoveLock* lock) {
  lock->Removing = TRUE;
  RemoveLockRelease(lock);
  RemoveLockRelease(lock);
  KeWaitForSingleObject(&lock->Event, Executive, KernelMode, FALSE, nullptr);
}
