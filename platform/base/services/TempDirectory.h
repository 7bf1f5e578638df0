#pragma once
// Temporary files and directories of a test or script run, below TMPDIR (the
// test command gives every test a directory of its own there; CTest sets
// none), or below /tmp when it is not set. Names end in a unique suffix.
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

// The directory temporary names go below.
inline std::string TempRoot() {
  const char* dir = getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

// A fresh directory of its own, "prefix-XXXXXX"; empty when none could be made.
inline std::string MakeTempDirectory(const char* prefix) {
  const std::string pattern = TempRoot() + "/" + prefix + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  return mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

// A fresh empty file, "prefix-XXXXXX", open for reading and writing: its
// descriptor (-1 on failure), the path in *path.
inline int MakeTempFile(const char* prefix, std::string* path) {
  const std::string pattern = TempRoot() + "/" + prefix + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd >= 0) *path = name.data();
  return fd;
}
