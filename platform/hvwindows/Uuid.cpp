/*
 * Converts UUIDs between 16 stored bytes and text, and creates random ones. Formatting and parsing
 * walk the text's hex pairs in order and use the same table to find each pair's byte, so the two
 * stay inverse to each other. Creation fills all the bytes at random and then overwrites the
 * version and variant bits.
 */
#include "platform/hvwindows/Uuid.h"

#include <cstdio>
#include <random>
#include <string>

namespace {

// Byte order of the text's 16 hex pairs in the stored bytes: the first field
// and the two 16-bit fields are little-endian, the last eight bytes as written.
constexpr int kTextOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

wxString hvUuidToString(const hvUuid& uuid) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text = "{";
  for (int i = 0; i < 16; ++i) {
    // Hyphens go before pairs 4, 6, 8 and 10, giving groups of 8-4-4-4-12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    uint8_t b = uuid.bytes[kTextOrder[i]];
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 0x0F]);
  }
  text.push_back('}');
  return wxString::FromAscii(text.c_str());
}

bool hvStringToUuid(const wxString& text, hvUuid& uuid) {
  std::string s(text.utf8_str());
  if (s.size() == 38) {
    if (s.front() != '{' || s.back() != '}') return false;
    s = s.substr(1, 36);
  }
  if (s.size() != 36) return false;
  // Collects into a local, so a failure halfway leaves the caller's value untouched.
  hvUuid parsed{};
  size_t at = 0;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) {
      if (s[at] != '-') return false;
      ++at;
    }
    // 16 pairs and 4 hyphens use exactly the 36 characters checked above, so at + 1 stays inside
    // the string.
    int high = HexValue(s[at]);
    int low = HexValue(s[at + 1]);
    if (high < 0 || low < 0) return false;
    // A text starting "A1" gives 10 << 4 | 1 = 0xA1, stored in bytes[3].
    parsed.bytes[kTextOrder[i]] = static_cast<uint8_t>(high << 4 | low);
    at += 2;
  }
  uuid = parsed;
  return true;
}

hvUuid hvCreateUUID() {
  static std::random_device device;
  static std::mt19937_64 engine(
      (static_cast<uint64_t>(device()) << 32) ^ device());
  hvUuid uuid;
  for (int i = 0; i < 16; i += 8) {
    uint64_t bits = engine();
    for (int j = 0; j < 8; ++j) uuid.bytes[i + j] = static_cast<uint8_t>(bits >> (8 * j));
  }
  // Byte 7 is the high byte of the little-endian third field, so its upper digit comes first in
  // the text's third group.
  uuid.bytes[7] = static_cast<uint8_t>((uuid.bytes[7] & 0x0F) | 0x40);  // version 4
  // Keeps six random bits: 0xFF becomes 0xBF, and the digit shown is 8, 9, A or B.
  uuid.bytes[8] = static_cast<uint8_t>((uuid.bytes[8] & 0x3F) | 0x80);  // variant 1
  return uuid;
}
