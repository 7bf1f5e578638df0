#include "platform/base/FileString.h"

FileString::FileString(const char* path) : m_path(path ? path : "") {
  size_t slash = m_path.find_last_of("/\\");
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  m_directory = m_path.substr(0, nameStart);
  std::string file = m_path.substr(nameStart);
  size_t dot = file.rfind('.');
  // A leading dot names a hidden file rather than starting an extension.
  if (dot == std::string::npos || dot == 0) {
    m_name = file;
  } else {
    m_name = file.substr(0, dot);
    m_extension = file.substr(dot + 1);
  }
}
