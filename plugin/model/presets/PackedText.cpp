/*
 * Reads packed names character by character through WordStrChar and writes them through a
 * Variant's packed payload.
 */
#include "plugin/model/presets/PackedText.h"

#include "plugin/core/values/Variant.h"
#include "plugin/core/values/WordString.h"

std::string PackedText(const uint32_t* field, int chars) {
  std::string text;
  for (int i = 0; i < chars; ++i) {
    const int c = WordStrChar(field, i);
    if (c == 0) break;
    text += static_cast<char>(c);
  }
  return text;
}

void SetPackedText(uint32_t* field, int chars, const char* text) {
  Variant packed;
  // Null text counts as empty. Without a payload whole words are zeroed: 5 chars clear 2.
  if (!packed.SetCString(text ? text : "") || packed.GetPayload() == nullptr) {
    for (int i = 0; i < (chars + 3) / 4; ++i) field[i] = 0;
    return;
  }
  WordStrMid(field, packed.GetPayload(), chars, 0);
}
