// The drive and folder of a path, and its file name joined again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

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

// "#APPPATH#" at the start of a path stands for the directory set (a relative
// one taken from the working directory, "/" added), by default the program's
// own directory; anywhere else it is text.
TEST(FileString, AppPathMarkStandsForTheSetDirectory) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  const std::string program(exe, static_cast<size_t>(n));
  struct {
    const char* set;
    const char* path;
    std::string resolved;
  } cases[] = {
      {"/opt/host", "#APPPATH#Kivo/replacement.dat", "/opt/host/Kivo/replacement.dat"},
      {"/opt/host/", "#APPPATH#x", "/opt/host/x"},
      {"examples", "#APPPATH#Kivo/r.dat", std::string(cwd) + "/examples/Kivo/r.dat"},
      {"", "#APPPATH#r.dat", program.substr(0, program.rfind('/') + 1) + "r.dat"},
      {"/opt/host", "Kivo/#APPPATH#r.dat", "Kivo/#APPPATH#r.dat"},
      {"/opt/host", "#apppath#r.dat", "#apppath#r.dat"},
  };
  for (auto& c : cases) {
    FileString::SetAppPath(c.set);
    EXPECT_EQ(FileString(c.path).Path(), c.resolved) << c.set << " " << c.path;
  }
  FileString::SetAppPath("");
}

}  // namespace
