#pragma once
// Processes of this machine. CreateProcessA starts a real program: the
// application name is a Windows path (see Files.h), the command line is
// split as the target's runtime splits it (blanks separate, double quotes
// group, backslashes escape only a quote) and the pieces become the new
// program's arguments. Every call is recorded for tests; when the
// environment names a file in KIVO_PROCESS_LOG, each record is also
// appended there as one line (application, command line, inherit flag,
// creation flags in hex, created 1 or 0; tab-separated), so a test can see
// what another program asked for.
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

struct STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  BYTE* lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
};
static_assert(sizeof(STARTUPINFOA) == 68, "start-up record");

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
static_assert(sizeof(PROCESS_INFORMATION) == 16, "process record");

// The environment block is "name=value" strings, each ended by a zero, and a
// final zero; none inherits this process's. No directory keeps the current one.
BOOL CreateProcessA(LPCSTR application, LPSTR commandLine, SECURITY_ATTRIBUTES* processSecurity,
                    SECURITY_ATTRIBUTES* threadSecurity, BOOL inheritHandles, DWORD creationFlags, LPVOID environment,
                    LPCSTR currentDirectory, STARTUPINFOA* startup, PROCESS_INFORMATION* information);
// STILL_ACTIVE while the process runs. Waiting on a process handle waits for its end.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD code);
[[noreturn]] void ExitProcess(UINT code);

namespace win32 {

struct ProcessCreation {
  std::string application;  // as given ("" for none)
  std::string commandLine;
  bool inheritHandles;
  DWORD creationFlags;
  bool created;
};

// The calls since the last kernel reset (or ClearProcessCreations), in order.
std::vector<ProcessCreation> ProcessCreations();
void ClearProcessCreations();
// The command line split into its arguments, as the target's runtime does.
std::vector<std::string> SplitCommandLine(const char* commandLine);
// The arguments joined into a command line whose arguments split into them
// again (the line a program's WinMain gets after the program's name).
std::string JoinCommandLine(int count, char** arguments);

namespace detail {
bool WaitForProcess(HANDLE handle, DWORD milliseconds, DWORD* result);
bool CloseProcessHandle(HANDLE handle);
}  // namespace detail

}  // namespace win32
