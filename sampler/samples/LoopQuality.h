#pragma once
#include <cstdint>

class genericSample;

// How smoothly loop i of sample joins its end to its start: 0 for a seamless
// join, larger for a worse one, 1.0 for an invalid loop (i not in use, an
// exact start at or before frame 0, an end at or past the last frame + 1, or
// an end not after the start). It weighs the step between the values at the
// two points and the differences between the slope into the end and the
// slopes of the first 20 frames after the start.
double LoopQuality(const genericSample& sample, int loop);

// The figure on the scripts' scale, trunc((1 - q) x 2147483647), saturated
// to the 32-bit range.
int32_t LoopQualityFigure(double q);

// Tries every loop start (forStart) or loop end in [lo, hi) of the range a..b
// as the Part's search bounds it, keeping the one whose quality is strictly
// lowest and below 1 - threshold / 2147483647; the loop point ends at the
// chosen position (its old one when none wins), which is answered.
int32_t SearchLoopPoint(genericSample& sample, int loop, bool forStart, int32_t a, int32_t b, int32_t threshold);
