#pragma once
// Interrupt time on a simulated clock (100-ns units) and delays that pass it.
#include "platform/wdm/NtStatus.h"

ULONGLONG KeQueryInterruptTime();
// interval: negative = relative, positive = absolute interrupt time.
NTSTATUS KeDelayExecutionThread(KPROCESSOR_MODE mode, BOOLEAN alertable, LARGE_INTEGER* interval);

namespace wdm {
void AdvanceClock(ULONGLONG ticks);
}  // namespace wdm
