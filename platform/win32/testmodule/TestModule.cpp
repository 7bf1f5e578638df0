// A module loaded by the loader and dialog tests.
#include "platform/win32/Resources.h"

// extern "C" keeps the plain name that a lookup such as kResourceTableSymbol needs, and the
// visibility exports it even when the build hides symbols by default.
#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int attaches = 0;
// Points at a counter of the caller, which can still be read after the module and its own data are
// unloaded.
int* detaches = nullptr;

// A control with kStartsGroup opens a group that runs to the next such control: 10 and 11 form
// one, 20 starts another.
const win32::DialogControl kControls[] = {
    {10, win32::ControlKind::AutoRadioButton, "Left", win32::kStartsGroup, 7, 7, 50, 10},
    {11, win32::ControlKind::AutoRadioButton, "Right", 0, 7, 20, 50, 10},
    {20, win32::ControlKind::RadioButton, "Manual", win32::kStartsGroup, 7, 33, 50, 10},
    {30, win32::ControlKind::AutoCheckBox, "Locked", win32::kStartsGroup | win32::kDisabled, 7, 46, 50, 10},
    {40, win32::ControlKind::Edit, "", win32::kStartsGroup, 70, 7, 60, 12},
    {1, win32::ControlKind::DefaultPushButton, "OK", win32::kStartsGroup, 70, 60, 50, 14},
    {2, win32::ControlKind::PushButton, "Cancel", 0, 130, 60, 50, 14},
    {50, win32::ControlKind::Trackbar, "", win32::kStartsGroup, 7, 60, 60, 14},
};
// The last number is the count of rows in kControls and must change with them.
const win32::DialogTemplate kDialog = {"Test dialog", "MS Sans Serif", 8, 200, 80, kControls, 8};
}  // namespace

// The row of id 0 ends every scan of the table, so new rows go before it.
MODULE_EXPORT const win32::ResourceEntry Win32ResourceTable[] = {{7, &kDialog}, {0, nullptr}};

MODULE_EXPORT int Attaches() { return attaches; }
MODULE_EXPORT void CountDetachesIn(int* counter) { detaches = counter; }

MODULE_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == 1) ++attaches;
  if (reason == 0 && detaches) ++*detaches;
  return TRUE;
}
