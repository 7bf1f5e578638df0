#pragma once
#include <cstddef>
#include <cstdint>

// Width of one preset name record: 20 characters and a zero.
constexpr size_t kPresetNameRecord = 21;

// The preset names of a SoundFont file in the order of its preset headers
// (the closing "EOP" record left out): a malloc'ed array of count records,
// which the caller frees, or none (count 0) when the file has no presets or
// is no SoundFont.
char* createPresetArray(const char* path, int& count);
// The same over a file image in memory.
char* createPresetArrayFromImage(const uint8_t* data, size_t length, int& count);
