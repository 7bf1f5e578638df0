/*
 * Pins down how a device path string is taken apart into drive, components, name and extension,
 * and how those fields are stored. The first test runs a table of paths through the accessors; the
 * next checks the raw words, whose layout the accessors hide. The rest cover empty components,
 * word-packed input and texts too long for their fields. Each test builds its own objects and
 * shares no state.
 */
#include "plugin/core/files/DevicePath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Parsed {
  const char* path;
  uint32_t drive;
  std::vector<std::string> components;
  const char* name;
  const char* extension;
  const char* nameWithExtension;
};

}  // namespace

// A row with drive 3 expects no components and no name, even for "/XY/B/C/A.B". A dot in first
// place belongs to the name, so ".cfg" has no extension, while "x." keeps its dot only in the
// joined form.
TEST(DevicePath, ParsesDriveComponentsAndName) {
  const Parsed cases[] = {
      {"/IF/TOOLS/Multi/Multi.KML", 1, {"TOOLS", "Multi"}, "Multi", "KML", "Multi.KML"},
      {"/CF/A.KPL", 2, {}, "A", "KPL", "A.KPL"},
      {"/XY/A.B", 3, {}, "", "", ""},
      {"/XY/B/C/A.B", 3, {}, "", "", ""},
      {"A/.cfg", 0, {"A"}, ".cfg", "", ".cfg"},
      {"/CF", 2, {}, "", "", ""},
      {"/IF", 1, {}, "", "", ""},
      {"/IFX", 3, {}, "", "", ""},
      {"/if/A.B", 3, {}, "", "", ""},  // the parser compares the drive exactly
      {"/IF/BANKS/", 1, {"BANKS"}, "", "", ""},
      {"/IF/", 1, {}, "", "", ""},
      {"", 0, {}, "", "", ""},
      {"Name", 0, {}, "Name", "", "Name"},
      {"a.b.c", 0, {}, "a.b", "c", "a.b.c"},
      {"x.", 0, {}, "x", "", "x."},
      {"a/b/c/d", 0, {"a", "b", "c"}, "d", "", "d"},
  };
  for (const auto& c : cases) {
    DevicePath p(c.path);
    EXPECT_EQ(p.GetDrive(), c.drive) << c.path;
    // A wrong count ends the whole test here, so the rows after it are not checked.
    ASSERT_EQ(p.GetComponentCount(), c.components.size()) << c.path;
    for (size_t i = 0; i < c.components.size(); ++i)
      EXPECT_EQ(p.GetComponent(int(i)), c.components[i]) << c.path << " #" << i;
    EXPECT_EQ(p.GetName(), c.name) << c.path;
    EXPECT_EQ(p.GetExtension(), c.extension) << c.path;
    EXPECT_EQ(p.GetNameWithExtension(), c.nameWithExtension) << c.path;
  }
}

TEST(DevicePath, ComponentsAreWordPackedWithTheirSpacing) {
  // TOOLS (5) takes 8 bytes, AB (2) 8, X (1) 4, ABCD (4) 8.
  DevicePath p("/IF/TOOLS/AB/X/ABCD/f");
  const uint32_t* w = p.ComponentWords();
  // The first character sits in the lowest byte: 'T' is 0x54, the last two digits of the word.
  EXPECT_EQ(w[0], 0x4C4F4F54u);  // "TOOL"
  EXPECT_EQ(w[1], 0x00000053u);  // "S"
  EXPECT_EQ(w[2], 0x00004241u);  // "AB"
  // AB is followed by a full zero word and X starts at word 4, so stepping by length plus one,
  // rounded up to a word, would miss it.
  EXPECT_EQ(w[3], 0u);
  EXPECT_EQ(w[4], 0x00000058u);  // "X"
  EXPECT_EQ(w[5], 0x44434241u);  // "ABCD"
  EXPECT_EQ(w[6], 0u);
  EXPECT_EQ(p.GetComponent(-5), "TOOLS");
  EXPECT_EQ(p.GetComponent(3), "ABCD");
  EXPECT_EQ(p.GetComponent(4), "");
  EXPECT_EQ(p.NameWords()[0], 0x66u);
}

TEST(DevicePath, EmptyComponentTakesNoPlaceInTheIndex) {
  DevicePath p("a//b/c");
  // The count includes the empty component but the index skips it, so the last index below the
  // count reads as empty.
  EXPECT_EQ(p.GetComponentCount(), 3u);
  EXPECT_EQ(p.GetComponent(0), "a");
  EXPECT_EQ(p.GetComponent(1), "b");
  EXPECT_EQ(p.GetComponent(2), "");
}

TEST(DevicePath, ReadsWordPackedInput) {
  const uint32_t words[] = {0x2F46492Fu, 0x2E412F42u, 0x0042u};  // "/IF/B/A.B"
  DevicePath p(words);
  EXPECT_EQ(p.GetDrive(), 1u);
  EXPECT_EQ(p.GetComponent(0), "B");
  EXPECT_EQ(p.GetNameWithExtension(), "A.B");
  // The cast chooses between the two pointer constructors; a bare nullptr would be ambiguous.
  EXPECT_EQ(DevicePath(static_cast<const uint32_t*>(nullptr)).GetDrive(), 0u);
}

TEST(DevicePath, TooManyComponentsMakeTheDriveOther) {
  std::string path = "/IF";
  for (int i = 0; i < 40; ++i) path += "/comp" + std::to_string(i);  // 8 bytes each
  path += "/file.kpl";
  DevicePath p(path.c_str());
  EXPECT_EQ(p.GetDrive(), 3u);
  EXPECT_EQ(p.GetName(), "");
  // 256 bytes of components at 8 bytes each leave room for 32 at most.
  EXPECT_LE(p.GetComponentCount(), 32u);
  // One long component that cannot fit at all.
  DevicePath q(("/IF/" + std::string(300, 'x') + "/a").c_str());
  EXPECT_EQ(q.GetDrive(), 3u);
  EXPECT_EQ(q.GetComponentCount(), 0u);
}

TEST(DevicePath, LongNamesAreCutToTheirFields) {
  const std::string stem(200, 'n'), ext(100, 'e');
  DevicePath p(("/IF/" + stem + "." + ext).c_str());
  EXPECT_EQ(p.GetDrive(), 1u);
  // Each field gives up one byte to its end: 80, 40 and 120 bytes hold 79, 39 and 119 characters.
  // The stem alone fills the joined field, so neither dot nor extension reaches it.
  EXPECT_EQ(p.GetName(), std::string(79, 'n'));
  EXPECT_EQ(p.GetExtension(), std::string(39, 'e'));
  EXPECT_EQ(p.GetNameWithExtension(), std::string(119, 'n'));
}
