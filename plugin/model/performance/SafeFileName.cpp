/*
 * Formats a name into a local buffer and accepts it only as a string of 1 to 255 bytes without
 * refused characters.
 */
#include "plugin/model/performance/SafeFileName.h"

#include <cstring>

#include "plugin/core/values/Variant.h"

bool IsSafeFileName(const Variant& name) {
  if (!name.IsString()) return false;
  char text[256];
  const int length = name.Format(text, sizeof text);
  if (length <= 0 || length >= static_cast<int>(sizeof text)) return false;
  text[length] = '\0';
  if (std::strcmp(text, ".") == 0 || std::strcmp(text, "..") == 0) return false;
  for (int i = 0; i < length; ++i) {
    // As a signed char, bytes from 0x80 up would be negative and fail the 0x20 test.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}
