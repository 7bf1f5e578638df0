/*
 * Passes over word pairs in a stream and converts floats to their bit patterns and back.
 */
#include "plugin/model/performance/StreamBounds.h"

#include <cstring>

#include "plugin/core/objects/ChunkList.h"
#include "plugin/core/streams/WordStream.h"

void SkipWordPairs(WordStream& stream, uint32_t count) {
  const uint32_t left = static_cast<uint32_t>(stream.GetWordsLeft());
  // Comparing before doubling keeps count * 2 from wrapping around.
  SkipWords(stream, count < left / 2 ? count * 2 : left);
}

uint32_t FloatBits(float value) {
  uint32_t word;
  // Copying the bytes avoids a pointer cast that would break the aliasing rules.
  std::memcpy(&word, &value, sizeof word);
  return word;
}

float FloatFromBits(uint32_t word) {
  float value;
  std::memcpy(&value, &word, sizeof value);
  return value;
}
