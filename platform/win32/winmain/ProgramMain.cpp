#include <string>
#include <vector>

#include "platform/win32/Loader.h"
#include "platform/win32/winmain/WinMain.h"

std::string win32::JoinCommandLine(int count, char** arguments) {
  std::string line;
  for (int i = 0; i < count; ++i) {
    std::string a = arguments[i];
    if (!line.empty() || i > 0) line += ' ';
    if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) {
      line += a;
      continue;
    }
    line += '"';
    size_t slashes = 0;
    for (char c : a) {
      if (c == '\\') {
        ++slashes;
        continue;
      }
      line.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
      slashes = 0;
      line += c;
    }
    line.append(slashes * 2, '\\');
    line += '"';
  }
  return line;
}

int main(int argc, char** argv) {
  std::string line = win32::JoinCommandLine(argc > 1 ? argc - 1 : 0, argv + 1);
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back(0);
  return WinMain(GetModuleHandleA(nullptr), nullptr, buffer.data(), SW_SHOWDEFAULT);
}
