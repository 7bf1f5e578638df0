/*
 * Splits a path into its parts once, in the constructor, after putting AppPath in place of a
 * leading mark. The directory set by SetAppPath is shared by the whole process and affects only
 * paths built afterwards.
 */
#include "platform/base/services/FileString.h"

#include <algorithm>
#include <cctype>

#include <unistd.h>

namespace {

constexpr char kAppPathMark[] = "#APPPATH#";

std::string& AppPathSetting() {
  static std::string path;
  return path;
}

std::string WithSlash(std::string directory) {
  if (directory.empty() || directory.back() != '/') directory += '/';
  return directory;
}

}  // namespace

void FileString::SetAppPath(const std::string& directory) {
  std::string path = directory;
  if (!path.empty() && path[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) path = WithSlash(cwd) + path;
  }
  AppPathSetting() = path.empty() ? std::string() : WithSlash(path);
}

std::string FileString::AppPath() {
  if (!AppPathSetting().empty()) return AppPathSetting();
  char exe[4096];
  // readlink adds no final zero, so the string is built from the length it answers.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "./";
  std::string path(exe, static_cast<size_t>(n));
  return path.substr(0, path.find_last_of('/') + 1);
}

FileString::FileString(const char* path) : m_path(path ? path : "") {
  if (m_path.compare(0, sizeof kAppPathMark - 1, kAppPathMark) == 0)
    m_path = AppPath() + m_path.substr(sizeof kAppPathMark - 1);
  size_t slash = m_path.find_last_of("/\\");
  // For "c:\k\bass.AIF" the last separator is at 4, so the name starts at 5; the folder runs from
  // 2 and is "\k" once its last separator is dropped.
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  m_directory = m_path.substr(0, nameStart);
  size_t folderStart = 0;
  if (m_path.size() >= 2 && m_path[1] == ':' && std::isalpha(static_cast<unsigned char>(m_path[0]))) {
    m_drive = m_path.substr(0, 1);
    folderStart = 2;
  }
  if (nameStart > folderStart) {
    m_folder = m_path.substr(folderStart, nameStart - folderStart);
    // A single character is the root directory and keeps its separator.
    if (m_folder.size() > 1) m_folder.pop_back();
  }
  // "C:x.kpf" has no separator, so nameStart is 0 and folderStart, 2, keeps the drive out of the
  // name.
  std::string file = m_path.substr(std::max(nameStart, folderStart));
  // Only the last dot counts: "x.tar.gz" has the name "x.tar" and the extension "gz".
  size_t dot = file.rfind('.');
  // A leading dot names a hidden file rather than starting an extension.
  if (dot == std::string::npos || dot == 0) {
    m_name = file;
  } else {
    m_name = file.substr(0, dot);
    m_extension = file.substr(dot + 1);
  }
}

void FileString::GetFile(std::string& out) const {
  out += m_name;
  if (HasExtension()) out += "." + m_extension;
}
