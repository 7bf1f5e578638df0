// A file path split into its drive, its directory, its name without
// extension and its extension without the dot (empty when the name has none).
#pragma once

#include <string>

class FileString {
 public:
  // A path that begins with "#APPPATH#" begins with the application's
  // directory in its place.
  explicit FileString(const char* path);

  // What "#APPPATH#" stands for: the directory given ("/" added when missing,
  // a relative one taken from the working directory), by default the
  // directory of the running program.
  static void SetAppPath(const std::string& directory);
  static std::string AppPath();

  const std::string& Path() const { return m_path; }
  const std::string& Directory() const { return m_directory; }  // with drive and last separator
  // The drive letter of a path that starts with one ("c" of "c:\k\x.wav").
  const std::string& Drive() const { return m_drive; }
  // The directory after the drive without its last separator; a root
  // directory stays "/" (or "\"); empty when the path names none.
  const std::string& Folder() const { return m_folder; }
  const std::string& Name() const { return m_name; }
  const std::string& Extension() const { return m_extension; }
  bool HasExtension() const { return !m_extension.empty(); }
  // Appends the file name with its extension to out.
  void GetFile(std::string& out) const;

 private:
  std::string m_path, m_directory, m_drive, m_folder, m_name, m_extension;
};
