#pragma once
// The module loader over the system's dynamic loader: a module is a shared
// library of this machine, loaded by its path. A module that exports
// "DllMain" is told of its attach (reason 1) and detach (reason 0).
#include "platform/win32/Win32Types.h"

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;

using DllMainRoutine = BOOL(WINAPI*)(HINSTANCE instance, DWORD reason, LPVOID reserved);

HMODULE LoadLibraryA(LPCSTR path);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// The module loaded under that file name (ignoring ASCII case and the folder);
// none names the program itself. No module of that name: none.
HMODULE GetModuleHandleA(LPCSTR name);
BOOL DisableThreadLibraryCalls(HMODULE module);
// The module's file as a Windows path (see Files.h); none names the program.
// Answers the length written; a name that does not fit is cut to size - 1
// characters and answers `size` (last error ERROR_INSUFFICIENT_BUFFER).
DWORD GetModuleFileNameA(HMODULE module, LPSTR name, DWORD size);

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOA) == 148, "version record");
// The system of the target: Windows 98 (4.10), platform 1.
BOOL GetVersionExA(OSVERSIONINFOA* info);

namespace win32 {
// The program's own module (what GetModuleHandleA answers for no name).
HMODULE ProgramModule();
// Modules that turned off their thread notifications (by handle).
bool ThreadCallsDisabled(HMODULE module);
// Modules loaded now, with their load counts.
int LoadCount(HMODULE module);
}  // namespace win32
