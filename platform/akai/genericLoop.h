#pragma once
#include <cstdint>

// One loop of a sample, positions in frames.
struct genericLoop {
    int32_t start = 0;
    int32_t end = 0;
    uint32_t fineLen = 0;  // 4294967295 is one whole frame before start
    int32_t times = 0;  // 0 loops until release

    void Init() { *this = genericLoop{}; }
};
