#include "plugin/model/WakeUpSettings.h"

// The settings file is read by the instrument's settings class, which is not
// part of this build yet: until it is, no settings file is read.
bool LoadSettingsValue(uint32_t*) { return false; }
