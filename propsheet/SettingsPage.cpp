/*
 * Runs the settings dialog. Initialisation opens the service key, reads three values into a
 * process-wide copy and puts them on the controls. From then on the controls hold the state: a
 * trackbar's repaint derives the texts from the positions, and Apply writes what the controls
 * show, not the copy. The key stays open until WM_DESTROY because Apply writes through it.
 */
#include "propsheet/SettingsPage.h"

#include <cstdio>

#include "platform/win32/PropertySheets.h"
#include "platform/wdm/kernel/Registry.h"
#include "platform/win32/Registry.h"
#include "propsheet/DriverReload.h"

namespace {

constexpr DWORD kLargestShown = 32;

// Process-wide, as the page keeps it: open from initialisation to destruction.
HKEY serviceKey = nullptr;
DriverSettingsValues values = {2, 1, 1};

// A value counts only when it reads as exactly four bytes.
DWORD ReadValue(const char* name, DWORD fallback) {
  // The size goes in as the room available and comes back as the length stored. Two stored bytes
  // read well but fail the size test, eight do not fit, and both give the fallback. The type is
  // not looked at.
  DWORD value = 0, size = sizeof value, type = 0;
  if (RegQueryValueExA(serviceKey, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      size != sizeof value)
    return fallback;
  // Only the top is capped here: 40 becomes 32, while 0 and 1 pass and are left to the trackbar
  // ranges.
  return value > kLargestShown ? kLargestShown : value;
}

int Position(HWND page, int trackbar) {
  return static_cast<int>(SendDlgItemMessageA(page, trackbar, TBM_GETPOS, 0, 0));
}

void ShowNumber(HWND page, int id, const char* format, int number) {
  char text[16];
  std::snprintf(text, sizeof text, format, number);
  SetDlgItemTextA(page, id, text);
}

void Show(HWND page) {
  // Ranges go before positions because a trackbar holds a new position within its range: a stored
  // NumIRPs of 1 ends up at 2. The texts are then read back from the trackbars, so they match what
  // is held.
  SendDlgItemMessageA(page, kNumIRPsId, TBM_SETRANGE, TRUE, MAKELONG(2, 32));
  SendDlgItemMessageA(page, kNumURBsPerIRPId, TBM_SETRANGE, TRUE, MAKELONG(1, 32));
  SendDlgItemMessageA(page, kNumIRPsId, TBM_SETPOS, TRUE, static_cast<LPARAM>(values.NumIRPs));
  SendDlgItemMessageA(page, kNumURBsPerIRPId, TBM_SETPOS, TRUE, static_cast<LPARAM>(values.NumURBsPerIRP));
  ShowNumber(page, kNumIRPsTextId, "%d", Position(page, kNumIRPsId));
  ShowNumber(page, kNumURBsPerIRPTextId, "%d", Position(page, kNumURBsPerIRPId));
  CheckDlgButton(page, kCompatibilityId, values.HasToAcquireDevice == 0 ? BST_CHECKED : BST_UNCHECKED);
}

BOOL Initialise(HWND page) {
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kServiceKeyPath, 0, KEY_ALL_ACCESS, &serviceKey) != ERROR_SUCCESS) {
    serviceKey = nullptr;
    // The page still appears, with the template's texts, since FALSE from WM_INITDIALOG does not
    // close a dialog.
    return FALSE;
  }
  values.NumIRPs = ReadValue("NumIRPs", 2);
  values.NumURBsPerIRP = ReadValue("NumURBsPerIRP", 1);
  values.HasToAcquireDevice = ReadValue("HasToAcquireDevice", 1);
  Show(page);
  return TRUE;
}

void Redrawn(HWND page, int trackbar) {
  ShowNumber(page, trackbar == kNumIRPsId ? kNumIRPsTextId : kNumURBsPerIRPTextId, "%d", Position(page, trackbar));
  // The latency needs both positions, whichever trackbar was repainted; the largest, 32 x 32,
  // gives "1024 ms".
  ShowNumber(page, kLatencyTextId, "%d ms", Position(page, kNumIRPsId) * Position(page, kNumURBsPerIRPId));
}

}  // namespace

DriverSettingsValues ShownSettings() { return values; }

void ApplySettings(HWND page) {
  // The check box is inverted: checked is written as 0, unchecked as 1.
  DWORD written[3] = {static_cast<DWORD>(Position(page, kNumIRPsId)),
                      static_cast<DWORD>(Position(page, kNumURBsPerIRPId)),
                      IsDlgButtonChecked(page, kCompatibilityId) == BST_CHECKED ? 0u : 1u};
  const char* names[3] = {"NumIRPs", "NumURBsPerIRP", "HasToAcquireDevice"};
  // Without an open key the writes fail; the reload requests still go out.
  for (int i = 0; i < 3; ++i)
    RegSetValueExA(serviceKey, names[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&written[i]), sizeof written[i]);
  SendReloadRequests();
}

INT_PTR CALLBACK SettingsPageProcedure(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return Initialise(page);
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header) return FALSE;
      if (header->idFrom == kNumIRPsId || header->idFrom == kNumURBsPerIRPId) {
        // Custom draw arrives when a trackbar repaints, so the texts follow a move without any
        // scroll message being handled.
        if (header->code != NM_CUSTOMDRAW) return FALSE;
        Redrawn(page, static_cast<int>(header->idFrom));
        return TRUE;
      }
      if (header->code != PSN_APPLY) return FALSE;
      ApplySettings(page);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) != kSetDefaultsId) return FALSE;
      // Acquire mode and two of each; written only by Apply.
      SendDlgItemMessageA(page, kNumIRPsId, TBM_SETPOS, TRUE, 2);
      SendDlgItemMessageA(page, kNumURBsPerIRPId, TBM_SETPOS, TRUE, 2);
      CheckDlgButton(page, kCompatibilityId, BST_UNCHECKED);
      return TRUE;
    case WM_DESTROY:
      if (serviceKey) RegCloseKey(serviceKey);
      // Cleared so that a later page whose key does not open cannot write through, or close, the
      // old handle.
      serviceKey = nullptr;
      return TRUE;
    default: return FALSE;
  }
}
