#pragma once
// The multimedia timer's millisecond count. Nothing here runs by itself: the
// count stays where it was put until a test or the script host sets or
// advances it, so that everything that reads time is repeatable.
#include <cstdint>

// Milliseconds since the timer's start, wrapping at 2^32.
uint32_t timeGetTime();

// Test and host controls of the stand-in.
namespace MultimediaTimer {
// Puts the count at ms.
void Set(uint32_t ms);
// Moves the count on by ms (modulo 2^32); answers the new count.
uint32_t Advance(uint32_t ms);
}  // namespace MultimediaTimer
