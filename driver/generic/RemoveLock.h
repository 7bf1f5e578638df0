#pragma once
// Remove lock: counts every request inside the driver; removal waits until
// all have left. The count starts at 1, the hold of the device itself.
#include "platform/wdm/kernel/Objects.h"

struct RemoveLock {
  volatile LONG Count;
  BOOLEAN Removing;
  KEVENT Event;  // signalled when the count reaches 0
};

void RemoveLockInitialize(RemoveLock* lock);
// STATUS_DELETE_PENDING once removal has begun.
NTSTATUS RemoveLockAcquire(RemoveLock* lock);
void RemoveLockRelease(RemoveLock* lock);
// Marks removal, gives back the caller's hold and the initial one, and waits
// until every request has released its hold.
void RemoveLockReleaseAndWait(RemoveLock* lock);
