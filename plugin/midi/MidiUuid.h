#pragma once
// UUIDs of the binding tables, written in their text form and turned into
// the four words of a parameter key at compile time (Windows GUID layout:
// the first field and the two 16-bit fields little-endian, the last eight
// bytes in text order).
#include <cstdint>

namespace MidiUuid {

struct Words {
  uint32_t w[4];
};

constexpr uint32_t Hex(char c) {
  return c >= '0' && c <= '9' ? static_cast<uint32_t>(c - '0')
         : c >= 'A' && c <= 'F' ? static_cast<uint32_t>(c - 'A' + 10)
         : c >= 'a' && c <= 'f' ? static_cast<uint32_t>(c - 'a' + 10)
                                : throw "not a hex digit";
}

// The byte at text position pos (two hex digits).
constexpr uint32_t Byte(const char* text, int pos) { return Hex(text[pos]) << 4 | Hex(text[pos + 1]); }

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (36 characters, no braces).
constexpr Words Parse(const char* t) {
  const uint32_t data1 = Byte(t, 0) << 24 | Byte(t, 2) << 16 | Byte(t, 4) << 8 | Byte(t, 6);
  const uint32_t data2 = Byte(t, 9) << 8 | Byte(t, 11);
  const uint32_t data3 = Byte(t, 14) << 8 | Byte(t, 16);
  const uint32_t b[8] = {Byte(t, 19), Byte(t, 21), Byte(t, 24), Byte(t, 26),
                         Byte(t, 28), Byte(t, 30), Byte(t, 32), Byte(t, 34)};
  if (t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-' || t[36] != '\0') throw "not a UUID";
  return Words{{data1, data3 << 16 | data2, b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24,
                b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24}};
}

// The same UUID with its first field replaced (the engine's numbered rows).
constexpr Words WithFirst(Words base, uint32_t first) { return Words{{first, base.w[1], base.w[2], base.w[3]}}; }

}  // namespace MidiUuid
