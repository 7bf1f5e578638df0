#pragma once
// Halting the system on an internal inconsistency: the stand-in prints the
// code and its parameters and ends the process, as the halt would end the
// system.
#include "platform/wdm/kernel/Types.h"

[[noreturn]] void KeBugCheckEx(ULONG code, ULONG_PTR p1, ULONG_PTR p2, ULONG_PTR p3, ULONG_PTR p4);
