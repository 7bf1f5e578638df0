#pragma once
// The 20-byte, word-packed name field of presets and banks: at most 19
// characters and a terminator.

#include <cstdint>

constexpr int kPresetNameWords = 5;
constexpr int kPresetNameChars = 19;

// A text of at most 19 characters is copied with its terminator (the bytes
// after it keep what they held); a longer one is cut to 19 characters in a
// field zeroed first. Null stores the empty name.
void SetPresetName(uint32_t (&field)[kPresetNameWords], const uint32_t* text);

// Reads the five name words of a slot entry or table-of-contents row: a first
// word of 0xFFFFFFFF reads as no name, and the field always ends with a zero
// byte, whatever the file holds.
void ReadPresetNameWords(uint32_t (&field)[kPresetNameWords], const uint32_t (&words)[kPresetNameWords]);

int32_t PresetNameLength(const uint32_t (&field)[kPresetNameWords]);
