/*
 * Tests which file a device path opens, using files that each hold a distinct first word. The base
 * fixture supplies the mirror, and this one adds a directory under the working directory, so the
 * same relative path can exist in both places. The last test loads whole objects by the same kinds
 * of path.
 */
#include "plugin/core/files/DeviceFileOpen.h"

#include "plugin/core/objects/CPersistent.h"
#include "plugin/core/streams/FileWordStream.h"
#include "plugin/core/objects/ObjectStream.h"
#include "plugin/core/objects/ObjectTypeIds.h"
#include "plugin/core/streams/WordFileFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Starts from 0, so the files under test hold other values.
uint32_t FirstWord(FileWordStream* stream) {
  uint32_t word = 0;
  stream->ReadWord(&word);
  return word;
}

}  // namespace

class DeviceFileOpenTest : public WordFileFixture {
 protected:
  void SetUp() override {
    WordFileFixture::SetUp();
    // A directory below the working directory for relative paths.
    char templ[] = "kivo-relative-XXXXXX";
    // mkdtemp replaces the X characters in templ itself, so the name is copied only afterwards.
    ASSERT_NE(mkdtemp(templ), nullptr);
    relative_ = templ;
  }
  void TearDown() override {
    wxFileName::Rmdir(relative_, wxPATH_RMDIR_RECURSIVE);
    WordFileFixture::TearDown();
  }
  // Writes one word straight into the working directory, past the mirror.
  void PutRelative(const std::string& name, uint32_t word) {
    FILE* f = std::fopen((relative_ + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(&word, 4, 1, f);
    std::fclose(f);
  }
  std::string relative_;
};

TEST_F(DeviceFileOpenTest, RelativePathPrefersTheMirrorsInternalDrive) {
  // The same relative path exists twice: 0x1F marks the mirror's copy and 0x2E the one in the
  // working directory.
  PutWords("IF/" + relative_ + "/A.KPL", {0x1F});
  PutRelative("A.KPL", 0x2E);
  std::unique_ptr<FileWordStream> mirrored(OpenDeviceFile(relative_ + "/A.KPL", "rb"));
  ASSERT_TRUE(mirrored);
  EXPECT_EQ(FirstWord(mirrored.get()), 0x1Fu);
  // In any case, as on the drive.
  std::unique_ptr<FileWordStream> upper(OpenDeviceFile(relative_ + "/a.kpl", "rb"));
  ASSERT_TRUE(upper);
  EXPECT_EQ(FirstWord(upper.get()), 0x1Fu);

  // With the internal drive gone, the first try fails and the unchanged path is opened.
  wxFileName::Rmdir(Local("IF"), wxPATH_RMDIR_RECURSIVE);
  std::unique_ptr<FileWordStream> asGiven(OpenDeviceFile(relative_ + "/A.KPL", "rb"));
  ASSERT_TRUE(asGiven);
  EXPECT_EQ(FirstWord(asGiven.get()), 0x2Eu);
  EXPECT_EQ(OpenDeviceFile(relative_ + "/MISSING.KPL", "rb"), nullptr);
}

TEST_F(DeviceFileOpenTest, DrivePathsOpenOnlyInTheMirror) {
  PutWords("IF/BANKS/A.KPL", {7});
  PutWords("outside", {8});
  std::unique_ptr<FileWordStream> stream(OpenDeviceFile("/if/banks/A.kpl", "rb"));
  ASSERT_TRUE(stream);
  EXPECT_EQ(FirstWord(stream.get()), 7u);
  // The file "outside" does exist beside IF, so null here means that the climb was refused, not
  // that nothing was found.
  EXPECT_EQ(OpenDeviceFile("/IF/../outside", "rb"), nullptr);
  EXPECT_EQ(OpenFileStream("/IF/../outside", "rb"), nullptr);

  // A creating mode makes the new file inside the mirror.
  std::unique_ptr<FileWordStream> created(OpenFileStream("/IF/BANKS/NEW.KPL", "w+b"));
  ASSERT_TRUE(created);
  EXPECT_TRUE(IsFile("IF/BANKS/NEW.KPL"));
}

TEST_F(DeviceFileOpenTest, LoadObjectFileReadsOneTypedObject) {
  PutWords("IF/OBJ/BARE.OBJ", {1, 0});
  CPersistent* object = LoadObjectFile("OBJ/BARE.OBJ", kObjectTypePersistent);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetObjectType(), 1u);
  object->Delete();
  // The file is the one that just loaded; only the requested type differs, and that alone gives
  // null.
  EXPECT_EQ(LoadObjectFile("/IF/OBJ/BARE.OBJ", kObjectTypeModule), nullptr);
  EXPECT_EQ(LoadObjectFile("/IF/OBJ/MISSING.OBJ", 0), nullptr);
}
