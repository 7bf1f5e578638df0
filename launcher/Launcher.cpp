// The setup launcher: started from the distribution medium, it starts the
// installer that lies beside it and ends at once, without waiting for it.
#include <cstring>
#include <string>

#include "platform/win32/DeviceIo.h"
#include "platform/win32/Files.h"
#include "platform/win32/Loader.h"
#include "platform/win32/Processes.h"
#include "platform/win32/winmain/WinMain.h"

namespace {

constexpr const char* kInstaller = ".\\App\\Bin\\Installer.Exe";

// The installer beside the launcher's own file, never in the current
// directory (where anyone may have put a program of that name).
bool InstallerPath(char* path, size_t size) {
  char self[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  if (length == 0 || length >= sizeof self) return false;
  const char* slash = std::strrchr(self, '\\');
  size_t folder = slash ? static_cast<size_t>(slash - self) + 1 : 0;
  const char* rest = kInstaller + 2;  // without ".\"
  if (folder + std::strlen(rest) + 1 > size) return false;
  std::memcpy(path, self, folder);
  std::strcpy(path + folder, rest);
  return true;
}

// Starts the program in place of this one with the launcher's environment:
// when it cannot be found or started, answers -1; when it started, this
// process ends with 0 at once.
int StartInPlace(const char* path, const char* const* arguments) {
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return -1;
  // The arguments joined with single blanks; the program's path quoted, so
  // that a folder with blanks still gives the program its own arguments.
  std::string line = std::string("\"") + arguments[0] + "\"";
  for (const char* const* a = arguments + 1; *a; ++a) line += std::string(" ") + *a;
  std::string commandLine = line;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  if (!CreateProcessA(path, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started))
    return -1;
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  ExitProcess(0);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char path[MAX_PATH];
  if (!InstallerPath(path, sizeof path)) return 0;
  char copy[MAX_PATH];
  std::strcpy(copy, path);
  const char* const arguments[] = {copy, "exec??", "two", nullptr};
  // Nothing is shown when the installer is missing or does not start.
  StartInPlace(path, arguments);
  return 0;
}
