/*
 * Exercises command-line splitting and joining, process creation, and the Windows paths that file
 * and module calls take and give. The splitting test needs no kernel state, while the others run
 * in a fixture that gives each test its own temporary directory. The process test starts a real
 * shell script through CreateProcessA, waits for it, and reads back from a file what the script
 * was given. It then compares the recorded calls, so the started program and the record are
 * checked against the same strings.
 */
#include "platform/win32/Processes.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/wdm/kernel/KernelTestFixture.h"
#include "platform/win32/DeviceIo.h"
#include "platform/win32/Files.h"
#include "platform/win32/Loader.h"
#include "platform/win32/Threads.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(CommandLines, SplitAsTheTargetsRuntimeSplits) {
  struct Case {
    const char* line;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"", {}},
      {"  prog  a\tb  ", {"prog", "a", "b"}},
      {"\"C:\\a dir\\prog.exe\" exec?? two", {"C:\\a dir\\prog.exe", "exec??", "two"}},
      {"p \"a b\"c d\"\"e", {"p", "a bc", "de"}},
      {"p a\\\\b \\\"q\\\" \"x\\\\\" y", {"p", "a\\\\b", "\"q\"", "x\\", "y"}},
      {"p \"say \"\"hi\"\"\"", {"p", "say \"hi\""}},
      {"\"C:\\dir\\\" x", {"C:\\dir\\", "x"}},  // the program's name takes backslashes as they are
  };
  for (const Case& c : cases) EXPECT_EQ(win32::SplitCommandLine(c.line), c.arguments) << c.line;
  // These arguments need care when joined: an empty one, one with a blank, and backslashes at the
  // end or before a quote.
  std::vector<std::string> arguments = {"plain", "", "with blank", "quote\"d", "trail\\", "x\\\"y"};
  std::vector<char*> pointers;
  for (std::string& a : arguments) pointers.push_back(a.data());
  std::string joined = win32::JoinCommandLine(static_cast<int>(pointers.size()), pointers.data());
  // The first piece is split by the program name's own backslash rule, so a name is put in front
  // and dropped again before comparing.
  std::vector<std::string> split = win32::SplitCommandLine(("prog " + joined).c_str());
  split.erase(split.begin());
  EXPECT_EQ(split, arguments) << joined;
}

class ProcessTest : public wdm::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    // mkdtemp replaces the six X characters in place, so the string holds the real directory name
    // only after the call.
    std::string pattern = (fs::temp_directory_path() / "kivo-process-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    fs::remove_all(root_);
    KernelTest::TearDown();
  }
  static std::string Read(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path root_;
};

TEST_F(ProcessTest, AProgramStartsWithItsArgumentsAndIsRecorded) {
  fs::create_directories(root_ / "a dir");
  fs::path script = root_ / "a dir" / "Prog.Exe";
  // The first character of IFS joins "$*", so the script writes the argument count, the arguments
  // and its directory with bars between them. Its exit code of 3 is checked below.
  std::ofstream(script) << "#!/bin/sh\nIFS='|'; printf '%s|%s|%s' \"$#\" \"$*\" \"$(pwd)\" > \"$OUT\"\nexit 3\n";
  fs::permissions(script, fs::perms::owner_all);
  std::string application = win32::WindowsPath(script.string());
  // The application path holds a blank, so it is quoted to stay a single argument.
  std::string line = "\"" + application + "\" exec?? \"two words\"";
  std::string out = "OUT=" + (root_ / "out").string();
  std::vector<char> environment(out.begin(), out.end());
  // The first zero ends the OUT string and the second ends the block.
  environment.push_back(0);
  environment.push_back(0);
  std::string directory = win32::WindowsPath(root_.string());
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  ASSERT_TRUE(CreateProcessA(application.c_str(), line.data(), nullptr, nullptr, TRUE, 0x10, environment.data(),
                             directory.c_str(), &startup, &started));
  EXPECT_EQ(WaitForSingleObject(started.hProcess, 20000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(started.hProcess, &code));
  EXPECT_EQ(code, 3u);
  EXPECT_TRUE(CloseHandle(started.hThread));
  EXPECT_TRUE(CloseHandle(started.hProcess));
  EXPECT_FALSE(CloseHandle(started.hProcess));
  // The count is 2 because the shell leaves the script's own name out. The root is made canonical
  // so that links in the temporary path do not matter.
  EXPECT_EQ(Read(root_ / "out"), "2|exec??|two words|" + fs::canonical(root_).string());

  std::string missing = win32::WindowsPath((root_ / "none.exe").string());
  std::string missingLine = missing;
  EXPECT_FALSE(CreateProcessA(missing.c_str(), missingLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &started));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  std::vector<std::string> calls;
  for (const win32::ProcessCreation& c : win32::ProcessCreations())
    calls.push_back(c.application + "|" + c.commandLine + "|" + std::to_string(c.inheritHandles) + "|" +
                    std::to_string(c.creationFlags) + "|" + std::to_string(c.created));
  // The failed start is recorded as well, with 0 in the last place. The flags 0x10 appear as
  // decimal 16.
  EXPECT_THAT(calls, ElementsAre(application + "|" + line + "|1|16|1", missing + "|" + missing + "|0|0|0"));
}

TEST_F(ProcessTest, FilesAndModulesAnswerWithWindowsPaths) {
  std::ofstream(root_ / "file") << "x";
  // Only the directory bit is tested, since a plain file may carry other attributes.
  EXPECT_EQ(GetFileAttributesA(win32::WindowsPath((root_ / "file").string()).c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(GetFileAttributesA(win32::WindowsPath(root_.string()).c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA(win32::WindowsPath((root_ / "none").string()).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  std::string self = win32::WindowsPath(fs::read_symlink("/proc/self/exe").string());
  char name[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameA(nullptr, name, sizeof name), self.size());
  EXPECT_EQ(name, self);
  EXPECT_EQ(GetModuleFileNameA(nullptr, name, 5), 5u) << "cut to fit";
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // A buffer of 5 holds four characters and the closing zero, though the call answers 5.
  EXPECT_EQ(std::string(name), self.substr(0, 4));
  HMODULE module = LoadLibraryA(KIVO_TEST_MODULE);
  ASSERT_NE(module, nullptr);
  EXPECT_GT(GetModuleFileNameA(module, name, sizeof name), 0u);
  EXPECT_EQ(name, win32::WindowsPath(fs::canonical(KIVO_TEST_MODULE).string()));
  FreeLibrary(module);
}

}  // namespace
