#pragma once
#include <cstdint>

class WordStream;

// Skips count records of two words each, or up to the end of the stream.
void SkipWordPairs(WordStream& stream, uint32_t count);

uint32_t FloatBits(float value);
float FloatFromBits(uint32_t word);
