// The library's resources: the setup dialog, 205 x 94 dialog units.
#include "asio/AsioSetupDialog.h"

namespace {

using win32::ControlKind;

// The dialog procedure computes values from these ids, so they must stay consecutive and in value
// order: 1004 - 1001 = 3 selects 512 samples, 1012 - 1010 = 2 selects 6 record channels. The
// kStartsGroup marks at 1002, 1010 and OK keep the two sets of radio buttons apart. Ids 1 and 2
// are IDOK and IDCANCEL.
const win32::DialogControl kSetupControls[] = {
    {1002, ControlKind::RadioButton, "&128 samples (4 ms)", win32::kStartsGroup, 14, 18, 80, 10},
    {1003, ControlKind::RadioButton, "&256 samples (7 ms)", 0, 14, 30, 80, 10},
    {1004, ControlKind::RadioButton, "&512 samples (13 ms)", 0, 14, 42, 80, 10},
    {1005, ControlKind::RadioButton, "102&4 samples (25 ms)", 0, 14, 54, 80, 10},
    {-1, ControlKind::GroupBox, "ASIO Buffer size", 0, 7, 7, 94, 62},
    {1010, ControlKind::RadioButton, "2 Playback, 2 record", win32::kStartsGroup, 113, 18, 85, 10},
    {1011, ControlKind::RadioButton, "&2 playback, 4 record", 0, 113, 30, 85, 10},
    {1012, ControlKind::RadioButton, "2 playback, 6 record", 0, 113, 42, 85, 10},
    {-1, ControlKind::GroupBox, "Playback/Record Channels", 0, 106, 7, 92, 62},
    {1, ControlKind::DefaultPushButton, "OK", win32::kStartsGroup, 94, 74, 50, 14},
    {2, ControlKind::PushButton, "Cancel", 0, 148, 74, 50, 14},
    {1017, ControlKind::CheckBox, "Simulated", win32::kDisabled, 7, 76, 60, 10},
};

// The control count is taken from the array, so an added control needs no change here.
const win32::DialogTemplate kSetupDialog = {
    "Kivo - ASIO - Setup", "MS Sans Serif", 8, 205, 94, kSetupControls,
    static_cast<int>(sizeof kSetupControls / sizeof kSetupControls[0])};

}  // namespace

// The row with id 0 and a null template closes the table, which carries no count.
extern "C" __attribute__((visibility("default"))) const win32::ResourceEntry Win32ResourceTable[] = {
    {kSetupDialogResource, &kSetupDialog}, {0, nullptr}};
