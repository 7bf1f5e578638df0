/*
 * Writes, reads and measures the fixed name field, whose characters are packed four to a word,
 * lowest byte first.
 */
#include "plugin/model/presets/PresetName.h"

#include "plugin/core/values/WordString.h"

namespace {

void PutChar(uint32_t* words, int32_t i, int c) {
  // Character 6 goes to word 1 at shift 16; the other three bytes stay.
  const int shift = (i & 3) * 8;
  words[i >> 2] = (words[i >> 2] & ~(0xFFu << shift)) | (static_cast<uint32_t>(c & 0xFF) << shift);
}

}  // namespace

void SetPresetName(uint32_t (&field)[kPresetNameWords], const uint32_t* text) {
  // Looking one character past the limit tells a text that fits, at 19, from one to cut, at 20.
  const int32_t length = text != nullptr ? WordStrLenMax(text, kPresetNameChars + 1) : 0;
  if (length > kPresetNameChars) {
    for (uint32_t& word : field) word = 0;
    for (int32_t i = 0; i < kPresetNameChars; ++i) PutChar(field, i, WordStrChar(text, i));
    return;
  }
  for (int32_t i = 0; i < length; ++i) PutChar(field, i, WordStrChar(text, i));
  PutChar(field, length, 0);
}

void ReadPresetNameWords(uint32_t (&field)[kPresetNameWords], const uint32_t (&words)[kPresetNameWords]) {
  for (int i = 0; i < kPresetNameWords; ++i) field[i] = words[0] == 0xFFFFFFFFu ? 0 : words[i];
  PutChar(field, kPresetNameChars, 0);
}

int32_t PresetNameLength(const uint32_t (&field)[kPresetNameWords]) {
  return WordStrLenMax(field, kPresetNameChars);
}
