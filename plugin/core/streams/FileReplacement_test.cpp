#include "plugin/core/streams/FileReplacement.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "plugin/core/files/TempMirrorFixture.h"
#include "plugin/core/streams/WordStream.h"

namespace {

class FileReplacementTest : public TempMirrorFixture {
 protected:
  std::string Read(const std::string& relative) const {
    std::ifstream in(Local(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The names in the folder of the mirror's IF drive.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Local("IF")))
      names.push_back(entry.path().filename().string());
    return names;
  }
};

bool Save(const wxString& path, size_t words) {
  FileReplacement file(path);
  if (!file.IsOpen()) return false;
  std::vector<uint32_t> data(words, 0x41424344);
  file.Stream().WriteWords(data.data(), static_cast<int32_t>(data.size()));
  return file.Commit();
}

}  // namespace

// The new file takes the old one's place and its permissions; nothing is
// left beside it; without a commit the old file stays.
TEST_F(FileReplacementTest, ANewFileReplacesTheOldOneWithItsPermissions) {
  Put("IF/A.KML", "old!");
  chmod(Local("IF/A.KML").c_str(), 0600);
  ASSERT_TRUE(Save("/IF/A.KML", 2));
  EXPECT_EQ(Read("IF/A.KML"), "DCBADCBA");
  struct stat st;
  ASSERT_EQ(stat(Local("IF/A.KML").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  {
    FileReplacement abandoned("/IF/A.KML");
    ASSERT_TRUE(abandoned.IsOpen());
    const uint32_t word = 7;
    abandoned.Stream().WriteWords(&word, 1);
  }
  EXPECT_EQ(Read("IF/A.KML"), "DCBADCBA");
  EXPECT_EQ(Names(), std::vector<std::string>{"A.KML"});
  EXPECT_FALSE(Save("/IF/NoSuchFolder/B.KML", 1));
}

// A device is written in place and stays the device; its failure is the
// save's.
TEST_F(FileReplacementTest, ASaveToAFullDeviceAnswersFalse) {
  EXPECT_FALSE(Save("/dev/full", 4));
  struct stat st;
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// Past the file-size limit (SIGXFSZ ignored) the save fails and the old file
// is as it was.
TEST_F(FileReplacementTest, ASavePastTheFileSizeLimitLeavesTheOldFile) {
  Put("IF/A.KML", "old!");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(Save("/IF/A.KML", 4096) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save answered true";
  EXPECT_EQ(Read("IF/A.KML"), "old!");
  EXPECT_EQ(Names(), std::vector<std::string>{"A.KML"});
}
