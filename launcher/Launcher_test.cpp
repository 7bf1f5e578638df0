// The launcher as a person starts it: the program copied into a folder of
// its own beside "App\Bin\Installer.Exe" (a script that writes down its
// arguments and then waits to be let go), started from another directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/win32/Files.h"
#include "platform/win32/Resources.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A script standing for the installer: it writes "count|arg1|arg2..." to
// `out` and waits until `release` exists.
void PlantInstaller(const fs::path& folder, const fs::path& out, const fs::path& release) {
  fs::create_directories(folder / "App" / "Bin");
  fs::path script = folder / "App" / "Bin" / "Installer.Exe";
  std::ofstream(script) << "#!/bin/sh\n"
                        << "IFS='|'; printf '%s|%s\\n' \"$#\" \"$*\" > '" << out.string() << ".part'\n"
                        << "mv '" << out.string() << ".part' '" << out.string() << "'\n"
                        << "while [ ! -e '" << release.string() << "' ]; do sleep 0.02; done\n";
  fs::permissions(script, fs::perms::owner_all);
}

template <typename F>
bool Within(std::chrono::seconds limit, F condition) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kivo-launcher-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    elsewhere_ = root_ / "elsewhere";
    fs::create_directories(elsewhere_);
    // An installer planted in the directory the launcher is started from.
    PlantInstaller(elsewhere_, root_ / "planted-ran", root_ / "release");
  }
  void TearDown() override {
    std::ofstream(root_ / "release").put('x');
    // Any installer still waiting sees the release and ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    fs::remove_all(root_);
  }

  fs::path Folder(const std::string& name) {
    fs::path folder = root_ / name;
    fs::create_directories(folder);
    fs::copy_file(KIVO_LAUNCHER, folder / "launcher");
    fs::permissions(folder / "launcher", fs::perms::owner_all);
    return folder;
  }

  // Starts the launcher in `folder` from the directory elsewhere; answers its
  // exit code, or -1 when it did not end within the limit.
  int Run(const fs::path& folder) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("KIVO_PROCESS_LOG=" + (root_ / "processes.log").string());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, elsewhere_.c_str());
    std::string output = (root_ / "output").string();
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string program = (folder / "launcher").string();
    char* argv[] = {program.data(), nullptr};
    pid_t pid;
    int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error) return -1;
    int status = 0;
    if (!Within(std::chrono::seconds(20), [&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path root_, elsewhere_;
};

TEST_F(Launcher, StartsTheInstallerBesideItWithTwoArgumentsAndDoesNotWait) {
  for (std::string name : {"medium", "a medium with blanks"}) {
    SCOPED_TRACE(name);
    fs::path folder = Folder(name);
    fs::path out = root_ / (name + ".args");
    PlantInstaller(folder, out, root_ / "release");
    fs::remove(root_ / "processes.log");
    // The installer is still waiting when the launcher has ended.
    EXPECT_EQ(Run(folder), 0);
    EXPECT_FALSE(fs::exists(root_ / "release"));
    ASSERT_TRUE(Within(std::chrono::seconds(20), [&] { return fs::exists(out); })) << "the installer did not start";
    EXPECT_EQ(Read(out), "2|exec??|two\n");
    std::string installer = win32::WindowsPath((folder / "App" / "Bin" / "Installer.Exe").string());
    EXPECT_EQ(Read(root_ / "processes.log"), installer + "\t\"" + installer + "\" exec?? two\t1\t0\t1\n")
        << "application, command line, handles inherited, no creation flags";
    EXPECT_EQ(Read(root_ / "output"), "");
  }
  EXPECT_FALSE(fs::exists(root_ / "planted-ran")) << "the current directory's installer is left alone";
}

TEST_F(Launcher, WithoutAnInstallerItEndsAtOnceAndShowsNothing) {
  fs::path folder = Folder("empty medium");
  EXPECT_EQ(Run(folder), 0);
  EXPECT_FALSE(fs::exists(root_ / "processes.log")) << "no process was created";
  EXPECT_EQ(Read(root_ / "output"), "");
  EXPECT_FALSE(fs::exists(root_ / "planted-ran"));
}

// The test program carries the launcher's resources, as the launcher does.
TEST(LauncherResources, TheOnlyResourceIsIconGroup101WithAWellFormedImage) {
  const win32::ResourceEntry* table = win32::ResourceTable(nullptr);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table[0].id, 101);
  EXPECT_EQ(table[0].dialog, nullptr);
  EXPECT_EQ(table[1].id, 0) << "one resource only";
  const win32::IconGroup* group = win32::FindIconGroupResource(nullptr, 101);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->count, 1);
  const win32::IconImage& image = group->images[0];
  auto word = [&](int at, int bytes) {
    ULONG value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<ULONG>(image.bitmap[at + i]) << (8 * i);
    return value;
  };
  // The bitmap header agrees with the directory entry and the bytes held.
  EXPECT_EQ(word(0, 4), 40u);
  EXPECT_EQ(word(4, 4), image.width);
  EXPECT_EQ(word(8, 4), 2u * image.height);
  EXPECT_EQ(word(12, 2), image.planes);
  EXPECT_EQ(word(14, 2), image.bitCount);
  EXPECT_EQ(1u << image.bitCount, image.colorCount);
  ULONG row = (image.width * image.bitCount + 31) / 32 * 4, maskRow = (image.width + 31) / 32 * 4;
  EXPECT_EQ(image.size, 40 + 4 * image.colorCount + image.height * (row + maskRow));
  EXPECT_EQ(win32::FindDialogResource(nullptr, 101), nullptr);
}

}  // namespace
