/*
 * Keeps a simulated interrupt time that moves only when AdvanceClock or a delay changes it. Both
 * update it under the kernel lock, leave that scope and then call TellListeners, so listeners find
 * the new time in place. The listener table is guarded by the same lock.
 */
#include "platform/wdm/kernel/Clock.h"

#include <map>
#include <vector>

#include "platform/wdm/kernel/KernelControl.h"
#include "platform/wdm/kernel/KernelState.h"
#include "platform/wdm/kernel/Sync.h"

namespace {
// A delay that is already over still gives the processor away for one tick.
constexpr ULONGLONG kSchedulerTick = 10000;

// The table is built on first use, so registration does not depend on the order of static
// initialisation. Callers hold the kernel lock.
std::map<const void*, std::function<void()>>& Listeners() {
  static std::map<const void*, std::function<void()>> listeners;
  return listeners;
}

void TellListeners() {
  // The calls are made from a copy, outside this lock scope, so a listener can add or remove
  // entries without upsetting the loop over the map.
  std::vector<std::function<void()>> listeners;
  {
    std::lock_guard<std::recursive_mutex> guard(wdm::detail::State().lock);
    for (auto& [owner, listener] : Listeners()) listeners.push_back(listener);
  }
  for (auto& listener : listeners) listener();
}
}  // namespace

void wdm::AddClockListener(const void* owner, std::function<void()> listener) {
  std::lock_guard<std::recursive_mutex> guard(detail::State().lock);
  // There is one listener per owner: adding again replaces the earlier one.
  Listeners()[owner] = std::move(listener);
}

void wdm::RemoveClockListener(const void* owner) {
  std::lock_guard<std::recursive_mutex> guard(detail::State().lock);
  Listeners().erase(owner);
}

ULONGLONG KeQueryInterruptTime() {
  std::lock_guard<std::recursive_mutex> guard(wdm::detail::State().lock);
  return wdm::detail::State().interruptTime;
}

void wdm::AdvanceClock(ULONGLONG ticks) {
  {
    std::lock_guard<std::recursive_mutex> guard(detail::State().lock);
    detail::State().interruptTime += ticks;
  }
  TellListeners();
}

NTSTATUS KeDelayExecutionThread(KPROCESSOR_MODE, BOOLEAN, LARGE_INTEGER* interval) {
  if (KeGetCurrentIrql() > APC_LEVEL) wdm::ReportViolation("KeDelayExecutionThread above APC level");
  {
    std::lock_guard<std::recursive_mutex> guard(wdm::detail::State().lock);
    ULONGLONG& now = wdm::detail::State().interruptTime;
    // From time 1000, -50000 leads to 51000 and an absolute 60000 to 60000. A null interval counts
    // as 0, which is never later than now, and adds one tick.
    LONGLONG value = interval ? interval->QuadPart : 0;
    if (value < 0)
      now += static_cast<ULONGLONG>(-value);
    else if (static_cast<ULONGLONG>(value) > now)
      now = static_cast<ULONGLONG>(value);
    else
      now += kSchedulerTick;
  }
  // Even a delay that was already over has moved the time by a tick, so the listeners are told in
  // each case.
  TellListeners();
  return STATUS_SUCCESS;
}
