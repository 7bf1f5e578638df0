/*
 * Reports a fatal code with its four parameters on one stderr line, then aborts the process.
 */
#include "platform/wdm/kernel/BugCheck.h"

#include <cstdio>
#include <cstdlib>

void KeBugCheckEx(ULONG code, ULONG_PTR p1, ULONG_PTR p2, ULONG_PTR p3, ULONG_PTR p4) {
  std::fprintf(stderr, "bug check 0x%08X (0x%llX, 0x%llX, 0x%llX, 0x%llX)\n", static_cast<unsigned>(code),
               static_cast<unsigned long long>(p1), static_cast<unsigned long long>(p2),
               static_cast<unsigned long long>(p3), static_cast<unsigned long long>(p4));
  // abort need not flush streams, so the line is pushed out first.
  std::fflush(stderr);
  std::abort();
}
