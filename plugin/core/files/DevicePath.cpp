/*
 * Splits a device path into drive, directory components, file name and extension. Both
 * constructors go through Parse, which clears every field and then fills byte arrays packed four
 * to a word, lowest byte first. GetComponent later finds a component by the zero bytes between
 * them, so the padding that Parse leaves is part of the format.
 */
#include "plugin/core/files/DevicePath.h"

#include "plugin/core/values/WordString.h"

#include <cstring>

namespace {

// A null pointer gives an empty text, which Parse turns into a relative path with empty fields.
std::string UnpackWordString(const uint32_t* words) {
  std::string text;
  for (int32_t i = 0; words && WordStrChar(words, i) != 0; ++i)
    text.push_back(static_cast<char>(WordStrChar(words, i)));
  return text;
}

}  // namespace

DevicePath::DevicePath(const uint32_t* wordPackedPath) { Parse(UnpackWordString(wordPackedPath)); }

DevicePath::DevicePath(const char* path) { Parse(path ? std::string(path) : std::string()); }

uint8_t DevicePath::ByteAt(const uint32_t* words, size_t index) {
  return static_cast<uint8_t>(WordStrChar(words, int32_t(index)));
}

// Replaces one byte and keeps the other three: index 5 is bits 8 to 15 of word 1.
void DevicePath::PutByte(uint32_t* words, size_t index, uint8_t value) {
  const unsigned shift = (index % 4) * 8;
  words[index / 4] = (words[index / 4] & ~(0xFFu << shift)) | (uint32_t(value) << shift);
}

// Cuts text that is too long, so the field's last byte is never written and keeps the zero that
// Parse put there.
void DevicePath::PutText(uint32_t* words, size_t bytes, size_t offset, const std::string& text) {
  for (size_t i = 0; i < text.size() && offset + i + 1 < bytes; ++i)
    PutByte(words, offset + i, static_cast<uint8_t>(text[i]));
}

// Stops at the first zero, or at the field's end when there is none.
std::string DevicePath::ReadField(const uint32_t* words, size_t bytes) {
  std::string text;
  for (size_t i = 0; i < bytes; ++i) {
    const uint8_t c = ByteAt(words, i);
    if (c == 0) break;
    text.push_back(static_cast<char>(c));
  }
  return text;
}

void DevicePath::Parse(const std::string& path) {
  componentCount_ = 0;
  std::memset(components_, 0, sizeof components_);
  std::memset(name_, 0, sizeof name_);
  std::memset(extension_, 0, sizeof extension_);
  std::memset(nameWithExtension_, 0, sizeof nameWithExtension_);
  drive_ = kRelative;
  const size_t n = path.size();
  if (n == 0) return;

  size_t componentStart = 0;
  size_t lastSlash = std::string::npos;
  size_t offset = 0;          // byte offset of the next component
  bool driveDecided = false;  // the first component of an absolute path was seen
  for (size_t i = 0; i < n; ++i) {
    if (path[i] != '/') continue;
    lastSlash = i;
    // A leading slash makes the path absolute, and its drive stays kOther until the first
    // component is known. In /IF/BANKS/A.KPL the slash after IF selects the internal flash, BANKS
    // is stored and A.KPL is left for the end.
    if (i == 0) {
      drive_ = kOther;
      componentStart = 1;
      continue;
    }
    const std::string component = path.substr(componentStart, i - componentStart);
    componentStart = i + 1;
    if (drive_ == kOther) {
      if (!driveDecided) {
        driveDecided = true;
        // The comparison is exact, so /if/ stays kOther.
        if (component == "IF") drive_ = kInternalFlash;
        if (component == "CF") drive_ = kCompactFlash;
      }
      continue;  // another first component stores nothing further
    }
    driveDecided = true;
    const size_t length = component.size();
    // Components that do not fit turn the path into kOther; those already stored stay, and no file
    // name is set.
    if (offset + length + 2 > 255) {
      drive_ = kOther;
      break;
    }
    PutText(components_, kComponentBytes, offset, component);
    // Rounds to a word boundary with at least three zero bytes between: BANKS fills bytes 0 to 4
    // and the next component starts at 8.
    offset += ((length + 6) / 4) * 4;
    ++componentCount_;
  }

  // A path ending in a slash names a directory, so the name fields stay empty.
  if (lastSlash != std::string::npos && lastSlash == n - 1) return;
  if (drive_ == kOther) {
    // A bare drive has no closing slash, so the loop never saw its name.
    if (path == "/IF") drive_ = kInternalFlash;
    if (path == "/CF") drive_ = kCompactFlash;
    return;
  }
  const std::string last = lastSlash == std::string::npos ? path : path.substr(lastSlash + 1);
  PutText(nameWithExtension_, kNameWithExtensionBytes, 0, last);
  const size_t dot = last.rfind('.');
  // The last dot splits the name: A.B.KPL gives A.B and KPL. A name whose only dot comes first,
  // such as .KPL, has no extension.
  if (dot == std::string::npos || dot == 0) {
    PutText(name_, kNameBytes, 0, last);
  } else {
    PutText(name_, kNameBytes, 0, last.substr(0, dot));
    PutText(extension_, kExtensionBytes, 0, last.substr(dot + 1));
  }
}

// Index 0 or below reads from the start. Higher ones count the places where text follows zeros,
// and an index past the last component gives an empty string.
std::string DevicePath::GetComponent(int index) const {
  size_t pos = 0;
  if (index >= 1) {
    int runs = 0;
    bool inZeros = false;
    for (; pos < 255; ++pos) {
      const bool zero = ByteAt(components_, pos) == 0;
      if (zero) {
        inZeros = true;
      } else if (inZeros) {
        inZeros = false;
        if (++runs == index) break;
      }
    }
    if (runs != index) return std::string();
  }
  std::string text;
  for (; pos < kComponentBytes; ++pos) {
    const uint8_t c = ByteAt(components_, pos);
    if (c == 0) break;
    text.push_back(static_cast<char>(c));
  }
  return text;
}
