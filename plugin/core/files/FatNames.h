#pragma once
// Name rules of the instrument's FAT drives, which the local mirror follows on
// every host: names compare without regard to ASCII case, and wildcard
// patterns match the same way.

#include <wx/string.h>

// Upper-case form of an ASCII letter; every other character stays as it is,
// so that names outside ASCII compare byte for byte.
wxUniChar FatUpper(wxUniChar c);

// <0, 0 or >0 as a sorts before, equals or sorts after b, ignoring ASCII case.
int FatNameCompare(const wxString& a, const wxString& b);

inline bool FatNamesEqual(const wxString& a, const wxString& b) {
  return FatNameCompare(a, b) == 0;
}

// Matches a name against a pattern of literal characters, '*' (any run) and
// '?' (one character), ignoring ASCII case. "*.*" matches every name, also
// one without a dot, as it does on the drives.
bool FatWildcardMatch(const wxString& pattern, const wxString& name);
