/*
 * Runs the device file calls against a temporary mirror directory. Put lays out the starting
 * files, each call takes a device path such as /IF/BANKS/A.KPL, and IsDir and IsFile then look for
 * the result by its path inside the mirror. Answers are compared only with zero, since any other
 * value means success.
 */
#include "plugin/core/DeviceFiles.h"

#include "plugin/core/TempMirrorFixture.h"

#include <gtest/gtest.h>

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
  // A directory gives 0 even when it is empty, and it must still be there afterwards.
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
  // With the target taken, the call answers 0 and the source keeps its name.
  EXPECT_EQ(RenameDeviceFile("/IF/BANKS/A.KPL", "/IF/BANKS/B.KPL"), 0);
  EXPECT_TRUE(IsFile("IF/BANKS/A.KPL"));
  EXPECT_EQ(RenameDeviceFile("/IF/BANKS/MISSING", "/IF/BANKS/C.KPL"), 0);
  // One bad path of the two is enough to refuse the move.
  EXPECT_EQ(RenameDeviceFile("/IF/BANKS/A.KPL", "/IF/../../A.KPL"), 0);
  EXPECT_TRUE(IsFile("IF/BANKS/A.KPL"));
}

// Needs no mirror fixture, because the answer does not depend on the path.
TEST(DeviceSpace, MirrorAnswersTheLargestSizeForEveryPath) {
  for (const char* path : {"/IF/", "/CF/", "relative", ""}) {
    EXPECT_EQ(GetDeviceFreeSpace(path), 0x7FFFFFFFu);
    EXPECT_EQ(GetDeviceTotalSpace(path), 0x7FFFFFFFu);
  }
}
