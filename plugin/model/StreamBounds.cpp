/*
 * Keeps skips in a word stream within the words that are left, and converts floats to and from
 * their 32-bit patterns.
 */
#include "plugin/model/StreamBounds.h"

#include <cstring>

#include "plugin/core/WordStream.h"

uint32_t WordsLeft(WordStream* stream) {
  const int64_t length = stream->GetLength();
  const int64_t position = stream->Tell();
  // Without this test a position past the end would turn into a huge unsigned count.
  if (position < 0 || length <= position) return 0;
  return static_cast<uint32_t>(length - position);
}

void SkipWords(WordStream* stream, uint64_t n) {
  const uint32_t left = WordsLeft(stream);
  const uint64_t skip = n < left ? n : left;
  if (skip > 0) stream->Seek(static_cast<int32_t>(skip), 1);
}

// Widened before doubling: 0x80000000 pairs would otherwise wrap to 0 words.
void SkipWordPairs(WordStream* stream, uint32_t count) { SkipWords(stream, uint64_t{count} * 2); }

uint32_t FloatBits(float value) {
  uint32_t word;
  std::memcpy(&word, &value, sizeof word);
  return word;
}

float FloatFromBits(uint32_t word) {
  float value;
  std::memcpy(&value, &word, sizeof value);
  return value;
}
