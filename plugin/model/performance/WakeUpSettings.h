#pragma once
#include <cstdint>

// The wake-up step's read of the instrument's settings file: a settings
// object with its defaults loads the file; true with its "scdt" word (1 when
// the file holds none) when the file was read.
bool LoadSettingsValue(uint32_t* scdt);
