/*
 * Wraps the setters of Variant so that a test can write a starting or expected value as one
 * expression.
 */
#pragma once
// Builders of variant values for the tests.

#include <cstring>
#include <initializer_list>
#include <vector>

#include "plugin/core/values/UuidRef.h"
#include "plugin/core/values/Variant.h"
#include "plugin/core/values/VariantArray.h"

inline Variant IntValue(int32_t v) {
  Variant x;
  x.SetInteger(v);
  return x;
}
inline Variant FloatValue(float v) {
  Variant x;
  x.SetFloat(v);
  return x;
}
inline Variant StringValue(const char* text) {
  Variant x;
  x.SetCString(text);
  return x;
}
// The type is the top byte of the header and the size is counted in bytes: 0x10 with three words
// gives the header 0x1000000C.
inline Variant WordsValue(uint32_t type, const std::vector<uint32_t>& words) {
  Variant x;
  uint32_t* p = x.SetPayload(type, static_cast<uint32_t>(words.size() * 4));
  if (p) std::memcpy(p, words.data(), words.size() * 4);
  return x;
}
inline Variant ArrayValue(std::initializer_list<Variant> elements) {
  Variant x;
  x.SetArray(0);
  for (const Variant& e : elements) x.GetArray()->Add(e);
  return x;
}
inline Variant KeyValue(std::initializer_list<uint32_t> uuidWords, uint32_t contextId) {
  UuidRef key;
  uint32_t* to = key.uuid;
  // Pass four words, lowest index first; the loop copies as many as it is given.
  for (uint32_t w : uuidWords) *to++ = w;
  key.contextId = contextId;
  Variant x;
  x.SetObjectKey(key);
  return x;
}
