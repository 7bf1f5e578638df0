/*
 * Reads values back from a temporary profile file whose lines cover the parser's edge cases. The
 * fixture writes the file before each test and saves the host's profile path, which is
 * process-wide, so that it can be put back afterwards. The tests then reach the file through the
 * host path or by an explicit argument.
 */
#include "platform/hvwindows/Profile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/services/TempDirectory.h"
#include "platform/hvwindows/HostProfilePath.h"

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string made;
    int fd = MakeTempFile("kivo-profile", &made);
    ASSERT_GE(fd, 0);
    path_ = made;
    FILE* f = fdopen(fd, "wb");
    // The same key stands first in [Other] with a wrong value, so a lookup that ignored sections
    // would fail. Line ends are mixed and the last line has none.
    std::fputs(
        "; comment line\n"
        "[Other]\n"
        "kivo=/wrong/\n"
        "[ StaticPath ]\r\n"
        "  # another comment\n"
        "  KIVO =  /tmp/mirror/  \r\n"
        "empty=\n"
        "noequals\n"
        "[Sampler]\n"
        "LockAll=1",
        f);
    // Closing flushes the text to disk, which must happen before a test opens the file by name; it
    // also closes fd.
    std::fclose(f);
    previous_ = hvGetHostProfilePath();
  }
  void TearDown() override {
    hvSetHostProfilePath(previous_);
    std::remove(path_.c_str());
  }
  std::string path_;
  wxString previous_;
};

TEST_F(ProfileTest, ReadsValuesOfTheHostProfile) {
  hvSetHostProfilePath(path_);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"staticpath", "kivo", "/tmp/mirror/"},   // names ignore case, blanks trimmed
      {"Sampler", "LockAll", "1"},              // last line without a line feed
      {"staticpath", "empty", ""},              // present but empty
      {"staticpath", "missing", "default"},     // absent key
      {"nosection", "kivo", "default"},         // absent section
      {"staticpath", "noequals", "default"},    // a line without '=' is no key
  };
  for (const Case& c : cases)
    EXPECT_EQ(hvGetPrivateProfileWxString(c.section, c.key, "default"), c.expected)
        << c.section << "/" << c.key;
}

TEST_F(ProfileTest, AnExplicitFileOverridesTheHostProfile) {
  // With no host path and no file argument there is nothing to open, so the default comes back.
  hvSetHostProfilePath("");
  EXPECT_EQ(hvGetPrivateProfileWxString("staticpath", "kivo", "d:/halvard/kivo/"),
            "d:/halvard/kivo/");
  EXPECT_EQ(hvGetPrivateProfileWxString("staticpath", "kivo", "x", path_), "/tmp/mirror/");
}

TEST_F(ProfileTest, AMissingFileGivesTheDefault) {
  // Here a path is set but no such file exists, so the open itself fails.
  hvSetHostProfilePath(path_ + ".absent");
  EXPECT_EQ(hvGetPrivateProfileWxString("staticpath", "kivo", "d:/halvard/kivo/"),
            "d:/halvard/kivo/");
}

}  // namespace
