/*
 * Runs a device's requests one at a time. StartPacket hands a request to StartIo or parks it, and
 * StartNextPacket, called as the current one finishes, starts the next. StallCount holds requests
 * back, while AbortStatus makes new ones fail. A waiting request belongs to whoever removes its
 * cancel routine: a non-null answer from IoSetCancelRoutine gives the right to complete it, a null
 * one means that its canceller will. StartIo, completion and idle callbacks run with the queue
 * lock released, so they may call back into the queue.
 */
#include "driver/generic/IrpQueue.h"

#include "driver/generic/PoolTag.h"
#include "driver/generic/Requests.h"
#include "platform/wdm/kernel/Pool.h"

namespace {

IRP* RequestOf(LIST_ENTRY* entry) { return CONTAINING_RECORD(entry, IRP, Tail.Overlay.ListEntry); }

// With the queue lock held (at dispatch level): makes the first waiting
// request that is not being cancelled current, releases the lock and starts
// it, then returns to oldIrql. Answers false, with the lock still held, when
// there is none.
bool StartFirstWaiting(IrpQueue* queue, DEVICE_OBJECT* device, KIRQL oldIrql) {
  while (!IsListEmpty(&queue->Waiting)) {
    LIST_ENTRY* entry = RemoveHeadList(&queue->Waiting);
    IRP* irp = RequestOf(entry);
    if (!IoSetCancelRoutine(irp, nullptr)) {
      // Its canceller owns it now and will unlink it: leave the entry harmless.
      InitializeListHead(entry);
      continue;
    }
    // Set before the lock is released, so a StartPacket on another processor queues its request
    // instead of starting a second one.
    queue->CurrentIrp = irp;
    // Only the lock is given up; the level stays at DISPATCH_LEVEL for StartIo.
    KeReleaseSpinLockFromDpcLevel(&queue->Lock);
    queue->StartIo(device, irp);
    KeLowerIrql(oldIrql);
    return true;
  }
  return false;
}

// Shared by the queues that were busy when StallAllRequestsWhenIdle ran; the last of them to
// finish frees it.
struct IdleCounter {
  QueueIdleCallback* callback;
  void* context;
  volatile LONG busy;
};

void CountIdleQueue(void* context) {
  auto* counter = static_cast<IdleCounter*>(context);
  if (InterlockedDecrement(&counter->busy) != 0) return;
  // Copied out first, because the counter is freed before the callback runs.
  QueueIdleCallback* callback = counter->callback;
  void* callbackContext = counter->context;
  ExFreePoolWithTag(counter, kWdmPoolTag);
  callback(callbackContext);
}

}  // namespace

void InitializeQueue(IrpQueue* queue, QueueStartRoutine* startIo) {
  InitializeListHead(&queue->Waiting);
  KeInitializeSpinLock(&queue->Lock);
  queue->StartIo = startIo;
  queue->StallCount = 1;
  queue->CurrentIrp = nullptr;
  KeInitializeEvent(&queue->CurrentFinished, NotificationEvent, FALSE);
  queue->IdleCallback = nullptr;
  queue->IdleContext = nullptr;
  queue->AbortStatus = STATUS_SUCCESS;
}

// The request may be completed before this returns, so the caller must mark it pending beforehand
// and not touch it afterwards.
void StartPacket(IrpQueue* queue, DEVICE_OBJECT* device, IRP* irp, PDRIVER_CANCEL cancel) {
  KIRQL old;
  KeAcquireSpinLock(&queue->Lock, &old);
  if (queue->AbortStatus != STATUS_SUCCESS) {
    NTSTATUS status = queue->AbortStatus;
    KeReleaseSpinLock(&queue->Lock, old);
    CompleteRequest(irp, status);
    return;
  }
  if (!queue->CurrentIrp && queue->StallCount == 0) {
    queue->CurrentIrp = irp;
    KeReleaseSpinLockFromDpcLevel(&queue->Lock);
    queue->StartIo(device, irp);
    KeLowerIrql(old);
    return;
  }
  // The routine is set before Cancel is tested, so a cancellation on either side of this line is
  // noticed. If the second exchange answers null, the cancel routine is already running and waits
  // for the queue lock; the request is then queued all the same, so that the routine has an entry
  // to unlink.
  IoSetCancelRoutine(irp, cancel);
  if (irp->Cancel && IoSetCancelRoutine(irp, nullptr)) {
    KeReleaseSpinLock(&queue->Lock, old);
    CompleteRequest(irp, STATUS_CANCELLED);
    return;
  }
  InsertTailList(&queue->Waiting, &irp->Tail.Overlay.ListEntry);
  KeReleaseSpinLock(&queue->Lock, old);
}

BOOLEAN StartNextPacket(IrpQueue* queue, DEVICE_OBJECT* device) {
  KIRQL old;
  KeAcquireSpinLock(&queue->Lock, &old);
  bool hadCurrent = queue->CurrentIrp != nullptr;
  queue->CurrentIrp = nullptr;
  // Wakes WaitForCurrentRequest.
  if (hadCurrent) KeSetEvent(&queue->CurrentFinished, IO_NO_INCREMENT, FALSE);
  // Taken and cleared under the lock, so one registration leads to at most one call.
  QueueIdleCallback* callback = queue->IdleCallback;
  void* context = queue->IdleContext;
  queue->IdleCallback = nullptr;
  queue->IdleContext = nullptr;
  if (queue->StallCount == 0 && queue->AbortStatus == STATUS_SUCCESS && StartFirstWaiting(queue, device, old))
    return hadCurrent;
  KeReleaseSpinLock(&queue->Lock, old);
  if (callback) callback(context);
  return hadCurrent;
}

void CancelQueuedRequest(IrpQueue* queue, IRP* irp) {
  IoReleaseCancelSpinLock(irp->CancelIrql);
  KIRQL old;
  KeAcquireSpinLock(&queue->Lock, &old);
  // The entry is either in Waiting or, if StartFirstWaiting skipped it, linked to itself;
  // unlinking works for both.
  RemoveEntryList(&irp->Tail.Overlay.ListEntry);
  KeReleaseSpinLock(&queue->Lock, old);
  CompleteRequest(irp, STATUS_CANCELLED);
}

void AbortRequests(IrpQueue* queue, NTSTATUS status) {
  // Set before the clean-up, so that requests arriving later are refused rather than left waiting.
  // The current request is not touched.
  queue->AbortStatus = status;
  CleanupRequests(queue, nullptr, status);
}

void AllowRequests(IrpQueue* queue) { queue->AbortStatus = STATUS_SUCCESS; }

void StallRequests(IrpQueue* queue) { InterlockedIncrement(&queue->StallCount); }

void RestartRequests(IrpQueue* queue, DEVICE_OBJECT* device) {
  KIRQL old;
  KeAcquireSpinLock(&queue->Lock, &old);
  // Never below 0: a stop that came without a query aborts without stalling,
  // and the start after it must leave the queue running (at -1 it would hold
  // every request for ever, and the next stall would not hold it).
  LONG count = queue->StallCount;
  while (count > 0) {
    // StallRequests does not take the lock, so the count can change meanwhile. If it goes from 1
    // to 2, the exchange answers 2 and the loop tries again with 2 to 1, leaving the queue
    // stalled.
    LONG seen = InterlockedCompareExchange(&queue->StallCount, count - 1, count);
    if (seen == count) break;
    count = seen;
  }
  if (count > 0) --count;
  // A request still current keeps the queue busy; the driver's next
  // StartNextPacket starts the waiting ones.
  if (count == 0 && queue->AbortStatus == STATUS_SUCCESS && !queue->CurrentIrp &&
      StartFirstWaiting(queue, device, old))
    return;
  KeReleaseSpinLock(&queue->Lock, old);
}

void WaitForCurrentRequest(IrpQueue* queue) {
  // Cleared before CurrentIrp is read: clearing it afterwards could wipe out the signal of a
  // request that finished in between, and the wait would not end.
  KeClearEvent(&queue->CurrentFinished);
  KIRQL old;
  KeAcquireSpinLock(&queue->Lock, &old);
  IRP* current = queue->CurrentIrp;
  KeReleaseSpinLock(&queue->Lock, old);
  if (current) KeWaitForSingleObject(&queue->CurrentFinished, Executive, KernelMode, FALSE, nullptr);
}

// Requests are moved to a local list under the lock and completed after it is released, since
// completion can run code that uses this queue. Those already being cancelled stay in Waiting for
// their cancel routine to unlink.
void CleanupRequests(IrpQueue* queue, FILE_OBJECT* file, NTSTATUS status) {
  LIST_ENTRY taken;
  InitializeListHead(&taken);
  KIRQL old;
  KeAcquireSpinLock(&queue->Lock, &old);
  for (LIST_ENTRY* entry = queue->Waiting.Flink; entry != &queue->Waiting;) {
    // Read before the entry is moved to the other list, which overwrites its links.
    LIST_ENTRY* next = entry->Flink;
    IRP* irp = RequestOf(entry);
    if ((!file || IoGetCurrentIrpStackLocation(irp)->FileObject == file) && IoSetCancelRoutine(irp, nullptr)) {
      RemoveEntryList(entry);
      InsertTailList(&taken, entry);
    }
    entry = next;
  }
  KeReleaseSpinLock(&queue->Lock, old);
  while (!IsListEmpty(&taken)) CompleteRequest(RequestOf(RemoveHeadList(&taken)), status);
}

void AbortRequests(IrpQueue** queues, ULONG count, NTSTATUS status) {
  for (ULONG i = 0; i < count; ++i) AbortRequests(queues[i], status);
}
void AllowRequests(IrpQueue** queues, ULONG count) {
  for (ULONG i = 0; i < count; ++i) AllowRequests(queues[i]);
}
void StallRequests(IrpQueue** queues, ULONG count) {
  for (ULONG i = 0; i < count; ++i) StallRequests(queues[i]);
}
void RestartRequests(IrpQueue** queues, ULONG count, DEVICE_OBJECT* device) {
  for (ULONG i = 0; i < count; ++i) RestartRequests(queues[i], device);
}
void WaitForCurrentRequest(IrpQueue** queues, ULONG count) {
  for (ULONG i = 0; i < count; ++i) WaitForCurrentRequest(queues[i]);
}
void CleanupRequests(IrpQueue** queues, ULONG count, FILE_OBJECT* file, NTSTATUS status) {
  for (ULONG i = 0; i < count; ++i) CleanupRequests(queues[i], file, status);
}

NTSTATUS StallAllRequestsWhenIdle(IrpQueue** queues, ULONG count, QueueIdleCallback* callback, void* context) {
  KIRQL old = KeRaiseIrqlToDpcLevel();
  // Holding all the locks together keeps any current request from changing while the busy queues
  // are counted.
  for (ULONG i = 0; i < count; ++i) KeAcquireSpinLockAtDpcLevel(&queues[i]->Lock);
  NTSTATUS status = STATUS_SUCCESS;
  ULONG busy = 0;
  IrpQueue* lastBusy = nullptr;
  for (ULONG i = 0; i < count; ++i) {
    if (queues[i]->IdleCallback) {
      // Undoes the stalls made so far: if queue 2 has a callback, only queues 0 and 1 were raised.
      for (ULONG j = 0; j < i; ++j) InterlockedDecrement(&queues[j]->StallCount);
      status = STATUS_INVALID_DEVICE_REQUEST;
      break;
    }
    InterlockedIncrement(&queues[i]->StallCount);
    if (queues[i]->CurrentIrp) {
      ++busy;
      lastBusy = queues[i];
    }
  }
  // One busy queue can carry the caller's callback itself, so no counter is needed.
  if (status == STATUS_SUCCESS && busy == 1) {
    lastBusy->IdleCallback = callback;
    lastBusy->IdleContext = context;
    status = STATUS_PENDING;
  } else if (status == STATUS_SUCCESS && busy > 1) {
    auto* counter = static_cast<IdleCounter*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(IdleCounter), kWdmPoolTag));
    if (!counter) {
      for (ULONG i = 0; i < count; ++i) InterlockedDecrement(&queues[i]->StallCount);
      status = STATUS_INSUFFICIENT_RESOURCES;
    } else {
      counter->callback = callback;
      counter->context = context;
      counter->busy = static_cast<LONG>(busy);
      for (ULONG i = 0; i < count; ++i) {
        // Only the queues counted in busy may report, or the counter would reach 0 at the wrong
        // time.
        if (!queues[i]->CurrentIrp) continue;
        queues[i]->IdleCallback = CountIdleQueue;
        queues[i]->IdleContext = counter;
      }
      status = STATUS_PENDING;
    }
  }
  for (ULONG i = count; i-- > 0;) KeReleaseSpinLockFromDpcLevel(&queues[i]->Lock);
  KeLowerIrql(old);
  return status;
}
