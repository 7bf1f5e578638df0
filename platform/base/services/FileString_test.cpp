// The drive and folder of a path, and its file name joined again.
#include <gtest/gtest.h>

#include "platform/base/services/FileString.h"

namespace {

TEST(FileString, DriveFolderAndFile) {
  struct {
    const char* path;
    const char* drive;
    const char* folder;
    const char* file;
  } cases[] = {
      {"/IF/Demo/x.KML", "", "/IF/Demo", "x.KML"}, {"c:\\k\\bass.AIF", "c", "\\k", "bass.AIF"},
      {"C:x.kpf", "C", "", "x.kpf"},               {"/top", "", "/", "top"},
      {"plain", "", "", "plain"},                  {"d/.hidden", "", "d", ".hidden"},
  };
  for (auto& c : cases) {
    FileString f(c.path);
    EXPECT_EQ(f.Drive(), c.drive) << c.path;
    EXPECT_EQ(f.Folder(), c.folder) << c.path;
    std::string file = "<";
    f.GetFile(file);
    EXPECT_EQ(file, std::string("<") + c.file) << c.path;
  }
}

}  // namespace
