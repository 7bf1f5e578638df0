#pragma once
// A whole file written so that a failure never leaves a damaged one: the
// words go to a new file beside the old one (same directory, the old file's
// permissions, or newFileMode when there is none yet), which is renamed over
// it once every write, the flush and the close succeeded. A path that names
// something other than a regular file (a device) is written in place and
// never renamed over. Drive paths (/IF, /CF) are written in the local mirror.
#include <sys/types.h>

#include <memory>
#include <string>

#include <wx/string.h>

class FileWordStream;
class WordStream;

class FileReplacement {
 public:
  explicit FileReplacement(const wxString& path, mode_t newFileMode = 0666);
  // Without a Commit the new file goes and the old one stays as it was.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  bool IsOpen() const;
  // The stream to write the whole file to; valid while IsOpen().
  WordStream& Stream();
  // Bytes for a file that is not made of words; false when the write failed.
  bool WriteBytes(const void* data, size_t n);
  // True when every write, the flush, the close and the rename succeeded.
  bool Commit();

 private:
  void Discard();

  std::string target_;
  std::string temporary_;  // empty when written in place
  std::unique_ptr<FileWordStream> stream_;
};
