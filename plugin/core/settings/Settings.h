#pragma once
#include <cstdint>

#include "platform/base/objects/RIOObject.h"

// The instrument's settings file "/IF/Settings.kse": a container of tagged
// chunks holding the two instrument-wide setting words.
class CSettings : public RIOObject {
public:
    static constexpr uint32_t kDefaultScdt = 1;
    static constexpr uint32_t kDefaultSagn = 0x7FFFFFFF;

    // True when the file was read; a missing file or another magic word leaves
    // the values as they were.
    bool Load();
    // True when the file was written.
    bool Save();
    // Runs after a changed setting was saved.
    bool Apply() { return true; }

    const char* GetTempDispatchName() const override { return "PepKivoSettings"; }

    uint32_t scdt = kDefaultScdt;
    uint32_t sagn = kDefaultSagn;
};
