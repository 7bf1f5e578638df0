#pragma once
// A whole profile file read at once: its sections in file order, each with
// its keys. Section and key names match without regard to ASCII case; blanks
// around names and values are dropped; ';' and '#' lines are comments. A
// file that does not open has no sections.
#include <string>
#include <utility>
#include <vector>

#include <wx/string.h>

class hvProfileFile {
 public:
  struct Section {
    wxString name;
    std::vector<std::pair<wxString, wxString>> keys;  // in file order
  };

  explicit hvProfileFile(const wxString& path);

  int GetSectionCount() const { return static_cast<int>(sections_.size()); }
  const Section& GetSection(int index) const { return sections_[static_cast<size_t>(index)]; }
  // The first value of the key in the section; false when it is absent.
  bool GetValue(int section, const wxString& key, wxString* value) const;

 private:
  std::vector<Section> sections_;
};
