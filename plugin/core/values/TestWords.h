#pragma once
// Test helpers: memory word streams loaded with fixture words written out in
// the test, and the words a stream holds.

#include "plugin/core/streams/MemoryWordStream.h"
#include "plugin/core/values/WordMemory.h"

#include <cstdint>
#include <vector>

inline void LoadWords(MemoryWordStream& stream, const std::vector<uint32_t>& words) {
  uint32_t* buffer = AllocWords(words.size());
  for (size_t i = 0; i < words.size(); ++i) buffer[i] = words[i];
  stream.Attach(buffer, int32_t(words.size()));
}

inline std::vector<uint32_t> StreamWords(const MemoryWordStream& stream) {
  const uint32_t* buffer = stream.GetBuffer();
  return buffer ? std::vector<uint32_t>(buffer, buffer + stream.GetLength()) : std::vector<uint32_t>();
}
