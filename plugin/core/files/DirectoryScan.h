#pragma once
// A scan of one directory of the mirror's /IF drive, name by name: the
// entries matching "*." + extension, sorted by name ignoring ASCII case,
// each handed out without its extension.

#include <wx/string.h>

#include <cstdint>
#include <vector>

class Variant;

class DirectoryScan {
 public:
  // Bytes of the name buffer; longer names are cut to fit with their end.
  static constexpr size_t kNameBufferBytes = 552;

  // directory: relative to /IF, ending in '/' when it names a directory
  // ("DEVICES/"); extension: without the dot, empty meaning "*"; findFlags:
  // 1 files, 2 directories, 0 or 3 both.
  DirectoryScan(const wxString& directory, const wxString& extension, uint32_t findFlags);
  // The same from string variants; a variant that holds no string is empty.
  DirectoryScan(const Variant& directory, const Variant& extension, uint32_t findFlags);
  ~DirectoryScan();
  DirectoryScan(const DirectoryScan&) = delete;
  DirectoryScan& operator=(const DirectoryScan&) = delete;

  // The next name, or null at the end. The first call after construction or
  // Reset reads the mirror; the text stays valid until the next call.
  const char* Next();

  // Starts again at the first entry (reading the mirror afresh).
  void Reset();

 private:
  wxString directory_;
  wxString extension_;
  uint32_t findFlags_;
  uint32_t calls_;  // Next calls since construction or Reset; 0 starts a search
  uint32_t spare_;
  char* nameBuffer_;
  std::vector<wxString> names_;
};
