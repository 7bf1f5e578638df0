// The library's resources: the settings page, 259 x 231 dialog units.
#include "propsheet/SettingsPage.h"

namespace {

using win32::ControlKind;

// Controls with id -1 are ones the page's code does not address. The texts "2", "1" and "4 ms"
// stay visible when initialisation fails; otherwise the page replaces them with numbers taken from
// the trackbars.
const win32::DialogControl kSettingsControls[] = {
    {kAudioSetupId, ControlKind::GroupBox, "Audio Setup", 0, 7, 7, 245, 160},
    {-1, ControlKind::GroupBox, "No. of buffers used (IRPs) (2 ... 32)", 0, 14, 20, 231, 36},
    {kNumIRPsId, ControlKind::Trackbar, "", win32::kStartsGroup, 20, 32, 190, 18},
    {kNumIRPsTextId, ControlKind::Static, "2", 0, 215, 36, 24, 10},
    {-1, ControlKind::GroupBox, "Size of each buffer in ms (URBs/IRP) (1 ... 32)", 0, 14, 62, 231, 36},
    {kNumURBsPerIRPId, ControlKind::Trackbar, "", win32::kStartsGroup, 20, 74, 190, 18},
    {kNumURBsPerIRPTextId, ControlKind::Static, "1", 0, 215, 78, 24, 10},
    {-1, ControlKind::GroupBox, "Driver Latency", 0, 14, 104, 231, 28},
    {kLatencyTextId, ControlKind::Static, "4 ms", 0, 20, 116, 100, 10},
    {-1, ControlKind::GroupBox, "Compatibillity", 0, 7, 172, 245, 36},
    {kCompatibilityId, ControlKind::AutoCheckBox, "VLM 1.0", win32::kStartsGroup, 14, 186, 60, 10},
    {-1, ControlKind::Static, "(This will disable ASIO)", 0, 80, 186, 120, 10},
    {kSetDefaultsId, ControlKind::PushButton, "Set &Defaults", win32::kStartsGroup, 192, 212, 60, 14},
};

// The control count is derived from the array, so a control added above needs no second edit here.
const win32::DialogTemplate kSettingsPage = {
    "Settings", "MS Sans Serif", 8, 259, 231, kSettingsControls,
    static_cast<int>(sizeof kSettingsControls / sizeof kSettingsControls[0])};

}  // namespace

// The entry with id 0 and no template closes the table, so a new resource goes before it.
extern "C" __attribute__((visibility("default"))) const win32::ResourceEntry Win32ResourceTable[] = {
    {kSettingsPageResource, &kSettingsPage}, {0, nullptr}};
