/*
 * Turns the C entry point into a WinMain call, with the arguments after the program's name joined
 * into one line.
 */
#include <string>
#include <vector>

#include "platform/win32/Loader.h"
#include "platform/win32/Processes.h"
#include "platform/win32/winmain/WinMain.h"

int main(int argc, char** argv) {
  std::string line = win32::JoinCommandLine(argc > 1 ? argc - 1 : 0, argv + 1);
  // WinMain takes a writable, null-terminated string, so the line is copied and the terminator
  // added by hand.
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back(0);
  return WinMain(GetModuleHandleA(nullptr), nullptr, buffer.data(), SW_SHOWDEFAULT);
}
