/*
 * Checks the mapping from instrument paths to local ones in two settings. The plain tests set a
 * root by text and compare the resulting strings; the LocalMirrorOnDisk tests create real entries
 * and check that lookups adopt their spelling. Roots are set through ScopedMirrorRoot, except
 * where the profile itself is under test.
 */
#include "plugin/core/files/LocalMirror.h"

#include "plugin/core/files/TempMirrorFixture.h"
#include "plugin/core/values/Variant.h"
#include "platform/hvwindows/HostProfilePath.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

TEST(LocalMirror, DrivePrefixIgnoresCaseAndNeedsNothingAfter) {
  struct Case {
    const char* path;
    bool isIF, isCF;
  } cases[] = {
      {"/IF/X", true, false}, {"/cf/X", false, true}, {"/IFOO", true, false},
      {"/If", true, false},   {"IF/X", false, false}, {"/I", false, false},
      {"", false, false},     {"/CF", false, true},   {"/XY/A", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsIFPath(c.path), c.isIF) << c.path;
    EXPECT_EQ(IsCFPath(c.path), c.isCF) << c.path;
  }
  // The cast picks the char overload, the one that can receive a null.
  EXPECT_FALSE(IsIFPath(static_cast<const char*>(nullptr)));
}

TEST(LocalMirror, RootComesFromTheHostProfileOnEveryUse) {
  // The profile path is shared state, so it is kept here and put back at the end for the tests
  // that follow.
  const wxString previous = hvGetHostProfilePath();
  hvSetHostProfilePath(wxString());
  EXPECT_EQ(LocalMirror::GetRoot(), "d:/halvard/kivo/");
  std::string made;
  const int fd = MakeTempFile("kivo-profile", &made);
  const char* name = made.c_str();
  ASSERT_GE(fd, 0);
  // Only the name is needed from here on; the file is written again through a stream below.
  close(fd);
  hvSetHostProfilePath(name);
  EXPECT_EQ(LocalMirror::GetRoot(), "d:/halvard/kivo/");  // no such key yet
  {
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the next read. The section is written in mixed case and must still be found.
    std::ofstream(name) << "[StaticPath]\nkivo=/srv/mirror/\n";
  }
  EXPECT_EQ(LocalMirror::GetRoot(), "/srv/mirror/");
  EXPECT_EQ(LocalMirror::MapPath("/IF/A"), "/srv/mirror/IF/A");
  {
    // The override wins over the profile while it lives, and the profile's value shows again after
    // the block.
    ScopedMirrorRoot root("/tmp/override/");
    EXPECT_EQ(LocalMirror::GetRoot(), "/tmp/override/");
  }
  EXPECT_EQ(LocalMirror::GetRoot(), "/srv/mirror/");
  hvSetHostProfilePath(previous);
  std::remove(name);
}

TEST(LocalMirror, ScopedRootsNest) {
  {
    ScopedMirrorRoot outer("/tmp/a/");
    {
      ScopedMirrorRoot inner("/tmp/b/");
      EXPECT_EQ(LocalMirror::GetRoot(), "/tmp/b/");
    }
    // The inner object restores what it found, the outer override, and not the profile's root.
    EXPECT_EQ(LocalMirror::GetRoot(), "/tmp/a/");
  }
}

// The result is the same with or without a final separator on the root, and a backslash inside it
// stays. "/if/a" gets its drive in capitals but keeps the small "a", while "/IFOO/A" passes the
// prefix test without being the drive IF. "/tmp/../x" shows that an unmapped path keeps even its
// "..".
TEST(LocalMirror, MapPathRule) {
  struct Case {
    const char* root;
    const char* path;
    const char* mapped;
  } cases[] = {
      {"d:/halvard/kivo/", "/IF/BANKS/A.KPL", "d:/halvard/kivo/IF/BANKS/A.KPL"},
      {"d:/halvard/kivo/", "/IF/A", "d:/halvard/kivo/IF/A"},
      {"d:/halvard/kivo", "/IF/A", "d:/halvard/kivo/IF/A"},
      {"d:\\halvard\\kivo\\", "/IF/A", "d:\\halvard\\kivo/IF/A"},
      {"d:/halvard/kivo/", "/CF/A", "d:/halvard/kivo/CF/A"},
      {"x", "/CF/A", "/CF/A"},            // a one-character root maps no /CF path
      {"x", "/IF/A", "x/IF/A"},
      {"d:/halvard/kivo/", "/if/a", "d:/halvard/kivo/IF/a"},  // one drive, any case
      {"d:/halvard/kivo/", "/IFOO/A", "d:/halvard/kivo/IFOO/A"},
      {"d:/halvard/kivo/", "/IF/BANKS/", "d:/halvard/kivo/IF/BANKS/"},
      {"d:/halvard/kivo/", "/IF", "d:/halvard/kivo/IF"},
      {"d:/halvard/kivo/", "/IF/A/../B", "d:/halvard/kivo/IF/B"},
      {"d:/halvard/kivo/", "/IF//A/./B", "d:/halvard/kivo/IF/A/B"},
      {"d:/halvard/kivo/", "BANKS/A.KPL", "BANKS/A.KPL"},  // used as given
      {"d:/halvard/kivo/", "/tmp/../x", "/tmp/../x"},
      {"d:/halvard/kivo/", "IF/X", "IF/X"},
  };
  for (const auto& c : cases) {
    ScopedMirrorRoot root(c.root);
    wxString out;
    EXPECT_TRUE(LocalMirror::MapPath(c.path, out)) << c.path;
    EXPECT_EQ(out, c.mapped) << c.root << " + " << c.path;
  }
}

// In "/IF/A/../../B" the first ".." removes A and the second finds only the drive left, so the
// path is refused although a name follows.
TEST(LocalMirror, DotDotAboveTheDriveRootIsRefused) {
  ScopedMirrorRoot root("d:/halvard/kivo/");
  for (const char* path : {"/IF/..", "/IF/../CF/A", "/CF/A/../../x", "/if/../../etc/passwd",
                           "/IF/A/../../B"}) {
    // Starts with a text so that the check below proves a refusal clears it.
    wxString out = "stale";
    EXPECT_FALSE(LocalMirror::MapPath(path, out)) << path;
    EXPECT_TRUE(out.empty()) << path;
    EXPECT_TRUE(LocalMirror::MapPath(wxString(path)).empty()) << path;
  }
  wxString out;
  // The first component counts as the drive here even when it is neither IF nor CF.
  EXPECT_FALSE(LocalMirror::MapUnderRoot("/XY/../..", out));
  Variant refused;
  EXPECT_FALSE(LocalMirror::MapPath("/IF/..", refused));
  EXPECT_STREQ(refused.GetCString(), "");
}

TEST(LocalMirror, MapsIntoAStringVariant) {
  ScopedMirrorRoot root("d:/halvard/kivo/");
  Variant out;
  EXPECT_TRUE(LocalMirror::MapPath("/IF/BANKS/A.KPL", out));
  ASSERT_TRUE(out.IsString());
  EXPECT_STREQ(out.GetCString(), "d:/halvard/kivo/IF/BANKS/A.KPL");
  // Success with an empty result differs from a refusal, which is also empty but answers false.
  EXPECT_TRUE(LocalMirror::MapPath(static_cast<const char*>(nullptr), out));
  EXPECT_STREQ(out.GetCString(), "");
}

using LocalMirrorOnDisk = TempMirrorFixture;

// The drive is first spelt CF and the lookup then finds "cf" on disk. In the last row NEW is
// missing, so it and everything below it are joined as written.
TEST_F(LocalMirrorOnDisk, LookupsFindEntriesInAnyCase) {
  Put("IF/Banks/Bank01.kpl");
  Put("cf/Tools/x.kml");
  struct Case {
    const char* path;
    std::string expected;
  } cases[] = {
      {"/IF/BANKS/BANK01.KPL", Local("IF/Banks/Bank01.kpl")},
      {"/if/banks/bank01.kpl", Local("IF/Banks/Bank01.kpl")},
      {"/CF/TOOLS/X.KML", Local("cf/Tools/x.kml")},  // drive directory in lower case
      {"/IF/BANKS/NEW/A.KPL", Local("IF/Banks/NEW/A.KPL")},  // missing parts as given
  };
  for (const auto& c : cases) EXPECT_EQ(LocalMirror::MapPath(c.path), c.expected) << c.path;
}

// Needs a host whose file system keeps "a.kpl" and "A.KPL" apart. "A.kpl" equals neither exactly,
// so the order of names decides, and the capital 'K' comes before the small one.
TEST_F(LocalMirrorOnDisk, ExactNameWinsOverAnotherCase) {
  Put("IF/a.kpl", "lower");
  Put("IF/A.KPL", "upper");
  EXPECT_EQ(LocalMirror::MapPath("/IF/A.KPL"), Local("IF/A.KPL"));
  EXPECT_EQ(LocalMirror::MapPath("/IF/a.kpl"), Local("IF/a.kpl"));
  EXPECT_EQ(LocalMirror::MapPath("/IF/A.kpl"), Local("IF/A.KPL"));  // first in name order
}
