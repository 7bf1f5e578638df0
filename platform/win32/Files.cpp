/*
 * Converts paths by swapping every separator, and derives Windows attributes from what stat and
 * access report about the local file.
 */
#include "platform/win32/Files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/win32/DeviceIo.h"

std::string win32::LocalPath(const char* windowsPath) {
  std::string path = windowsPath ? windowsPath : "";
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string win32::WindowsPath(const std::string& localPath) {
  std::string path = localPath;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

DWORD GetFileAttributesA(LPCSTR path) {
  struct stat info;
  // A null or empty path fails like a missing file, before stat sees it.
  if (!path || !*path || stat(win32::LocalPath(path).c_str(), &info) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (S_ISDIR(info.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
  // Asks about this process's own right to write, not the mode bits alone.
  if (access(win32::LocalPath(path).c_str(), W_OK) != 0) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}
