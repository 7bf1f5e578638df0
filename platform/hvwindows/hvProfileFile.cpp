/*
 * Parses an INI-style file in one pass of the constructor and answers lookups from memory, so
 * later changes to the file are not seen. Keys go to the section opened last; those before the
 * first section are dropped.
 */
#include "platform/hvwindows/hvProfileFile.h"

#include <cstdio>

hvProfileFile::hvProfileFile(const wxString& path) {
  std::FILE* in = path.empty() ? nullptr : std::fopen(path.utf8_str(), "rb");
  if (in == nullptr) return;
  std::string line;
  int c = 0;
  while (c != EOF) {
    line.clear();
    while ((c = std::fgetc(in)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    // Trimming both ends also removes the CR of a CRLF line ending.
    wxString text = wxString::FromUTF8(line.c_str()).Trim().Trim(false);
    if (text.empty() || text[0] == ';' || text[0] == '#') continue;
    if (text[0] == '[') {
      const int close = text.Find(']');
      if (close == wxNOT_FOUND) continue;
      // For "[Main]" close is 5, so Mid(1, 4) gives "Main". A repeated name starts a further
      // section and is not merged.
      sections_.push_back(Section{text.Mid(1, static_cast<size_t>(close - 1)).Trim().Trim(false), {}});
      continue;
    }
    const int equals = text.Find('=');
    if (sections_.empty() || equals == wxNOT_FOUND) continue;
    // The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c".
    sections_.back().keys.emplace_back(text.Left(static_cast<size_t>(equals)).Trim(),
                                       text.Mid(static_cast<size_t>(equals) + 1).Trim(false));
  }
  std::fclose(in);
}

bool hvProfileFile::GetValue(int section, const wxString& key, wxString* value) const {
  if (section < 0 || section >= GetSectionCount()) return false;
  for (const auto& entry : sections_[static_cast<size_t>(section)].keys) {
    if (entry.first.IsSameAs(key, false)) {
      if (value != nullptr) *value = entry.second;
      return true;
    }
  }
  return false;
}
