/*
 * Compares and matches names by folding both sides through FatUpper, one character at a time, so
 * the ordering and the wildcard test agree on which letters are equal.
 */
#include "plugin/core/files/FatNames.h"

wxUniChar FatUpper(wxUniChar c) {
  if (c >= 'a' && c <= 'z') return wxUniChar(c.GetValue() - 'a' + 'A');
  return c;
}

int FatNameCompare(const wxString& a, const wxString& b) {
  auto ia = a.begin(), ib = b.begin();
  for (; ia != a.end() && ib != b.end(); ++ia, ++ib) {
    const auto ca = FatUpper(*ia).GetValue(), cb = FatUpper(*ib).GetValue();
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (ia == a.end()) return ib == b.end() ? 0 : -1;
  return 1;
}

bool FatWildcardMatch(const wxString& pattern, const wxString& name) {
  // Handled apart because the loop below would demand a real dot for "*.*".
  if (pattern == "*.*" || pattern == "*") return true;
  // Iterative glob with one backtrack point: linear in practice and never
  // recursive, whatever the pattern.
  size_t p = 0, n = 0, starP = wxString::npos, starN = 0;
  const size_t pl = pattern.length(), nl = name.length();
  while (n < nl) {
    if (p < pl && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pl && (pattern[p] == '?' || FatUpper(pattern[p]) == FatUpper(name[n]))) {
      ++p;
      ++n;
    } else if (starP != wxString::npos) {
      // On a mismatch the latest '*' takes one more character and matching resumes behind it. For
      // "*.kpl" and "a.b.kpl" the first dot matches, 'k' fails against 'b', and the star grows
      // until it covers "a.b".
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pl && pattern[p] == '*') ++p;
  return p == pl;
}
