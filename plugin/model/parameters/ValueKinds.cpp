/*
 * Answers type and payload questions about a Variant and reads or writes single 32-bit words of
 * scalars and block arrays. SetValueWord, WordAt and SetWordAt check kind or bounds first and
 * change nothing on a mismatch.
 */
#include "plugin/model/parameters/ValueKinds.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace ValueKinds {

bool IsIntegerScalar(const Variant& v) { return v.IsInteger(); }

bool IsString(const Variant& v) { return v.IsString(); }

bool HasPayload(const Variant& v) {
  const uint32_t type = v.GetType();
  return v.HasPayload() && (type == Variant::kTypeEmpty || type == Variant::kTypeInteger || type == Variant::kTypeFloat);
}

bool SameKind(const Variant& a, const Variant& b) {
  return a.GetType() == b.GetType() && a.HasPayload() == b.HasPayload();
}

uint32_t ValueWord(const Variant& v) { return v.GetValueWord(); }

void SetValueWord(Variant& v, uint32_t word) {
  if (v.HasPayload() || v.IsVariantArray()) return;
  const uint32_t header = v.GetHeader();
  if (header == Variant::kHeaderFloat) {
    // Copies the bit pattern; a cast would convert the number and turn 0x3F800000 into
    // 1065353216.0 instead of 1.0.
    float f;
    std::memcpy(&f, &word, sizeof f);
    v.SetFloat(f);
  } else if (header == Variant::kHeaderInteger) {
    v.SetInteger(static_cast<int32_t>(word));
  }
}

uint32_t PayloadWords(const Variant& v) { return v.HasPayload() ? v.GetWordCount() : 0; }

bool WordAt(const Variant& v, int32_t index, uint32_t* word) {
  // Dividing the byte size by 4 leaves out a partial last word: 10 bytes hold words 0 and 1.
  if (!HasPayload(v) || index < 0 || static_cast<uint32_t>(index) >= v.GetSize() / 4) return false;
  *word = v.GetPayload()[index];
  return true;
}

bool SetWordAt(Variant& v, int32_t index, uint32_t word) {
  if (!HasPayload(v) || index < 0 || static_cast<uint32_t>(index) >= v.GetSize() / 4) return false;
  v.GetPayload()[index] = word;
  return true;
}

void SetInteger(Variant& v, int32_t value) { v.SetInteger(value); }

void AppendText(Variant& v, const char* text) {
  Variant tail;
  tail.SetCString(text);
  v.Concat(tail);
}

bool EqualTextIgnoringCase(const Variant& a, const Variant& b) {
  if (!a.IsString() || !b.IsString()) return false;
  const char* x = a.GetCString();
  const char* y = b.GetCString();
  for (; *x != '\0' && *y != '\0'; ++x, ++y) {
    if (std::toupper(static_cast<unsigned char>(*x)) != std::toupper(static_cast<unsigned char>(*y))) return false;
  }
  // At least one string has ended here; they match only if both have, so "ab" and "abc" differ.
  return *x == *y;
}

int32_t SaturateToInt32(double value) {
  if (!(value == value)) return 0;
  // The ends are tested before the cast, which is undefined for a double outside the int32_t
  // range.
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace ValueKinds
