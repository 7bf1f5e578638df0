#pragma once
// Test fixture: a temporary mirror with helpers that lay out model files word
// by word, independent of the model's own writers.
#include <dirent.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "plugin/core/files/TempMirrorFixture.h"

using Words = std::vector<uint32_t>;

inline Words& operator<<(Words& words, std::initializer_list<uint32_t> more) {
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

inline Words& operator<<(Words& words, const Words& more) {
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

// The stream form of a string value: header (type 1, size with the zero), then
// the characters packed four to a word.
inline Words StringWords(const std::string& text) {
  const uint32_t size = static_cast<uint32_t>(text.size() + 1);
  Words words{0x01000000u | size};
  Words packed((size + 3) / 4, 0);
  for (size_t i = 0; i < text.size(); ++i)
    packed[i / 4] |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * (i % 4));
  return words << packed;
}

// A non-negative integer in its one-word stream form.
inline uint32_t ShortInt(uint32_t value) { return 0x80000000u | value; }

constexpr uint32_t kEmptyValue[2] = {0, 0};

class ModelFileFixture : public TempMirrorFixture {
 protected:
  void PutWords(const std::string& relative, const Words& words) {
    std::string bytes(words.size() * 4, '\0');
    std::memcpy(&bytes[0], words.data(), bytes.size());
    Put(relative, bytes);
  }

  Words ReadWords(const std::string& relative) const {
    Words words;
    FILE* f = std::fopen(Local(relative).c_str(), "rb");
    if (f == nullptr) return words;
    uint32_t w;
    while (std::fread(&w, 4, 1, f) == 1) words.push_back(w);
    std::fclose(f);
    return words;
  }

  static int OpenFileCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
      while (readdir(dir) != nullptr) ++count;
      closedir(dir);
    }
    return count;
  }
};
