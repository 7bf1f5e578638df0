/*
 * Resolves the path once in the constructor, opens a uniquely named temporary beside the target,
 * and leaves the caller to write through the stream until Commit closes it and moves it into
 * place. Discard is the shared clean-up for a failed start, for Commit and for the destructor. An
 * empty temporary_ tells it that there is no file to remove.
 */
#include "plugin/core/streams/FileReplacement.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "plugin/core/streams/FileWordStream.h"
#include "plugin/core/files/LocalMirror.h"

namespace {

// The local file a path names: drive paths in the mirror; empty when a drive
// path has no place there.
std::string LocalPath(const wxString& path) {
  if (!IsIFPath(path) && !IsCFPath(path)) return std::string(path.utf8_str());
  wxString local;
  if (!LocalMirror::MapPath(path, local) || local == path) return std::string();
  return std::string(local.utf8_str());
}

}  // namespace

FileReplacement::FileReplacement(const wxString& path, mode_t newFileMode) {
  target_ = LocalPath(path);
  if (target_.empty()) return;
  struct stat st;
  const bool exists = stat(target_.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    stream_ = std::make_unique<FileWordStream>(wxString::FromUTF8(target_.c_str()), "wb");
    return;
  }
  std::vector<char> name(target_.begin(), target_.end());
  const char suffix[] = ".tmp-XXXXXX";
  // sizeof counts the closing zero too, which mkstemp needs because it fills in the X's inside
  // this buffer.
  name.insert(name.end(), suffix, suffix + sizeof suffix);
  const int fd = mkstemp(name.data());
  if (fd < 0) return;
  temporary_.assign(name.data());
  mode_t mode = newFileMode;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    // The mask can only be read by setting it, so it is put back at once. With mask 022, 0666
    // becomes 0644.
    const mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }
  const bool ready = fchmod(fd, mode) == 0;
  close(fd);
  if (ready) stream_ = std::make_unique<FileWordStream>(wxString::FromUTF8(temporary_.c_str()), "wb");
  if (!IsOpen()) Discard();
}

FileReplacement::~FileReplacement() { Discard(); }

bool FileReplacement::IsOpen() const { return stream_ && stream_->IsOpen(); }

WordStream& FileReplacement::Stream() { return *stream_; }

bool FileReplacement::WriteBytes(const void* data, size_t n) { return IsOpen() && stream_->WriteBytes(data, n); }

bool FileReplacement::Commit() {
  if (!IsOpen()) {
    Discard();
    return false;
  }
  stream_->Flush();
  // Asked before Close, because a closed file counts as failed.
  bool ok = !stream_->IsFailed();
  ok = stream_->Close() == 0 && ok;
  stream_.reset();
  if (ok && !temporary_.empty()) ok = std::rename(temporary_.c_str(), target_.c_str()) == 0;
  if (ok) temporary_.clear();
  Discard();
  return ok;
}

void FileReplacement::Discard() {
  stream_.reset();
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}
