#pragma once
// The key of a parameter or module in files, in device commands and in
// object-key variants: a UUID (16 bytes, as four words) and a context id (the
// module's place in the performance).

#include <cstdint>

#include "platform/hvwindows/Uuid.h"

class WordStream;

struct UuidRef {
  uint32_t uuid[4] = {0, 0, 0, 0};
  uint32_t contextId = 0;

  static constexpr int kWords = 5;

  // Writes the four UUID words, then the context id.
  void Write(WordStream& stream) const;
  // Reads the four UUID words and the context id; answers 1.
  int Read(WordStream& stream);

  hvUuid GetUuid() const;
  void SetUuid(const hvUuid& value);

  bool operator==(const UuidRef& other) const;
  bool operator!=(const UuidRef& other) const { return !(*this == other); }
};
