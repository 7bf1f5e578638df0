/*
 * Checks the numeric display and its string, preset and directory relatives through the parameter
 * that owns the value. Most tests set a parameter value, refresh, and compare the resulting
 * position and text; others set RangedValue by hand and write it back or step it. The expected
 * numbers pin down rounding and truncation, so a change of precision in the conversions shows up
 * here.
 */
#include "plugin/model/displays/CDisplayValue.h"

#include <gtest/gtest.h>

#include <string>

#include "plugin/core/streams/MemoryWordStream.h"
#include "plugin/model/displays/CDisplayDirMapping.h"
#include "plugin/model/displays/CDisplayPresetListMapping.h"
#include "plugin/model/displays/CDisplayString.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/ModelFileFixture.h"
#include "plugin/model/performance/ModelTestSupport.h"

using namespace ValueKinds;

namespace {

constexpr uint32_t kFltPnt1 = 1u << CDisplayBase::kFltPntShift;
constexpr uint32_t kFltPnt2 = 2u << CDisplayBase::kFltPntShift;

std::string Text(CDisplayBase& display) {
  char buffer[41] = {};
  // The buffer has one byte more than the size passed, and the string is built from the returned
  // count, so the helper does not depend on a terminator.
  const int n = display.FormatDisplayValue(buffer, 40);
  return std::string(buffer, static_cast<size_t>(n));
}

// A display bound to a parameter of the same range, with the parameter's value.
struct Bound {
  // The display is handed to the parameter and not deleted here. With equal ranges on both sides a
  // value maps to the same position, unless a test changes a range afterwards.
  Bound(int32_t min, int32_t max, uint32_t format = 0) {
    parameter.RangeMin = min;
    parameter.RangeMax = max;
    parameter.Value.Assign(IntValue(min));
    display = new CDisplayValue();
    display->RangeMin = min;
    display->RangeMax = max;
    display->Format = format;
    parameter.SetDisplayObject(display);
    parameter.SyncDisplay();
  }
  // Sets the parameter's value and answers the display's text.
  std::string Show(int32_t value) {
    parameter.Value.Assign(IntValue(value));
    parameter.RefreshDisplay();
    return Text(*display);
  }
  CParameter parameter;
  CDisplayValue* display;
};

// With one decimal, half of full scale gives -59 and a quarter -119 for powers of two, because the
// result falls just short of the whole number. Around a tenth of full scale, 214748364 gives -200
// and the next value up already -199.
TEST(DisplayValue, DecibelPositionsAndTexts) {
  struct Case {
    uint32_t unit;
    int32_t rangeMin;
    int32_t value;
    int32_t position;
    const char* text;
  } cases[] = {
      // Powers of two.
      {3, -1000, 0x7FFFFFFF, 0, "0.0"},
      {3, -1000, 1 << 30, -59, "-5.9"},
      {3, -1000, 1 << 29, -119, "-11.9"},
      {3, 0, 1 << 30, 0, "0.0"},
      {3, -1000, 0, -1000, "-100.0"},
      {3, -1920, 0, -1920, "-inf"},
      // Powers of ten.
      {5, -1000, 0x7FFFFFFF, 0, "0.0"},
      {5, -1000, 214748364, -200, "-20.0"},
      {5, -1000, 214748365, -199, "-19.9"},
      {5, -1000, 21474836, -400, "-40.0"},
      {5, -1000, 0, -1000, "-100.0"},
      {5, -1920, 0, -1920, "-inf"},
  };
  for (const Case& c : cases) {
    Bound b(0, 0x7FFFFFFF, c.unit | kFltPnt1);
    b.display->RangeMin = c.rangeMin;
    // The parameter keeps its full range; only the display's ends change, so that 0 stands for
    // full scale.
    b.display->RangeMax = 0;
    EXPECT_EQ(b.Show(c.value), c.text) << c.unit << " " << c.rangeMin << " " << c.value;
    EXPECT_EQ(b.display->RangedValue, c.position);
  }
}

// Writing back position 0 must saturate at 0x7FFFFFFF. Position -60 is six units down and halves
// the value; -200 under the other unit is twenty units down and gives a tenth. The tolerance of 2
// allows for floating-point error.
TEST(DisplayValue, DecibelPositionsMapBackToValues) {
  Bound b(0, 0x7FFFFFFF, 3 | kFltPnt1);
  b.display->RangeMin = -1000;
  b.display->RangeMax = 0;
  b.display->RangedValue = 0;
  EXPECT_TRUE(b.display->UpdateParameterValueFromRanged(-1));
  EXPECT_EQ(ValueWord(b.parameter.Value), 0x7FFFFFFFu);
  b.display->RangedValue = -60;
  EXPECT_TRUE(b.display->UpdateParameterValueFromRanged(-1));
  EXPECT_NEAR(static_cast<double>(ValueWord(b.parameter.Value)), 1073741824.0, 2.0);
  b.display->Format = 5 | kFltPnt1;
  b.display->RangedValue = -200;
  EXPECT_TRUE(b.display->UpdateParameterValueFromRanged(-1));
  EXPECT_NEAR(static_cast<double>(ValueWord(b.parameter.Value)), 214748364.8, 2.0);
}

TEST(DisplayValue, NumberTexts) {
  struct Case {
    uint32_t format;
    int32_t value;
    const char* text;
  } cases[] = {
      {11, 60, "C3"},        {11, 61, "C#3"},      {11, 70, "A#3"},  {11, 12, "C-1"},
      {11, 0, "C-2"},        {11, 127, "G8"},      {CDisplayBase::kIsHex, 255, "FF"},
      {kFltPnt2, 1234, "12.34"}, {kFltPnt2, 5, "0.05"}, {0, -17, "-17"},
  };
  for (const Case& c : cases) {
    // The range covers all the values in the table, so none of them is clamped before it is
    // formatted.
    Bound b(-1000, 2000, c.format);
    EXPECT_EQ(b.Show(c.value), c.text) << c.format << " " << c.value;
  }
}

// In -64..63 the value 0 reads "00 Right" by plain position and "Center" once the parameter is
// symmetric. The ratio is the inverse of the position, so 50 of 100 gives 2.0:1.
TEST(DisplayValue, SidesAndRatio) {
  struct Case {
    uint32_t unit;
    int32_t min, max;
    uint32_t parameterFlags;
    int32_t value;
    const char* text;
  } cases[] = {
      {14, -64, 64, 0, -5, "05 Left"},    {14, -64, 64, 0, 0, "Center"},
      {14, -64, 64, 0, 7, "07 Right"},    {14, -64, 63, 0, 0, "00 Right"},
      {14, -64, 63, CParameter::kSymetric, 0, "Center"},
      {15, -64, 64, 0, -3, "03 Down"},    {15, -64, 64, 0, 3, "03 Up"},
      {12, 0, 100, 0, 100, "1.0:1"},      {12, 0, 100, 0, 50, "2.0:1"},
      {12, 0, 100, 0, 0, "inf:1"},
  };
  for (const Case& c : cases) {
    Bound b(c.min, c.max, c.unit);
    // The flag is set before Show, whose refresh and formatting both run with it in place.
    b.parameter.Flags = c.parameterFlags;
    EXPECT_EQ(b.Show(c.value), c.text) << c.unit << " " << c.value;
  }
}

TEST(DisplayValue, TextIsCutToTheBuffer) {
  Bound b(0, 100000, 0);
  b.Show(12345);
  char buffer[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(b.display->FormatDisplayValue(buffer, 3), 3);
  // The fourth byte keeps its x: a cut text fills the given size and no terminator is written
  // behind it.
  EXPECT_EQ(std::string(buffer, 4), "123x");
}

TEST(DisplayValue, EncoderStepsAccumulateAndReverse) {
  Bound b(0, 10);
  b.display->RangedValue = 3;
  b.display->EncoderSteps = 1.0f;
  EXPECT_TRUE(b.display->Step(1, 1.0f, 0));
  EXPECT_EQ(b.display->RangedValue, 4);

  b.display->RangedValue = 3;
  b.display->EncoderSteps = 0.5f;
  // Half a step leaves 3.5, which truncates to 3; the second tick completes the move to 4.
  EXPECT_FALSE(b.display->Step(1, 1.0f, 0));
  EXPECT_EQ(b.display->RangedValue, 3);
  EXPECT_TRUE(b.display->Step(1, 1.0f, 0));
  EXPECT_EQ(b.display->RangedValue, 4);

  b.display->RangedValue = 3;
  // Downwards a single half step is enough, since 2.5 truncates to 2. The accumulator was already
  // cleared by the last move.
  EXPECT_TRUE(b.display->Step(-1, 1.0f, 0));
  EXPECT_EQ(b.display->RangedValue, 2);

  b.display->RangedValue = 10;
  b.display->EncoderSteps = 1.0f;
  // At the upper end the target 15 is clamped back to 10, so nothing moved and the answer is
  // false.
  EXPECT_FALSE(b.display->Step(5, 1.0f, 0));
  EXPECT_EQ(b.display->RangedValue, 10);
}

// A range of 127 at speed 2 gives 2.54, cut to 2, plus 1: three positions for one tick. A range of
// 50 gives a hair under 1, cut to 0, so one position.
TEST(DisplayValue, SpeedScalesWithTheRange) {
  struct Case {
    int32_t max;
    int32_t moved;
  } cases[] = {{127, 3}, {50, 1}};
  for (const Case& c : cases) {
    Bound b(0, c.max);
    b.display->RangedValue = 10;
    b.display->Step(1, 2.0f, 0);
    EXPECT_EQ(b.display->RangedValue, 10 + c.moved) << c.max;
  }
}

// The step words are the float bits of 1.0 and 2.0. Only steps of at most 1 are replaced, by a
// tenth of the range but no more than 1, so 2.0 survives a range of 5.
TEST(DisplayValue, ReadingAdjustsSmallEncoderSteps) {
  struct Case {
    int32_t max;
    uint32_t stepBits;
    float expected;
  } cases[] = {{5, 0x3F800000, 0.5f}, {100, 0x3F800000, 1.0f}, {5, 0x40000000, 2.0f}};
  for (const Case& c : cases) {
    // Chunk end, format, encoder steps, range, intensity.
    const Words body{0, 0, c.stepBits, 0, static_cast<uint32_t>(c.max), 0x42C80000};
    MemoryWordStream stream;
    stream.WriteWords(body.data(), static_cast<int32_t>(body.size()));
    // Writing left the stream at its end, so it goes back to the start before the read.
    stream.Seek(0, 0);
    CDisplayValue display;
    display.Read(stream);
    EXPECT_FLOAT_EQ(display.EncoderSteps, c.expected) << c.max;
  }
}

TEST(DisplayValue, PositionFollowsBothTapers) {
  Bound b(0, 100);
  b.display->RangeMax = 1000;
  EXPECT_EQ(b.Show(50), "500");
  b.display->RangedValue = 250;
  EXPECT_TRUE(b.display->UpdateParameterValueFromRanged(-1));
  EXPECT_EQ(ValueWord(b.parameter.Value), 25u);
  // The word is already 25, and an integer value answers false when nothing changes.
  EXPECT_FALSE(b.display->UpdateParameterValueFromRanged(-1));
}

// A value belongs to the last threshold it has reached, so 10 to 19 all show the second text.
// Going back, a position writes its threshold itself: position 2 gives 20.
TEST(DisplayString, ValuesAreAscendingThresholds) {
  CParameter parameter;
  parameter.RangeMax = 100;
  auto* display = new CDisplayString();
  display->RangeMax = 10;
  for (int32_t v : {0, 10, 20}) display->AddValue(v);
  for (const char* s : {"low", "mid", "high"}) display->AddString(TextValue(s));
  parameter.SetDisplayObject(display);
  parameter.Value.Assign(IntValue(0));
  parameter.SyncDisplay();
  for (int32_t v : {10, 15, 19}) {
    parameter.Value.Assign(IntValue(v));
    parameter.RefreshDisplay();
    EXPECT_EQ(Text(*display), "mid") << v;
  }
  display->RangedValue = 2;
  EXPECT_TRUE(display->UpdateParameterValueFromRanged(-1));
  EXPECT_EQ(ValueWord(parameter.Value), 20u);
}

TEST(DisplayValue, UnitNames) {
  struct Case {
    uint32_t unit;
    const char* name;
  } cases[] = {{0, ""},    {1, "Hz"}, {3, "dB"},  {6, "kHz"}, {9, "BPM"}, {10, "%"},
               {11, ""},   {12, "R"}, {13, "deg"}, {15, ""},   {16, ""},  {255, ""}};
  for (const Case& c : cases) {
    CDisplayValue display;
    display.Format = c.unit;
    char buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    const int n = display.GetUnitText(buffer, 8);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), c.name) << c.unit;
    EXPECT_EQ(buffer[n], '\0');
  }
  CDisplayValue display;
  display.Format = 6;
  char two[2];
  // Both bytes go to text and no room is left for a terminator, hence the comparison by length.
  EXPECT_EQ(display.GetUnitText(two, 2), 2);
  EXPECT_EQ(std::string(two, 2), "kH");
}

TEST(PresetChoiceDisplay, WithoutAPresetListThereIsNoChoice) {
  CDisplayPresetListMapping display;
  display.RangedValue = 5;
  // The position drops to -1 although Step answers false, so the result alone does not tell that
  // RangedValue kept its value.
  EXPECT_FALSE(display.Step(1, 1.0f, 0));
  EXPECT_EQ(display.RangedValue, -1);
  char buffer[4] = {};
  EXPECT_EQ(display.FormatDisplayValue(buffer, 4), 0);
  EXPECT_FALSE(display.UpdateParameterValueFromRanged(-1));
}

class DirDisplay : public ModelFileFixture {};

// Positions count the additional strings first: None is 0, Off 1, A 2 and B 3. The value "b" finds
// the entry "B", so case does not matter in the match, and a position past the end shows an empty
// text.
TEST_F(DirDisplay, AdditionalStringsComeBeforeTheScannedEntries) {
  Put("IF/DEVICES/A/");
  Put("IF/DEVICES/B/");
  CParameter parameter;
  parameter.Value.Assign(TextValue("b"));
  auto* display = new CDisplayDirMapping();
  display->Path.SetCString("DEVICES/");
  display->SearchFlags = CDisplayDirMapping::kFolderSearch;
  display->AdditionalStrings.Add(TextValue("None"));
  display->AdditionalStrings.Add(TextValue("Off"));
  parameter.SetDisplayObject(display);
  parameter.SyncDisplay();  // binds, then scans: the position follows on the next refresh
  parameter.RefreshDisplay();
  EXPECT_EQ(display->RangedValue, 3);
  display->RangedValue = 2;
  EXPECT_EQ(Text(*display), "A");
  EXPECT_TRUE(display->UpdateParameterValueFromRanged(-1));
  EXPECT_TRUE(parameter.Value.Equals(TextValue("A")));
  display->RangedValue = 9;
  EXPECT_EQ(Text(*display), "");
}

TEST(DirDisplayStep, NoChoiceGivesMinusOne) {
  CDisplayDirMapping display;
  display.RangedValue = 4;
  EXPECT_FALSE(display.Step(1, 1.0f, 0));
  EXPECT_EQ(display.RangedValue, -1);
  display.AdditionalStrings.Add(TextValue("x"));
  display.AdditionalStrings.Add(TextValue("y"));
  display.RangedValue = 0;
  // Five ticks from 0 overshoot the two strings and stop at the last index, 1.
  EXPECT_TRUE(display.Step(5, 1.0f, 0));
  EXPECT_EQ(display.RangedValue, 1);
}

}  // namespace
