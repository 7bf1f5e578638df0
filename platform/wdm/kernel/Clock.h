#pragma once
// Interrupt time on a simulated clock (100-ns units) and delays that pass it.
#include "platform/wdm/kernel/NtStatus.h"

ULONGLONG KeQueryInterruptTime();
// interval: negative = relative, positive = absolute interrupt time.
NTSTATUS KeDelayExecutionThread(KPROCESSOR_MODE mode, BOOLEAN alertable, LARGE_INTEGER* interval);

#include <functional>

namespace wdm {
// Moves the interrupt time forward, then tells the clock's listeners.
void AdvanceClock(ULONGLONG ticks);
// A listener runs on the thread that moved the time (an advance or a delay),
// after the move; owners remove theirs before they go.
void AddClockListener(const void* owner, std::function<void()> listener);
void RemoveClockListener(const void* owner);
}  // namespace wdm
