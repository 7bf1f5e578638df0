/*
 * Shows a position as one of a list of strings, with an optional list of matching values. When
 * both lists have the same length, the parameter's word is looked up among the values; otherwise
 * the word is the position. Writing back turns the position into its value again.
 */
#include "plugin/model/displays/CDisplayString.h"

#include <new>

#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/parameters/ValueKinds.h"

using namespace ValueKinds;

CPersistent* CDisplayString::Create() { return new (std::nothrow) CDisplayString(); }

int CDisplayString::Read(WordStream& stream) {
  CDisplayValue::Read(stream);
  Strings.Read(stream);
  Values.Read(stream);
  return 1;
}

void CDisplayString::Write(WordStream& stream) {
  CDisplayValue::Write(stream);
  Strings.Write(stream);
  Values.Write(stream);
}

void CDisplayString::AddString(const Variant& text) { Strings.Add(text); }

void CDisplayString::AddValue(int32_t value) {
  Variant v;
  SetInteger(v, value);
  Values.Add(v);
}

bool CDisplayString::UpdateRangedValueFromParameter(int32_t index) {
  int32_t v = 0;
  if (!ParameterWord(index, &v)) return false;
  const int32_t old = RangedValue;
  int64_t position = v;
  if (Values.GetCount() == Strings.GetCount()) {
    position = -1;
    // Runs to the end, so the last value not above v wins: with 0, 10, 20 a word of 15 gives
    // position 1. No match leaves -1 for the clamp below.
    for (int32_t i = 0; i < Values.GetCount(); ++i) {
      if (static_cast<int32_t>(ValueWord((*Values.GetAt(i)))) <= v) position = i;
    }
  }
  if (position < GetRangeMin()) position = GetRangeMin();
  if (position > GetRangeMax()) position = GetRangeMax();
  RangedValue = static_cast<int32_t>(position);
  return RangedValue != old;
}

bool CDisplayString::UpdateParameterValueFromRanged(int32_t index) {
  int32_t word = RangedValue;
  // With values 0, 10, 20, position 1 writes 10, so a word of 15 does not survive the round trip.
  // A position without a value is written itself.
  if (RangedValue >= 0 && RangedValue < Values.GetCount())
    word = static_cast<int32_t>(ValueWord((*Values.GetAt(RangedValue))));
  return ApplyParameterWord(index, word, true);
}

int CDisplayString::FormatDisplayValue(char* buffer, int size) {
  if (RangedValue >= 0 && RangedValue < Strings.GetCount()) {
    if (buffer == nullptr || size <= 0) return 0;
    return (*Strings.GetAt(RangedValue)).Format(buffer, size);
  }
  return CDisplayValue::FormatDisplayValue(buffer, size);
}
