/*
 * Checks TaperCurve at known points, at the fixed ends, outside the range, with the mirror flags
 * and running backwards. Shape builds a fresh TaperShape for each call, so the tests share no
 * state and can run in any order. Where a result goes back in, it is first narrowed to float,
 * since the function takes x as a float; the tolerances allow for that.
 */
#include "plugin/model/parameters/ParameterTaper.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TaperShape Shape(uint32_t curve, float k, bool in = false, bool out = false) {
  TaperShape s;
  s.curve = curve;
  s.intensity = k;
  s.invertInput = in;
  s.invertOutput = out;
  return s;
}

// With k = 100 the exp curve gives (100^0.5 - 1) / (100 - 1) = 9/99 at x = 0.5, and the log curve
// takes that back to 0.5.
TEST(ParameterTaper, ExponentialAndLogarithmAreInverseAtTheirExample) {
  const double y = TaperCurve(Shape(1, 100.0f), 0.5f, 0);
  EXPECT_NEAR(y, 9.0 / 99.0, 1e-6);
  EXPECT_NEAR(TaperCurve(Shape(2, 100.0f), static_cast<float>(y), 0), 0.5, 1e-6);
}

TEST(ParameterTaper, BipolarCurvesPassTheCentre) {
  EXPECT_DOUBLE_EQ(TaperCurve(Shape(3, 100.0f), 0.5f, 0), 0.5);
  EXPECT_NEAR(TaperCurve(Shape(4, 100.0f), 0.5f, 0), 0.5, 1e-6);
}

TEST(ParameterTaper, EndsStayOnEveryCurveWhateverTheStrength) {
  for (uint32_t curve = 0; curve < 32; ++curve) {
    for (float k : {0.5f, 1.0f, 100.0f}) {
      EXPECT_EQ(TaperCurve(Shape(curve, k), 0.0f, 0), 0.0) << curve << " " << k;
      EXPECT_EQ(TaperCurve(Shape(curve, k), 1.0f, 0), 1.0) << curve << " " << k;
    }
  }
}

TEST(ParameterTaper, InputsOutsideTheRangeAreClamped) {
  EXPECT_EQ(TaperCurve(Shape(0, 100.0f), -3.0f, 0), 0.0);
  EXPECT_EQ(TaperCurve(Shape(0, 100.0f), 7.0f, 0), 1.0);
  // Ordered comparisons with NaN are false, so the clamp needs this case besides the two ends.
  EXPECT_EQ(TaperCurve(Shape(0, 100.0f), std::nanf(""), 0), 0.0);
}

TEST(ParameterTaper, InvertInputMirrorsTheInput) {
  for (uint32_t curve = 0; curve <= 4; ++curve) {
    for (float x : {0.1f, 0.3f, 0.75f}) {
      EXPECT_NEAR(TaperCurve(Shape(curve, 50.0f, true), x, 0),
                  TaperCurve(Shape(curve, 50.0f), 1.0f - x, 0), 1e-6);
    }
  }
}

TEST(ParameterTaper, InverseUndoesForwardForEveryCurveAndFlagSetting) {
  for (uint32_t curve = 0; curve <= 4; ++curve) {
    for (int flags = 0; flags < 4; ++flags) {
      const TaperShape s = Shape(curve, 20.0f, flags & 1, flags & 2);
      for (float x : {0.05f, 0.2f, 0.5f, 0.65f, 0.9f}) {
        const double y = TaperCurve(s, x, 0);
        EXPECT_NEAR(TaperCurve(s, static_cast<float>(y), 1), x, 1e-5)
            << "curve " << curve << " flags " << flags << " x " << x;
      }
    }
  }
}

TEST(ParameterTaper, WeakOrUnknownCurvesGiveZeroInside) {
  for (uint32_t curve = 1; curve <= 4; ++curve) {
    for (float k : {1.0f, 0.25f}) {
      EXPECT_EQ(TaperCurve(Shape(curve, k), 0.3f, 0), 0.0);
      // The curve itself still gives 0 here; the output mirror turns it into 1 - 0 = 1.
      EXPECT_EQ(TaperCurve(Shape(curve, k, false, true), 0.3f, 0), 1.0);
    }
  }
  for (uint32_t curve = 5; curve < 32; ++curve)
    EXPECT_EQ(TaperCurve(Shape(curve, 100.0f), 0.3f, 0), 0.0) << curve;
}

}  // namespace
