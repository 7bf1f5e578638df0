#pragma once
// One 32-bit word of a stream taken as a signed number, and back; a word
// that cannot be read is 0.
#include <cstdint>

#include "plugin/core/streams/WordStream.h"

inline int32_t ReadSignedWord(WordStream& stream) {
  uint32_t word = 0;
  stream.ReadWord(&word);
  return static_cast<int32_t>(word);
}

inline void WriteSignedWord(WordStream& stream, int32_t value) {
  const uint32_t word = static_cast<uint32_t>(value);
  stream.WriteWord(&word);
}
