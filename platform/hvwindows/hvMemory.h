#pragma once
#include <cstdint>

// Memory figures of the machine and the process, in bytes, capped at
// 0x7FFFFFFF so that they fit a script's integer.

// The machine's total physical memory as the kernel reports it.
int32_t hvGetTotalPhysicalMemory();
// The memory the process holds locked in physical memory.
int32_t hvGetLockedMemory();

// The kernel's "VmLck:" line of a process status text, in bytes (capped);
// 0 when the text has no such line. Exposed for tests.
int32_t hvLockedMemoryFromStatus(const char* statusText);
