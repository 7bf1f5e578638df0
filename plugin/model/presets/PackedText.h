#pragma once
// Word-packed name fields of a fixed number of characters as text.
#include <cstdint>
#include <string>

// The field's characters up to its first zero (a full field has none).
std::string PackedText(const uint32_t* field, int chars);
// Fills the field with the first chars characters of text.
void SetPackedText(uint32_t* field, int chars, const char* text);
