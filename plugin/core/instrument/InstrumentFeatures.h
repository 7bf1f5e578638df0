#pragma once
#include <cstdint>
#include <cstring>

// What the instrument reports on the feature command, word for word.
struct InstrumentFeatures {
    static constexpr unsigned kWords = 13;
    enum Word : unsigned {
        kPlateType = 1, kComType = 2, kExtension = 4, kOsId = 7, kOsVersion = 8,
        kPresetListVersion = 9, kPerformanceVersion = 10, kModuleVersion = 11, kMenuPagesVersion = 12,
    };
    // Operating systems the OS id word names.
    enum OsId : uint32_t { kKivoOS = 0x102, kKivoRecoveryOS = 0x101, kNameOS = 0x202, kNameRecoveryOS = 0x201 };
    static constexpr uint32_t kVersion1_0 = 0x01000000;

    void Clear() { std::memset(words, 0, sizeof words); }
    // The state before the instrument is asked: version 1.0 of the three
    // model formats, nothing else known.
    void SetDefaults() {
        Clear();
        words[kPresetListVersion] = words[kPerformanceVersion] = words[kModuleVersion] = kVersion1_0;
    }
    uint32_t operator[](unsigned word) const { return word < kWords ? words[word] : 0; }

    uint32_t words[kWords] = {};
};
