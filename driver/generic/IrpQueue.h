#pragma once
// A request queue: at most one request is current (with the driver and its
// hardware) at a time; later ones wait in a cancel-safe list. A queue starts
// stalled (count 1) and runs once its device starts.
#include "platform/wdm/kernel/IoManager.h"

using QueueStartRoutine = void(DEVICE_OBJECT* device, IRP* irp);
using QueueIdleCallback = void(void* context);

struct IrpQueue {
  LIST_ENTRY Waiting;  // linked through each request's Tail.Overlay.ListEntry
  KSPIN_LOCK Lock;
  QueueStartRoutine* StartIo;
  volatile LONG StallCount;
  IRP* CurrentIrp;
  KEVENT CurrentFinished;
  QueueIdleCallback* IdleCallback;
  void* IdleContext;
  NTSTATUS AbortStatus;  // 0 while requests are accepted
};

void InitializeQueue(IrpQueue* queue, QueueStartRoutine* startIo);
void StartPacket(IrpQueue* queue, DEVICE_OBJECT* device, IRP* irp, PDRIVER_CANCEL cancel);
// Called when the current request is finished; answers whether there was one.
BOOLEAN StartNextPacket(IrpQueue* queue, DEVICE_OBJECT* device);
// The body of a queued request's cancel routine (entered with the cancel lock held).
void CancelQueuedRequest(IrpQueue* queue, IRP* irp);

void AbortRequests(IrpQueue* queue, NTSTATUS status);
void AllowRequests(IrpQueue* queue);
void StallRequests(IrpQueue* queue);
void RestartRequests(IrpQueue* queue, DEVICE_OBJECT* device);
void WaitForCurrentRequest(IrpQueue* queue);
// Completes the waiting requests (of one file object only, when given).
void CleanupRequests(IrpQueue* queue, FILE_OBJECT* file, NTSTATUS status);

void AbortRequests(IrpQueue** queues, ULONG count, NTSTATUS status);
void AllowRequests(IrpQueue** queues, ULONG count);
void StallRequests(IrpQueue** queues, ULONG count);
void RestartRequests(IrpQueue** queues, ULONG count, DEVICE_OBJECT* device);
void WaitForCurrentRequest(IrpQueue** queues, ULONG count);
void CleanupRequests(IrpQueue** queues, ULONG count, FILE_OBJECT* file, NTSTATUS status);

// Stalls all the queues and reports when they are idle: 0 when all are idle
// now; STATUS_PENDING when the callback will run once the last busy queue
// finishes its current request; STATUS_INVALID_DEVICE_REQUEST when one queue
// has a callback already (nothing changed); STATUS_INSUFFICIENT_RESOURCES.
NTSTATUS StallAllRequestsWhenIdle(IrpQueue** queues, ULONG count, QueueIdleCallback* callback, void* context);
