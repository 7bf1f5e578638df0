#pragma once
// Files of this machine under Windows names: a path crosses the stand-in
// with '\' as its separator and is this machine's path with '/' in its
// place (no drive letters; a relative path is relative to the current
// directory, as on the target).
#include <string>

#include "platform/win32/Win32Types.h"

constexpr DWORD MAX_PATH = 260;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;

// The attributes of an existing file or directory; INVALID_FILE_ATTRIBUTES
// (last error ERROR_FILE_NOT_FOUND) when there is none.
DWORD GetFileAttributesA(LPCSTR path);

namespace win32 {
// A Windows path as this machine's path, and back.
std::string LocalPath(const char* windowsPath);
std::string WindowsPath(const std::string& localPath);
}  // namespace win32
