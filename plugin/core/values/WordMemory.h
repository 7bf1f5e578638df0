#pragma once
// The one source of word buffers in the core: every payload and string buffer
// comes from AllocWords and goes back through FreeWords.

#include <cstddef>
#include <cstdint>

// An uninitialised buffer of n 32-bit words, or null when memory runs out
// (n of 0 gives a valid, empty buffer).
uint32_t* AllocWords(size_t n);
void FreeWords(uint32_t* words);

// Reports a failed allocation (core error 2, "Out of memory").
void ReportOutOfMemory();
