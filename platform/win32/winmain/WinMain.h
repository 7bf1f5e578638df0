#pragma once
// The entry of a windowed program. The stand-in's own `main` (library
// win32_winmain) calls it with the program's module, no previous instance,
// the command line after the program's name and SW_SHOWDEFAULT, and ends
// with its answer.
#include "platform/win32/Win32Types.h"

constexpr int SW_SHOWDEFAULT = 10;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
