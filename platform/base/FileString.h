// A file path split into its directory, its name without extension and its
// extension without the dot (empty when the name has none).
#pragma once

#include <string>

class FileString {
 public:
  explicit FileString(const char* path);

  const std::string& Path() const { return m_path; }
  const std::string& Directory() const { return m_directory; }  // with its last separator
  const std::string& Name() const { return m_name; }
  const std::string& Extension() const { return m_extension; }
  bool HasExtension() const { return !m_extension.empty(); }

 private:
  std::string m_path, m_directory, m_name, m_extension;
};
