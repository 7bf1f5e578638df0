#include "plugin/core/streams/FileWordStream.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "plugin/core/files/LocalMirror.h"

namespace {

std::FILE* OpenLocal(const wxString& path, const char* mode) {
  return std::fopen(path.utf8_str(), mode);
}

bool IsDrivePath(const wxString& path) { return IsIFPath(path) || IsCFPath(path); }

// The local path of a drive path, or empty when it has none (a path that
// climbs out of its drive, or /CF with a root too short to map it).
wxString MappedDrivePath(const wxString& path) {
  wxString local;
  if (!LocalMirror::MapPath(path, local) || local == path) return wxString();
  return local;
}

}  // namespace

FileWordStream::FileWordStream(const wxString& path, const char* mode) { Open(path, mode); }

FileWordStream::~FileWordStream() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  mode_.clear();
}

void FileWordStream::Open(const wxString& path, const char* mode) {
  mode_ = mode ? mode : "";
  SetName(std::string(path.utf8_str()));
  lastOp_ = LastOp::None;
  if (!mode) {
    file_ = OpenLocal(LocalMirror::GetRoot() + "Multi.kdp", "rb");
    return;
  }
  if (IsDrivePath(path)) {
    const wxString local = MappedDrivePath(path);
    if (local.empty()) return;
    file_ = OpenLocal(local, mode);
    if (file_) SetName(std::string(local.utf8_str()));
    return;
  }
  file_ = OpenLocal(path, mode);
}

void FileWordStream::SwitchTo(LastOp op) {
  // The C runtime needs a positioning call between reading and writing.
  if (lastOp_ != LastOp::None && lastOp_ != op) std::fseek(file_, 0, SEEK_CUR);
  lastOp_ = op;
}

bool FileWordStream::IsFailed() const { return !file_ || std::ferror(file_); }

int32_t FileWordStream::ReadRaw(uint32_t* buffer, int32_t n) {
  if (!file_) return -1;
  if (n <= 0) return 0;
  SwitchTo(LastOp::Read);
  const size_t bytes = std::fread(buffer, 1, sizeof(uint32_t) * static_cast<size_t>(n), file_);
  // A last partial word counts, with its missing bytes zero.
  std::memset(reinterpret_cast<char*>(buffer) + bytes, 0,
              sizeof(uint32_t) * static_cast<size_t>(n) - bytes);
  return static_cast<int32_t>((bytes + 3) / 4);
}

int32_t FileWordStream::WriteRaw(const uint32_t* buffer, int32_t n) {
  if (!file_) return -1;
  if (n <= 0) return 0;
  SwitchTo(LastOp::Write);
  return static_cast<int32_t>(std::fwrite(buffer, sizeof(uint32_t), static_cast<size_t>(n), file_));
}

bool FileWordStream::WriteBytes(const void* data, size_t n) {
  if (!file_) return false;
  if (n == 0) return true;
  DropReadAhead();
  SwitchTo(LastOp::Write);
  return std::fwrite(data, 1, n, file_) == n;
}

int32_t FileWordStream::SeekRaw(int32_t offset, int whence) {
  if (!file_ || (whence == 0 && offset < 0)) return -1;
  int origin;
  switch (whence) {
    case 0: origin = SEEK_SET; break;
    case 1: origin = SEEK_CUR; break;
    case 2: origin = SEEK_END; break;
    default: return -1;
  }
  lastOp_ = LastOp::None;
  return fseeko(file_, static_cast<off_t>(offset) * 4, origin) == 0 ? 0 : -1;
}

int32_t FileWordStream::TellRaw() const {
  if (!file_) return -1;
  const off_t at = ftello(file_);
  // Rounded up like the length, so that a last partial word counts as read.
  return at < 0 ? -1 : static_cast<int32_t>((at + 3) / 4);
}

int32_t FileWordStream::LengthRaw() const {
  if (!file_) return 0;
  if (lastOp_ == LastOp::Write) std::fflush(file_);
  struct stat info;
  if (fstat(fileno(file_), &info) != 0) return 0;
  return static_cast<int32_t>((info.st_size + 3) / 4);
}

void FileWordStream::FlushRaw() {
  if (file_) std::fflush(file_);
}

int FileWordStream::CloseRaw() {
  if (!file_) return 0;
  const int result = std::fclose(file_);
  file_ = nullptr;
  lastOp_ = LastOp::None;
  return result;
}

bool FileWordStream::ReopenRaw() {
  if (file_) return true;
  const std::string mode = mode_;
  Open(wxString::FromUTF8(GetName()), mode.empty() ? nullptr : mode.c_str());
  return file_ != nullptr;
}

bool FileWordStream::TruncateRaw(int32_t n) {
  if (!file_ || n < 0) return false;
  wxString name = wxString::FromUTF8(GetName());
  if (name.empty()) return false;
  // The copy goes beside the file under the name with its last character made
  // '~'; a name that already ends so gets one more, or the copy would empty it.
  wxString temp = name.EndsWith("~") ? name + "~" : name.Left(name.length() - 1) + "~";
  std::FILE* copy = OpenLocal(temp, "wb");
  if (!copy) {
    const wxString mappedName = LocalMirror::MapPath(name);
    const wxString mappedTemp = LocalMirror::MapPath(temp);
    if (mappedName.empty() || mappedTemp.empty()) return false;
    copy = OpenLocal(mappedTemp, "wb");
    if (!copy) return false;
    name = mappedName;
    temp = mappedTemp;
  }

  const int32_t logical = Tell();
  const int32_t keepAt = std::min(logical, n);
  // The copy reads through a handle of its own, so that a write-only stream
  // can be truncated too.
  std::fflush(file_);
  std::FILE* source = OpenLocal(name, "rb");
  bool copied = source != nullptr;
  char block[128 * sizeof(uint32_t)];
  uint64_t left = static_cast<uint64_t>(n) * sizeof(uint32_t);
  while (copied && left > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(left, sizeof block));
    const size_t got = std::fread(block, 1, want, source);
    if (got > 0 && std::fwrite(block, 1, got, copy) != got) copied = false;
    left -= got;
    if (got < want) {
      if (std::ferror(source)) copied = false;
      break;
    }
  }
  if (source) std::fclose(source);
  if (std::fclose(copy) != 0) copied = false;

  if (copied) {
    std::fclose(file_);
    file_ = nullptr;
    // Replaces the file in one step: it is never lost if the move fails.
    copied = std::rename(temp.utf8_str(), name.utf8_str()) == 0;
  }
  if (!copied) {
    std::remove(temp.utf8_str());
    if (!file_) ReopenRaw();
    if (file_) SeekRaw(logical, 0);
    return false;
  }
  if (!mode_.empty() && mode_[0] == 'w') mode_ = "r+b";
  SetName(std::string(name.utf8_str()));
  ReopenRaw();
  if (file_) SeekRaw(keepAt, 0);
  return file_ != nullptr;
}
