#pragma once
// Test support: the bytes the C heap holds in use, from glibc's figures, so
// that a test can bound what a reader keeps in proportion to its input.
#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define KIVO_HEAP_FIGURES_REAL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIVO_HEAP_FIGURES_REAL 0
#endif
#endif
#ifndef KIVO_HEAP_FIGURES_REAL
#define KIVO_HEAP_FIGURES_REAL 1
#endif

// The sanitizer's allocator is not glibc's: there the figures say nothing and
// the tests look for memory errors only.
constexpr bool kHeapFiguresAreReal = KIVO_HEAP_FIGURES_REAL != 0;

inline size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

constexpr size_t kMiB = 1024 * 1024;
