/*
 * Checks the case-blind ordering and the wildcard rules with fixed pairs of names, without
 * touching a disk.
 */
#include "plugin/core/files/FatNames.h"

#include <gtest/gtest.h>

TEST(FatNames, CompareIgnoresAsciiCaseOnly) {
  EXPECT_EQ(FatNameCompare("Multi.KML", "MULTI.kml"), 0);
  EXPECT_LT(FatNameCompare("alpha", "BETA"), 0);  // case-blind: a < b
  EXPECT_GT(FatNameCompare("b", "A"), 0);
  // The shorter name ends first with all its letters equal, which decides the order before 'c' is
  // looked at.
  EXPECT_LT(FatNameCompare("AB", "abc"), 0);      // a prefix sorts first
  EXPECT_NE(FatNameCompare("_", "?"), 0);
}

// In "A?C.*" against "ac.x" the '?' takes 'c', then 'C' meets the dot with no star to fall back
// on.
TEST(FatNames, WildcardMatchesLikeTheDrives) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},      // *.* takes names without a dot too
      {"*.*", "A.KPL", true},
      {"*.kpl", "A.KPL", true},
      {"*.KPL", "bank.kpl", true},
      {"*.kpl", "A.KPL.bak", false},
      {"*.kpl", "kpl", false},
      {"*.", "A.KPL", false},
      {"*", ".hidden", true},
      {"A?C.*", "abc.x", true},
      {"A?C.*", "ac.x", false},
      {"*a*b*c", "xxAyyBzzC", true},
      {"*a*b*c", "xxAyyBzz", false},
      {"Multi.KML", "multi.kml", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FatWildcardMatch(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}
