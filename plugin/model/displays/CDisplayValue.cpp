/*
 * Turns a parameter's stored value into an integer position on the display's own scale, turns that
 * position back into the value, and writes its text. RangedValue is the state between the two
 * directions: a refresh derives it from the parameter, an encoder step moves it, and formatting
 * reads it. Values travel through two tapers, the parameter's and the display's, except under the
 * two decibel units that use logarithms. A step changes only RangedValue and StepAccumulator, so
 * the parameter learns of it when UpdateParameterValueFromRanged runs.
 */
#include "plugin/model/displays/CDisplayValue.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "plugin/core/streams/WordStream.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/StreamBounds.h"
#include "plugin/model/parameters/ValueKinds.h"

using namespace ValueKinds;

namespace {

constexpr uint32_t kUnitDbPow2 = 3;
constexpr uint32_t kUnitDbPow10 = 5;
constexpr uint32_t kUnitNote = 11;
constexpr uint32_t kUnitRatio = 12;
constexpr uint32_t kUnitLeftRight = 14;
constexpr uint32_t kUnitUpDown = 15;

constexpr double kFullScale = 2147483648.0;  // 2^31
// 1/ln 2 held in single precision, so that results land just short of whole
// numbers and truncate one step toward zero, as the instrument shows them.
const float kInvLn2 = static_cast<float>(1.0 / std::log(2.0));
// The speed factor constant, held in single precision.
constexpr float kSpeedScale = -0.01f;

const double kScales[7] = {1.0, 0.1, 0.01, 0.001, 0.0001, 0.00001, 0.000001};
const char* const kNotes[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

}  // namespace

// Gives null when memory runs out, because the nothrow form of new reports failure that way.
CPersistent* CDisplayValue::Create() { return new (std::nothrow) CDisplayValue(); }

double DisplayTaper(const CDisplayValue& display, float x, int inverse) {
  return TaperCurve(display.Taper(display.Intensity), x, inverse);
}

void CDisplayValue::ReadValueBody(WordStream& stream) {
  CDisplayBase::Read(stream);
  uint32_t words[3] = {};
  stream.ReadWords(words, 3);
  RangeMin = static_cast<int32_t>(words[0]);
  RangeMax = static_cast<int32_t>(words[1]);
  Intensity = FloatFromBits(words[2]);
}

int CDisplayValue::Read(WordStream& stream) {
  ReadValueBody(stream);
  // Short ranges need more than one tick per position: a range of 5 gives a step of 0.5, while a
  // range of 10 or more is capped at 1. A stored step above 1 is kept as it was read.
  if (EncoderSteps <= 1.0f) {
    const float step =
        static_cast<float>((static_cast<double>(RangeMax) - static_cast<double>(RangeMin)) * 0.1f);
    EncoderSteps = step <= 1.0f ? step : 1.0f;
  }
  return 1;
}

void CDisplayValue::Write(WordStream& stream) {
  CDisplayBase::Write(stream);
  const uint32_t words[3] = {static_cast<uint32_t>(RangeMin), static_cast<uint32_t>(RangeMax),
                             FloatBits(Intensity)};
  stream.WriteWords(words, 3);
}

// Each side of zero is scaled by its own end, so zero lies at 0.5 even when the ends differ. With
// -64..63, -64 gives 0, 0 gives 0.5 and 63 gives 1.
double CDisplayValue::SymmetricPosition() const {
  const float v = static_cast<float>(RangedValue);
  const float min = static_cast<float>(RangeMin);
  const float max = static_cast<float>(RangeMax);
  if (RangedValue >= 0) return (v + max) / (2.0f * max);
  return (v - min) / (-2.0f * min);
}

double CDisplayValue::Position() const {
  if (parameter_ != nullptr && (parameter_->Flags & CParameter::kSymetric) != 0)
    return SymmetricPosition();
  // The ends are widened to double before subtracting, as the span of two int32 values may not fit
  // in an int32.
  return (static_cast<double>(RangedValue) - RangeMin) /
         (static_cast<double>(RangeMax) - static_cast<double>(RangeMin));
}

bool CDisplayValue::ParameterWord(int32_t index, int32_t* word) const {
  if (parameter_ == nullptr) return false;
  const Variant& value = parameter_->Value;
  if (IsIntegerScalar(value)) {
    *word = static_cast<int32_t>(ValueWord(value));
    return true;
  }
  uint32_t w = 0;
  if (HasPayload(value) && WordAt(value, index, &w)) {
    *word = static_cast<int32_t>(w);
    return true;
  }
  return false;
}

bool CDisplayValue::ApplyParameterWord(int32_t index, int32_t word, bool arrayAnswersTrue) {
  CParameter* parameter = parameter_;
  if (parameter == nullptr) return false;
  Variant& value = parameter->Value;
  if (IsIntegerScalar(value)) {
    // An unchanged word stops here, so neither OnChanged nor Send runs for it.
    if (ValueWord(value) == static_cast<uint32_t>(word)) return false;
    SetValueWord(value, static_cast<uint32_t>(word));
    parameter->OnChanged();
    parameter->Send();
    return true;
  }
  uint32_t current = 0;
  if (HasPayload(value) && WordAt(value, index, &current)) {
    if (current != static_cast<uint32_t>(word)) {
      SetWordAt(value, index, static_cast<uint32_t>(word));
      parameter->Send();
      return true;
    }
    // The word was already there and nothing is sent; the caller chooses whether that counts as
    // success.
    return arrayAnswersTrue;
  }
  return false;
}

// Answers whether RangedValue moved. It is false both when the parameter yields no word and when
// the new position equals the old one.
bool CDisplayValue::UpdateRangedValueFromParameter(int32_t index) {
  int32_t v = 0;
  if (!ParameterWord(index, &v)) return false;
  const int32_t old = RangedValue;
  const uint32_t unit = Unit();
  if (unit == kUnitDbPow2 || unit == kUnitDbPow10) {
    const int32_t lowest = GetRangeMin();
    if (v <= 0) {
      // No logarithm: the lowest position.
      RangedValue = lowest;
    } else {
      // Positions are whole numbers of the last shown decimal, so f is the number of positions per
      // unit: one decimal gives 10, and -59 then reads as -5.9.
      const float f = static_cast<float>(std::pow(10.0, FltPntIndex()));
      const double max = GetRangeMax();
      double position;
      if (unit == kUnitDbPow2) {
        // The ratio is scaled so that a full-scale value lands on max. With max 0 and one decimal,
        // half of full scale computes to just above -60 and is cut to -59.
        const double ratio = v * std::pow(2.0, max / (6.0 * f)) / kFullScale;
        position = 6.0 * f * (std::log(ratio) * kInvLn2);
      } else {
        const double ratio = v * std::pow(10.0, max / (20.0 * f)) / kFullScale;
        position = 20.0 * f * std::log10(ratio);
      }
      const int32_t p = SaturateToInt32(position);
      RangedValue = p < lowest ? lowest : p;
    }
  } else {
    // ParameterWord has succeeded by now, which proves that parameter_ is not null.
    const CParameter& parameter = *parameter_;
    const double p = (static_cast<double>(v) - parameter.RangeMin) /
                     (static_cast<double>(parameter.RangeMax) - static_cast<double>(parameter.RangeMin));
    // The parameter's taper is undone first, then the display's is applied;
    // UpdateParameterValueFromRanged runs the same pair in reverse order.
    const double y = ParameterTaper(parameter, static_cast<float>(p), 1);
    const double z = DisplayTaper(*this, static_cast<float>(y), 0);
    const float span = static_cast<float>(static_cast<double>(RangeMax) - RangeMin);
    // The sum is made in 64 bits, so adding RangeMin cannot overflow before the clamp.
    const int64_t position = static_cast<int64_t>(SaturateToInt32(span * z + 0.5)) + RangeMin;
    RangedValue = static_cast<int32_t>(position < RangeMin   ? RangeMin
                                       : position > RangeMax ? RangeMax
                                                             : position);
  }
  return RangedValue != old;
}

bool CDisplayValue::UpdateParameterValueFromRanged(int32_t index) {
  if (parameter_ == nullptr) return false;
  const CParameter& parameter = *parameter_;
  const uint32_t unit = Unit();
  int32_t word;
  if (unit == kUnitDbPow2 || unit == kUnitDbPow10) {
    const double f = static_cast<float>(std::pow(10.0, FltPntIndex()));
    const double max = GetRangeMax();
    double v;
    if (unit == kUnitDbPow2)
      v = kFullScale * std::pow(2.0, RangedValue / (6.0 * f)) / std::pow(2.0, max / (6.0 * f));
    else
      v = kFullScale * std::pow(10.0, RangedValue / (20.0 * f)) / std::pow(10.0, max / (20.0 * f));
    // Position 0 with max 0 computes 2^31, one more than an int32 holds, and becomes 0x7FFFFFFF
    // here.
    word = SaturateToInt32(v);
  } else {
    const double y = DisplayTaper(*this, static_cast<float>(Position()), 1);
    const double z = ParameterTaper(parameter, static_cast<float>(y), 0);
    const float min = static_cast<float>(parameter.RangeMin);
    const float max = static_cast<float>(parameter.RangeMax);
    const float w = static_cast<float>(z * (max - min) + min);
    // Within half a unit of an end the integer bound itself is taken, because a float cannot hold
    // every bound: 0x7FFFFFFF becomes 2^31. In between, halves round away from zero.
    if (w - 0.5f <= min) word = parameter.RangeMin;
    else if (w + 0.5f >= max) word = parameter.RangeMax;
    else word = SaturateToInt32(w < 0.0f ? w - 0.5f : w + 0.5f);
  }
  return ApplyParameterWord(index, word, true);
}

void CDisplayValue::ClearOnReversal(int32_t ticks) {
  const float movement = EncoderSteps * static_cast<float>(ticks);
  // The sign is taken from EncoderSteps times ticks, so the direction is that of the movement, not
  // of the knob. Zero ticks leave the accumulator alone.
  if (ticks != 0 && ((movement > 0.0f && StepAccumulator < 0.0f) ||
                     (movement < 0.0f && StepAccumulator > 0.0f))) {
    StepAccumulator = 0.0f;
  }
}

void CDisplayValue::Accumulate(int32_t ticks, float speed, int64_t n, bool scaleWhenEmpty) {
  if (speed > 1.0f && (n != 0 || scaleWhenEmpty)) {
    // For n = 50 and speed 2 the product stays just short of -1, because the single-precision
    // constant is slightly smaller than 0.01 in size. It truncates to 0 and the factor becomes 1.
    const double product = static_cast<double>(n) * speed * static_cast<double>(kSpeedScale);
    speed = static_cast<float>(1.0 - std::trunc(product));
  }
  // Below speed 1 the bare ticks are added, without EncoderSteps.
  if (speed >= 1.0f)
    StepAccumulator += EncoderSteps * static_cast<float>(ticks) * speed;
  else
    StepAccumulator += static_cast<float>(ticks);
}

int64_t CDisplayValue::Target() const {
  const double target = std::trunc(static_cast<double>(RangedValue) + StepAccumulator);
  // Only NaN differs from itself; the position then stays where it is.
  if (!(target == target)) return RangedValue;
  // Converting a double outside the int64 range is undefined, so huge targets become values that
  // still lie far beyond any int32 range.
  if (target > 4e18) return INT64_MAX / 2;
  if (target < -4e18) return INT64_MIN / 2;
  return static_cast<int64_t>(target);
}

bool CDisplayValue::TakePosition(int64_t position) {
  // The accumulator survives when the position stays, which lets fractional steps add up over
  // several calls. Taking a new position discards the remainder. Callers must clamp first, since
  // the cast below narrows to 32 bits.
  if (position == RangedValue) return false;
  RangedValue = static_cast<int32_t>(position);
  StepAccumulator = 0.0f;
  return true;
}

bool CDisplayValue::Step(int32_t ticks, float speed, int32_t) {
  ClearOnReversal(ticks);
  Accumulate(ticks, speed, static_cast<int64_t>(GetRangeMax()) - GetRangeMin(), false);
  int64_t position = Target();
  if (position < RangeMin) position = RangeMin;
  if (position > RangeMax) position = RangeMax;
  return TakePosition(position);
}

int CDisplayValue::FormatNumber(char* buffer, int size) const {
  char text[64];
  const uint32_t decimals = FltPntIndex();
  if ((Format & kIsHex) != 0) {
    // Hex shows the bit pattern, so -1 reads FFFFFFFF, and the decimals are ignored.
    std::snprintf(text, sizeof text, "%X", static_cast<uint32_t>(RangedValue));
  } else if (decimals == 0) {
    std::snprintf(text, sizeof text, "%d", RangedValue);
  } else {
    const double scale = decimals < 7 ? kScales[decimals] : std::pow(10.0, -static_cast<double>(decimals));
    std::snprintf(text, sizeof text, "%02.*f", static_cast<int>(decimals), RangedValue * scale);
  }
  return PutDisplayText(buffer, size, text);
}

int CDisplayValue::FormatDisplayValue(char* buffer, int size) {
  char text[64];
  const uint32_t unit = Unit();
  switch (unit) {
    case 3:
    case 4:
    case 5: {
      const uint32_t decimals = FltPntIndex();
      const double scale = decimals < 7 ? kScales[decimals] : std::pow(10.0, -static_cast<double>(decimals));
      // Only the lowest position can read as minus infinity, and only if it stands for -192 or
      // less: -1920 with one decimal does, -1000 reads -100.0.
      if (RangedValue == GetRangeMin() && GetRangeMin() * scale <= -192.0)
        return PutDisplayText(buffer, size, "-inf");
      return FormatNumber(buffer, size);
    }
    case kUnitNote: {
      // Floor division keeps negative positions inside the note table.
      const int32_t note = ((RangedValue % 12) + 12) % 12;
      // Taking the note off first makes the division exact, so it also rounds down below zero: -1
      // is note 11 in octave -3, and 60 is C3.
      const int32_t octave = (RangedValue - note) / 12 - 2;
      std::snprintf(text, sizeof text, "%s%d", kNotes[note], octave);
      return PutDisplayText(buffer, size, text);
    }
    case kUnitRatio: {
      const double y = DisplayTaper(*this, static_cast<float>(Position()), 1);
      // Zero is caught before the division; ratios from 100 up share its text. A tapered position
      // of 0.5 reads 2.0:1.
      if (y == 0.0) return PutDisplayText(buffer, size, "inf:1");
      const double r = 1.0 / y;
      if (r >= 100.0) return PutDisplayText(buffer, size, "inf:1");
      std::snprintf(text, sizeof text, "%3.1f:1", r);
      return PutDisplayText(buffer, size, text);
    }
    case kUnitLeftRight:
    case kUnitUpDown: {
      const double y = DisplayTaper(*this, static_cast<float>(Position()), 1);
      const bool lr = unit == kUnitLeftRight;
      // The side follows the tapered position, not the sign, with a narrow band around 0.5 for
      // rounding. In -64..63 without the symmetric flag, 0 lies at 64/127 and reads "00 Right".
      if (y < 0.4999)
        std::snprintf(text, sizeof text, "%02lld %s", -static_cast<long long>(RangedValue),
                      lr ? "Left" : "Down");
      else if (y > 0.5001)
        std::snprintf(text, sizeof text, "%02d %s", RangedValue, lr ? "Right" : "Up");
      else
        return PutDisplayText(buffer, size, "Center");
      return PutDisplayText(buffer, size, text);
    }
    default:
      return FormatNumber(buffer, size);
  }
}

int64_t ClampChoicePosition(int64_t position, int64_t n, int32_t lo, int32_t hi) {
  if (position >= n) position = n - 1;
  else if (position < 0) position = 0;
  // The range is applied last and wins over the count. With n = 0 a position of 0 becomes -1
  // above, and stays so only if lo allows it.
  if (position < lo) position = lo;
  if (position > hi) position = hi;
  return position;
}
