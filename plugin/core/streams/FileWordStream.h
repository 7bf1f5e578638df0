#pragma once
// A word stream on a C runtime buffered file. Drive paths (/IF, /CF) always
// open in the local mirror, never at the machine's root; the name of the
// stream is then the mapped local path.

#include <cstdio>
#include <string>

#include <wx/string.h>

#include "plugin/core/streams/WordStream.h"

class FileWordStream : public WordStream {
 public:
  // Opens path with the C runtime mode ("rb", "wb", "r+b", "w+b", ...). A path
  // that does not open is tried once more mapped to the mirror. A null mode
  // opens "Multi.kdp" in the mirror's root for reading, whatever the path.
  FileWordStream(const wxString& path, const char* mode);
  ~FileWordStream() override;

  bool IsOpen() const override { return file_ != nullptr; }
  bool IsFailed() const override;
  int32_t ReadRaw(uint32_t* buffer, int32_t n) override;
  int32_t WriteRaw(const uint32_t* buffer, int32_t n) override;
  int32_t SeekRaw(int32_t offset, int whence) override;
  int32_t TellRaw() const override;
  int32_t LengthRaw() const override;
  void FlushRaw() override;
  int CloseRaw() override;
  bool ReopenRaw() override;
  // Keeps the first n words through a temporary copy beside the file ("~" in
  // place of the name's last character). A copy that fails leaves the file as
  // it was and answers false. A stream opened with a mode that empties the
  // file ("wb", "w+b") is reopened "r+b", so the kept words survive.
  bool TruncateRaw(int32_t n) override;

  // Bytes as they are, for files that are not made of words; answers whether
  // all were written.
  bool WriteBytes(const void* data, size_t n);

  const std::string& GetMode() const { return mode_; }

 private:
  enum class LastOp { None, Read, Write };
  void Open(const wxString& path, const char* mode);
  void SwitchTo(LastOp op);

  std::string mode_;
  std::FILE* file_ = nullptr;
  LastOp lastOp_ = LastOp::None;
};
