/*
 * Checks how path text is packed and cut, and the order, filters and limits of the recursive walk
 * over real files in a temporary mirror. The Walk helper collects the paths handed to the callback
 * and checks after each walk that the buffer holds its starting path again.
 */
#include "plugin/core/files/PathBuffer.h"

#include "plugin/core/files/TempMirrorFixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

TEST(PathBufferText, CopiesAndCutsToTheBuffer) {
  EXPECT_EQ(PathBuffer(static_cast<const char*>(nullptr)).Text(), "");
  // The first character sits in the lowest byte: 0x2F '/', 0x49 'I', 0x46 'F', 0x2F '/'.
  EXPECT_EQ(PathBuffer("/IF/").Words()[0], 0x2F46492Fu);
  const std::string longPath(400, 'p');
  PathBuffer cut(longPath.c_str());
  EXPECT_EQ(cut.Length(), 259u);
  // Word 64 holds characters 256 to 259: three 'p' (0x70) and the zero.
  EXPECT_EQ(cut.Words()[64], 0x00707070u);  // the last byte stays the terminator
  const uint32_t packed[] = {0x2F46432Fu, 0x00000041u};  // "/CF/A"
  EXPECT_EQ(PathBuffer(packed).Text(), "/CF/A");
}

using WalkFilesTest = TempMirrorFixture;

namespace {

std::vector<std::string> Walk(const char* start, const char* pattern, uint32_t flags) {
  std::vector<std::string> seen;
  PathBuffer buffer(start);
  buffer.WalkFiles(pattern, flags, [&](const PathBuffer& p) { seen.push_back(p.Text()); });
  EXPECT_EQ(buffer.Text(), start);
  return seen;
}

}  // namespace

TEST_F(WalkFilesTest, VisitsMatchingFilesDepthFirstInNameOrder) {
  Put("IF/top.KPL");
  Put("IF/Banks/b.kpl");
  Put("IF/Banks/A.KPL");
  Put("IF/Banks/notes.txt");
  Put("IF/Banks/Deep/x.Kpl");
  Put("IF/alpha/c.kpl");
  Put("CF/other.kpl");
  // A directory's own matches come before those of its subdirectories, and "alpha" precedes
  // "Banks" because case is ignored.
  EXPECT_EQ(Walk("/IF/", "*.kpl", 0),
            (std::vector<std::string>{"/IF/top.KPL", "/IF/alpha/c.kpl", "/IF/Banks/A.KPL",
                                      "/IF/Banks/b.kpl", "/IF/Banks/Deep/x.Kpl"}));
  EXPECT_EQ(Walk("/IF/", "*", PathBuffer::kFindDirectories),
            (std::vector<std::string>{"/IF/alpha", "/IF/Banks", "/IF/Banks/Deep"}));
  EXPECT_EQ(Walk("/CF/", "*.*", 0), (std::vector<std::string>{"/CF/other.kpl"}));
  EXPECT_TRUE(Walk("/IF/../", "*.*", 0).empty());
}

TEST_F(WalkFilesTest, SkipsPathsTooLongAndDoesNotFollowDirectoryLinks) {
  Put("IF/a.kpl");
  Put("IF/loop/b.kpl");
  // Following this link would report the files of IF again below /IF/loop/back/.
  ASSERT_EQ(symlink(Local("IF").c_str(), Local("IF/loop/back").c_str()), 0);
  // A name that fits the host but not the 259-character device path.
  const std::string deep = "IF/" + std::string(200, 'd') + "/";
  // This path has 205 + 64 = 269 characters and is skipped; "short.kpl" in the same folder makes
  // 214 and is reported.
  Put(deep + std::string(60, 'f') + ".kpl");
  Put(deep + "short.kpl");
  const auto seen = Walk("/IF/", "*.kpl", 0);
  const std::vector<std::string> expected = {"/IF/a.kpl",
                                             "/" + deep + "short.kpl", "/IF/loop/b.kpl"};
  EXPECT_EQ(seen, expected);
}
