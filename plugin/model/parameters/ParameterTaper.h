#pragma once
#include <cstdint>

// The shape of a taper curve: the curve number, the two mirror flags and the
// strength k. Parameters and display value objects each carry one.
struct TaperShape {
  uint32_t curve = 0;  // 0 linear, 1 exp, 2 log, 3 bipolar exp, 4 bipolar log
  bool invertInput = false;
  bool invertOutput = false;
  float intensity = 100.0f;
};

// Maps x (clamped to 0..1) through the curve; with `inverse` not 0 the curve
// runs backwards (exp and log swap, the mirrors apply the other way round).
// The answer always lies in 0..1.
double TaperCurve(const TaperShape& shape, float x, int inverse);
