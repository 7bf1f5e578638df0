#include "plugin/core/files/DeviceFiles.h"

#include "plugin/core/files/TempMirrorFixture.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/filefn.h>

using DeviceFiles = TempMirrorFixture;

TEST_F(DeviceFiles, CreateDirectoryMakesEveryComponentButTheLast) {
  EXPECT_NE(CreateDeviceDirectory("/IF/BANKS/NEW/A.KPL"), 0);
  EXPECT_TRUE(IsDir("IF/BANKS/NEW"));
  EXPECT_FALSE(IsDir("IF/BANKS/NEW/A.KPL"));
  EXPECT_FALSE(IsFile("IF/BANKS/NEW/A.KPL"));
  // Everything exists now: no call creates a directory.
  EXPECT_EQ(CreateDeviceDirectory("/IF/BANKS/NEW/A.KPL"), 0);
  // Existing directories are found in any case; one-character names are made.
  EXPECT_NE(CreateDeviceDirectory("/if/banks/new/X/Y/"), 0);
  EXPECT_TRUE(IsDir("IF/BANKS/NEW/X/Y"));
  EXPECT_EQ(CreateDeviceDirectory("/IF/../x/"), 0);  // climbs out of the drive
}

TEST_F(DeviceFiles, DeleteRemovesFilesOnly) {
  Put("IF/Banks/A.KPL");
  Put("IF/Empty/");
  EXPECT_NE(DeleteDeviceFile("/IF/BANKS/a.kpl"), 0);
  EXPECT_FALSE(IsFile("IF/Banks/A.KPL"));
  EXPECT_EQ(DeleteDeviceFile("/IF/BANKS/a.kpl"), 0);  // gone already
  EXPECT_EQ(DeleteDeviceFile("/IF/Empty"), 0);
  EXPECT_TRUE(IsDir("IF/Empty"));
  EXPECT_EQ(DeleteDeviceFile("/IF/../CF/x"), 0);
}

TEST_F(DeviceFiles, RenameMovesWithinTheMirrorAndKeepsAnExistingTarget) {
  Put("IF/BANKS/A.KP~", "new");
  Put("IF/BANKS/B.KPL", "keep");
  EXPECT_NE(RenameDeviceFile("/IF/banks/a.kp~", "/IF/BANKS/A.KPL"), 0);
  EXPECT_TRUE(IsFile("IF/BANKS/A.KPL"));
  EXPECT_FALSE(IsFile("IF/BANKS/A.KP~"));
  EXPECT_EQ(RenameDeviceFile("/IF/BANKS/A.KPL", "/IF/BANKS/B.KPL"), 0);
  EXPECT_TRUE(IsFile("IF/BANKS/A.KPL"));
  EXPECT_EQ(RenameDeviceFile("/IF/BANKS/MISSING", "/IF/BANKS/C.KPL"), 0);
  EXPECT_EQ(RenameDeviceFile("/IF/BANKS/A.KPL", "/IF/../../A.KPL"), 0);
  EXPECT_TRUE(IsFile("IF/BANKS/A.KPL"));
}

TEST(DeviceSpace, MirrorAnswersTheLargestSizeForEveryPath) {
  for (const char* path : {"/IF/", "/CF/", "relative", ""}) {
    EXPECT_EQ(GetDeviceFreeSpace(path), 0x7FFFFFFFu);
    EXPECT_EQ(GetDeviceTotalSpace(path), 0x7FFFFFFFu);
  }
}

TEST(DeviceFilesUnplaced, DrivePathsTheMirrorCannotPlaceTouchNothing) {
  // A one-character root maps no /CF path and an empty root leaves /IF paths
  // as they are: either would otherwise act at the machine's root.
  const wxString name = wxString::Format("kivo-unplaced-%d", int(getpid()));
  const struct {
    const char* root;
    const char* drive;
  } cases[] = {{"x", "/CF"}, {"", "/IF"}};
  for (const auto& c : cases) {
    ScopedMirrorRoot root(c.root);
    const wxString drive = c.drive;
    const bool driveExisted = wxDirExists(drive);
    EXPECT_EQ(CreateDeviceDirectory(drive + "/" + name + "/"), 0) << c.drive;
    EXPECT_FALSE(wxDirExists(drive + "/" + name)) << c.drive;
    wxRmdir(drive + "/" + name);  // tidy up after a failure
    if (!driveExisted) wxRmdir(drive);
  }
}
