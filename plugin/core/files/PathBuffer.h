#pragma once
// A device path of at most 259 characters in a 260-byte word-packed buffer,
// and the recursive walk over the mirror directory that it names.

#include <cstdint>
#include <functional>
#include <string>

class PathBuffer {
 public:
  static constexpr size_t kBytes = 260;
  static constexpr size_t kMaxLength = kBytes - 1;

  // Copies the path, cut to 259 characters; null gives an empty buffer.
  explicit PathBuffer(const char* path = nullptr);
  explicit PathBuffer(const uint32_t* wordPackedPath);

  std::string Text() const;
  size_t Length() const;
  const uint32_t* Words() const { return words_; }

  // Find flag that makes WalkFiles hand on directories instead of files.
  static constexpr uint32_t kFindDirectories = 0x10;

  using WalkCallback = std::function<void(const PathBuffer& path)>;

  // With the buffer holding a device directory path that ends in '/': hands
  // each entry of that mirror directory that matches the pattern (files, or
  // directories with kFindDirectories) to the callback as the directory path
  // followed by the entry's name, then does the same in every subdirectory,
  // depth first in name order. Entries whose path would not fit the buffer
  // are skipped; linked directories are not entered. The buffer holds its
  // former path again afterwards.
  void WalkFiles(const std::string& pattern, uint32_t findFlags, const WalkCallback& callback);

 private:
  void SetText(const std::string& text);

  uint32_t words_[kBytes / 4];
};
