/*
 * Gets word buffers from malloc, answering null when the byte count would overflow size_t or the
 * heap is exhausted.
 */
#include "plugin/core/values/WordMemory.h"

#include "plugin/core/objects/CoreError.h"

#include <cstdlib>

uint32_t* AllocWords(size_t n) {
  if (n > SIZE_MAX / sizeof(uint32_t)) return nullptr;
  return static_cast<uint32_t*>(std::malloc(n ? n * sizeof(uint32_t) : sizeof(uint32_t)));
}

void FreeWords(uint32_t* words) { std::free(words); }

void ReportOutOfMemory() { ReportCoreError(kErrorOutOfMemory); }
