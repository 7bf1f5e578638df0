#pragma once
#include <cstdint>

// One sustain loop of an audio image, in frames (end inclusive).
struct RiffLoop {
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t playCount = 0;  // 0 plays for ever
    int mode = 0;            // 0 forward, 1 backward, 2 alternating
};
