/*
 * Packs path text four characters to a word, lowest byte first, and walks the host directory that
 * the text maps to. The walk uses the buffer itself as its current directory: it reports the
 * matches, then for each subdirectory overwrites the buffer, recurses and puts the old text back.
 */
#include "plugin/core/files/PathBuffer.h"

#include "plugin/core/files/LocalMirror.h"
#include "plugin/core/files/MirrorDirectory.h"

#include "plugin/core/values/WordString.h"

#include <cstring>

PathBuffer::PathBuffer(const char* path) { SetText(path ? std::string(path) : std::string()); }

PathBuffer::PathBuffer(const uint32_t* wordPackedPath) {
  std::string text;
  // Stops at the first zero character or after 259; a null pointer ends the loop at once and gives
  // an empty path.
  for (int32_t i = 0; wordPackedPath && i < int32_t(kMaxLength) && WordStrChar(wordPackedPath, i); ++i)
    text.push_back(static_cast<char>(WordStrChar(wordPackedPath, i)));
  SetText(text);
}

void PathBuffer::SetText(const std::string& text) {
  // The characters are ORed in below, so old bits must go first; the zeros left over also
  // terminate the text.
  std::memset(words_, 0, sizeof words_);
  const size_t length = std::min(text.size(), kMaxLength);
  for (size_t i = 0; i < length; ++i)
    words_[i / 4] |= uint32_t(static_cast<uint8_t>(text[i])) << ((i % 4) * 8);
}

size_t PathBuffer::Length() const {
  size_t i = 0;
  while (i < kMaxLength && WordStrChar(words_, int32_t(i)) != 0) ++i;
  return i;
}

std::string PathBuffer::Text() const {
  std::string text;
  const size_t length = Length();
  for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char>(WordStrChar(words_, int32_t(i))));
  return text;
}

void PathBuffer::WalkFiles(const std::string& pattern, uint32_t findFlags,
                           const WalkCallback& callback) {
  // A copy, because the recursion below rewrites the buffer.
  const std::string directory = Text();
  wxString local;
  if (!LocalMirror::MapUnderRoot(wxString::FromUTF8(directory), local)) return;

  const int kinds = (findFlags & kFindDirectories) ? kMirrorDirectories : kMirrorFiles;
  for (const auto& entry : ListMirrorDirectory(local, wxString::FromUTF8(pattern), kinds)) {
    const std::string path = directory + entry.name.utf8_string();
    if (path.size() > kMaxLength) continue;
    callback(PathBuffer(path.c_str()));
  }

  // A second listing with "*", so that folders whose names do not match the pattern are still
  // entered.
  for (const auto& entry : ListMirrorDirectory(local, "*", kMirrorDirectories)) {
    if (entry.isLink) continue;
    const std::string sub = directory + entry.name.utf8_string() + "/";
    if (sub.size() > kMaxLength) continue;
    SetText(sub);
    WalkFiles(pattern, findFlags, callback);
    SetText(directory);
  }
}
