/*
 * Looks up one value by scanning a profile file from the top on each call, with nothing cached.
 * Lines are read raw, trimmed, and then taken as comment, section header or key. A flag records
 * whether the latest header names the wanted section, so a section that appears twice is searched
 * in both places. The first matching key ends the scan.
 */
#include "platform/hvwindows/Profile.h"

#include <cstdio>
#include <string>

#include "platform/hvwindows/HostProfilePath.h"

namespace {

std::string Trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// Folds only a-z, so bytes of multi-byte UTF-8 characters must match exactly.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// An empty line still answers true; false means the end with nothing left. "a\nb" gives "a", then
// "b", then false.
bool ReadLine(std::FILE* file, std::string& line) {
  line.clear();
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    if (c == '\n') return true;
    line.push_back(static_cast<char>(c));
  }
  return !line.empty();
}

}  // namespace

wxString hvGetPrivateProfileWxString(const wxString& section, const wxString& key,
                                     const wxString& defaultValue, const wxString& file) {
  wxString path = file.empty() ? hvGetHostProfilePath() : file;
  if (path.empty()) return defaultValue;
  std::FILE* in = std::fopen(path.utf8_str(), "rb");
  if (!in) return defaultValue;

  const std::string wantedSection = Trim(std::string(section.utf8_str()));
  const std::string wantedKey = Trim(std::string(key.utf8_str()));
  bool inSection = false;
  std::string line;
  wxString result = defaultValue;
  while (ReadLine(in, line)) {
    std::string text = Trim(line);
    if (text.empty() || text[0] == ';' || text[0] == '#') continue;
    if (text[0] == '[') {
      size_t close = text.find(']');
      // For "[ StaticPath ]" close is 13, so 12 characters are taken and trimmed to "StaticPath".
      // A header without ']' ends the current section.
      inSection = close != std::string::npos &&
                  SameName(Trim(text.substr(1, close - 1)), wantedSection);
      continue;
    }
    if (!inSection) continue;
    // Splits at the first '=', so a value may itself contain '='.
    size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    if (SameName(Trim(text.substr(0, equals)), wantedKey)) {
      result = wxString::FromUTF8(Trim(text.substr(equals + 1)).c_str());
      break;
    }
  }
  std::fclose(in);
  return result;
}
