/*
 * Keeps a simulated interrupt time in the shared kernel state, under its lock. The time moves only
 * when AdvanceClock or a delay adds to it, so a delay returns at once.
 */
#include "platform/wdm/Clock.h"

#include "platform/wdm/KernelControl.h"
#include "platform/wdm/KernelState.h"
#include "platform/wdm/Sync.h"

namespace {
// A delay that is already over still gives the processor away for one tick.
constexpr ULONGLONG kSchedulerTick = 10000;
}

ULONGLONG KeQueryInterruptTime() {
  std::lock_guard<std::recursive_mutex> guard(wdm::detail::State().lock);
  return wdm::detail::State().interruptTime;
}

void wdm::AdvanceClock(ULONGLONG ticks) {
  std::lock_guard<std::recursive_mutex> guard(detail::State().lock);
  detail::State().interruptTime += ticks;
}

NTSTATUS KeDelayExecutionThread(KPROCESSOR_MODE, BOOLEAN, LARGE_INTEGER* interval) {
  if (KeGetCurrentIrql() > APC_LEVEL) wdm::ReportViolation("KeDelayExecutionThread above APC level");
  std::lock_guard<std::recursive_mutex> guard(wdm::detail::State().lock);
  ULONGLONG& now = wdm::detail::State().interruptTime;
  LONGLONG value = interval ? interval->QuadPart : 0;
  // From time 1000, -50000 leads to 51000 and an absolute 60000 to 60000. A null interval counts
  // as 0 and adds one tick.
  if (value < 0)
    now += static_cast<ULONGLONG>(-value);
  else if (static_cast<ULONGLONG>(value) > now)
    now = static_cast<ULONGLONG>(value);
  else
    now += kSchedulerTick;
  return STATUS_SUCCESS;
}
