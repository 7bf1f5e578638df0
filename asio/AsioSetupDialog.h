#pragma once
// The setup dialog (resource 101): buffer size and input configuration,
// written to the registry on OK. Its end value is 1 when a setting was
// written, 0 otherwise.
#include "platform/win32/Dialogs.h"

constexpr WORD kSetupDialogResource = 101;

// Buffer-size buttons are value + 1001 (1001, for 64 frames, has no button);
// channel buttons are value + 1010.
constexpr int kFirstBufferSizeId = 1001;
constexpr int kLastBufferSizeId = 1005;
constexpr int kFirstChannelsId = 1010;
constexpr int kLastChannelsId = 1012;
constexpr int kSimulatedId = 1017;

INT_PTR CALLBACK AsioSetupDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
