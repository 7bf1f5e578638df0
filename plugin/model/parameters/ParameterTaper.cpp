/*
 * Maps a 0 to 1 input through a straight, exponential, logarithmic or two-sided curve. The inverse
 * swaps each curve for its counterpart and trades the two inversions, output first and input last,
 * to undo the forward steps in reverse.
 */
#include "plugin/model/parameters/ParameterTaper.h"

#include <cmath>

namespace {

double Clamp01(double v) {
  if (!(v > 0.0)) return 0.0;  // also catches a value that is not a number
  return v > 1.0 ? 1.0 : v;
}

// Curve 1 as (a k^x - a) / (1 - a), with a = 1/k.
double Exponential(double x, double k, double a) {
  // With k = 4 and a = 0.25, x = 0.5 gives (0.5 - 0.25) / 0.75, about 0.333; Logarithmic turns
  // that back into 0.5.
  return (a * std::pow(k, x) - a) / (1.0 - a);
}

double Logarithmic(double x, double k, double a) {
  const double u = (1.0 - a) * x + a;
  if (u <= a) return 0.0;
  return 1.0 + std::log(u) / std::log(k);
}

}  // namespace

double TaperCurve(const TaperShape& shape, float xIn, int inverse) {
  float x = static_cast<float>(Clamp01(xIn));
  uint32_t curve = shape.curve;
  if (inverse == 0) {
    if (shape.invertInput) x = 1.0f - x;
  } else {
    if (shape.invertOutput) x = 1.0f - x;
    if (curve == 1) curve = 2;
    else if (curve == 2) curve = 1;
    else if (curve == 3) curve = 4;
    else if (curve == 4) curve = 3;
  }
  // Both ends map to themselves whatever the curve or intensity.
  if (x == 0.0f || x == 1.0f) curve = 0;

  const double k = shape.intensity;
  const float a = k > 1.0 ? static_cast<float>(1.0 / k) : 0.0f;
  const double xd = x;
  double y = 0.0;
  if (curve == 0) {
    y = xd;
  } else if (curve <= 4 && k > 1.0) {
    // Distance from the centre, scaled to 0 to 1: 0.25 and 0.75 both give 0.5, and the curve is
    // then mirrored around 0.5.
    const double bipolar = std::fabs(2.0 * xd - 1.0);
    switch (curve) {
      case 1: y = Exponential(xd, k, a); break;
      case 2: y = Logarithmic(xd, k, a); break;
      case 3: {
        const double z = Exponential(bipolar, k, a);
        y = xd >= 0.5 ? (1.0 + z) / 2.0 : (1.0 - z) / 2.0;
        break;
      }
      default: {
        const double z = 1.0 + std::log((1.0 - a) * bipolar + a) / std::log(k);
        y = xd >= 0.5 ? (1.0 + z) / 2.0 : (1.0 - z) / 2.0;
        break;
      }
    }
  }
  if (inverse == 0) {
    if (shape.invertOutput) y = 1.0 - y;
  } else {
    if (shape.invertInput) y = 1.0 - y;
  }
  return Clamp01(y);
}
