#pragma once
// The "Settings" page (dialog resource 13): the bus driver's three settings
// under its service key, shown on two trackbars and a check box; Apply
// writes them and tells every running instance of the bus driver to reload
// them.
#include "platform/win32/Dialogs.h"

constexpr WORD kSettingsPageResource = 13;

constexpr int kAudioSetupId = 1000;
constexpr int kSetDefaultsId = 1011;
constexpr int kNumIRPsId = 1023;          // trackbar, 2 to 32
constexpr int kNumURBsPerIRPId = 1024;    // trackbar, 1 to 32
constexpr int kNumIRPsTextId = 1025;
constexpr int kNumURBsPerIRPTextId = 1026;
constexpr int kLatencyTextId = 1028;      // NumIRPs x NumURBsPerIRP milliseconds
constexpr int kCompatibilityId = 1030;    // checked: compatibility mode (HasToAcquireDevice 0)

constexpr const char* kServiceKeyPath = "SYSTEM\\CurrentControlSet\\Services\\HVUSB";

// The values as the page last read them.
struct DriverSettingsValues {
  DWORD NumIRPs;
  DWORD NumURBsPerIRP;
  DWORD HasToAcquireDevice;
};

INT_PTR CALLBACK SettingsPageProcedure(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// Writes what the page shows and sends the reload request to every
// started or opened instance of the bus driver.
void ApplySettings(HWND page);

// The values of the last initialisation (the defaults before any).
DriverSettingsValues ShownSettings();
