/*
 * Queues driver work items in the shared kernel state and runs them when RunWorkItems is called,
 * on the caller's thread. Each item goes from allocation through any number of queue and run
 * rounds to IoFreeWorkItem, and its queued flag reveals a second queuing or a free while it still
 * waits.
 */
#include "platform/wdm/kernel/WorkItem.h"

#include "platform/wdm/kernel/IoManager.h"
#include "platform/wdm/kernel/KernelControl.h"
#include "platform/wdm/kernel/KernelState.h"

struct IO_WORKITEM {
  DEVICE_OBJECT* device;
  bool queued;
};

IO_WORKITEM* IoAllocateWorkItem(DEVICE_OBJECT* device) {
  if (wdm::detail::ShouldFail("IoAllocateWorkItem")) return nullptr;
  auto* item = new IO_WORKITEM{device, false};
  // Keeps the device alive as long as the item exists; IoFreeWorkItem gives the reference back.
  ObReferenceObject(device);
  wdm::detail::TrackObject(item, "work item");
  return item;
}

void IoQueueWorkItem(IO_WORKITEM* item, IO_WORKITEM_ROUTINE* routine, WORK_QUEUE_TYPE, void* context) {
  if (KeGetCurrentIrql() > DISPATCH_LEVEL) wdm::ReportViolation("IoQueueWorkItem above dispatch level");
  if (item->queued) wdm::ReportViolation("work item queued twice");
  item->queued = true;
  std::lock_guard<std::recursive_mutex> guard(wdm::detail::State().lock);
  wdm::detail::State().workItems.push_back([item, routine, context] {
    // Cleared before the routine runs, and the item is not touched after it, so the routine may
    // queue the item again or free it.
    item->queued = false;
    routine(item->device, context);
  });
}

void IoFreeWorkItem(IO_WORKITEM* item) {
  if (item->queued) wdm::ReportViolation("work item freed while queued");
  if (!wdm::detail::UntrackObject(item)) {
    wdm::ReportViolation("IoFreeWorkItem of an item that does not exist");
    return;
  }
  ObDereferenceObject(item->device);
  delete item;
}

size_t wdm::RunWorkItems() {
  size_t ran = 0;
  for (;;) {
    std::function<void()> work;
    {
      // Held only to take one entry out; the work runs unlocked, and items it queues are run by
      // this same loop.
      std::lock_guard<std::recursive_mutex> guard(detail::State().lock);
      if (detail::State().workItems.empty()) break;
      work = std::move(detail::State().workItems.front());
      detail::State().workItems.pop_front();
    }
    if (KeGetCurrentIrql() != PASSIVE_LEVEL) ReportViolation("work items pumped above passive level");
    work();
    ++ran;
  }
  return ran;
}
