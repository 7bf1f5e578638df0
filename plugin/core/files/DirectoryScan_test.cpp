/*
 * Runs scans over a temporary mirror that the fixture fills through Put. The tests check which
 * entries a directory, extension and flag select, the order and form of the names, and what Reset
 * does. They go through the public calls alone.
 */
#include "plugin/core/files/DirectoryScan.h"

#include "plugin/core/files/TempMirrorFixture.h"
#include "plugin/core/values/Variant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies each name into a string at once, because the next call to Next reuses the buffer. The
// scan is left at its end.
std::vector<std::string> Drain(DirectoryScan& scan) {
  std::vector<std::string> names;
  while (const char* name = scan.Next()) names.push_back(name);
  return names;
}

}  // namespace

using DirectoryScanTest = TempMirrorFixture;

// The rows with ".." expect nothing: in "DEVICES/../../CF/" the first ".." removes DEVICES and the
// second would remove IF, which the mapping refuses.
TEST_F(DirectoryScanTest, ListsMatchingEntriesSortedWithoutExtensions) {
  Put("IF/DEVICES/zeta.KML");
  Put("IF/DEVICES/Alpha.kml");
  Put("IF/DEVICES/beta.KPL");
  Put("IF/DEVICES/README");
  Put("IF/DEVICES/Multi/");
  struct Case {
    const char* directory;
    const char* extension;
    uint32_t flags;
    std::vector<std::string> names;
  } cases[] = {
      {"DEVICES/", "kml", 1, {"Alpha", "zeta"}},
      {"devices/", "KML", 1, {"Alpha", "zeta"}},
      {"DEVICES/", "", 1, {"Alpha", "beta", "README", "zeta"}},
      {"DEVICES/", "", 2, {"Multi"}},
      {"DEVICES/", "*", 0, {"Alpha", "beta", "Multi", "README", "zeta"}},
      {"MISSING/", "", 0, {}},
      {"../", "", 0, {}},  // above the drive root
      {"DEVICES/../../CF/", "", 0, {}},
  };
  for (const auto& c : cases) {
    DirectoryScan scan(c.directory, c.extension, c.flags);
    EXPECT_EQ(Drain(scan), c.names) << c.directory << " " << c.extension << " " << c.flags;
    // A drained scan keeps answering null instead of starting over.
    EXPECT_EQ(scan.Next(), nullptr);
  }
}

TEST_F(DirectoryScanTest, TakesStringVariants) {
  Put("IF/DEVICES/Multi/");
  Put("IF/DEVICES/x.kml");
  Variant directory, extension, notAString;
  directory.SetCString("DEVICES/");
  // An integer variant counts as an empty extension and so as "*"; flag 2 then leaves just the
  // directory.
  notAString.SetInteger(4);
  DirectoryScan folders(directory, notAString, 2);
  EXPECT_EQ(Drain(folders), (std::vector<std::string>{"Multi"}));
  extension.SetCString("KML");
  DirectoryScan files(directory, extension, 1);
  EXPECT_EQ(Drain(files), (std::vector<std::string>{"x"}));
}

TEST_F(DirectoryScanTest, ResetStartsAgainAndSeesNewEntries) {
  Put("IF/A.KPL");
  DirectoryScan scan("", "kpl", 1);
  ASSERT_NE(scan.Next(), nullptr);
  EXPECT_EQ(scan.Next(), nullptr);
  // Added after the listing was taken, so only the read that follows Reset can show it.
  Put("IF/B.kpl");
  scan.Reset();
  EXPECT_EQ(Drain(scan), (std::vector<std::string>{"A", "B"}));
}

TEST_F(DirectoryScanTest, LongNamesAreCutToTheBuffer) {
  // With ".kpl" the file name has 244 bytes, which the host accepts, and the stem fits the
  // 552-byte buffer whole.
  const std::string longName(240, 'n');  // the host allows 255 bytes
  Put("IF/" + longName + ".kpl");
  DirectoryScan scan("", "kpl", 1);
  const char* name = scan.Next();
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string(name), longName);
  EXPECT_LT(std::string(name).size(), DirectoryScan::kNameBufferBytes);
}
