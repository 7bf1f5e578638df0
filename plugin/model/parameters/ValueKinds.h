#pragma once
#include <cstdint>

#include "plugin/core/values/Variant.h"

// The questions that the data model asks of a value, in one place.
namespace ValueKinds {

// An integer without payload.
bool IsIntegerScalar(const Variant& v);
// A string with its payload.
bool IsString(const Variant& v);
// A payload of words (an integer, float or raw block array).
bool HasPayload(const Variant& v);
// Both scalars of one type, or both sized values of one type.
bool SameKind(const Variant& a, const Variant& b);
// The value word of a scalar (the integer, the float's bits).
uint32_t ValueWord(const Variant& v);
// Replaces the value word of a scalar without touching its header.
void SetValueWord(Variant& v, uint32_t word);
// The number of whole payload words.
uint32_t PayloadWords(const Variant& v);
// The word at index of a payload; false when the index is outside it.
bool WordAt(const Variant& v, int32_t index, uint32_t* word);
bool SetWordAt(Variant& v, int32_t index, uint32_t word);
void SetInteger(Variant& v, int32_t value);
// Appends a byte string to a string value.
void AppendText(Variant& v, const char* text);
// Both strings, equal ignoring ASCII case.
bool EqualTextIgnoringCase(const Variant& a, const Variant& b);

// Saturating conversion: values at or beyond the 32-bit range give its ends,
// a value that is not a number gives 0.
int32_t SaturateToInt32(double value);

}  // namespace ValueKinds
