#include "sampler/editor/SamplerSettings.h"

#include <cstdlib>

#include "platform/hvwindows/Profile.h"

namespace {
bool g_lockAll = false;
}

bool LockAllSetting() { return g_lockAll; }
void SetLockAllSetting(bool lockAll) { g_lockAll = lockAll; }

bool ReadLockAllSetting() {
    wxString text = hvGetPrivateProfileWxString("Sampler", "LockAll", "0");
    // Read as a whole number the way the profile reader of numbers does.
    long value = std::strtol(text.utf8_str().data(), nullptr, 10);
    g_lockAll = value != 0;
    return g_lockAll;
}
