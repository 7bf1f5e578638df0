#pragma once
#include <cstdint>

class WordStream;

// Readers of stored counts never trust them beyond the words that are left.
uint32_t WordsLeft(WordStream* stream);
// Skips n words, or up to the end of the stream.
void SkipWords(WordStream* stream, uint64_t n);
// Skips count records of two words each, or up to the end of the stream.
void SkipWordPairs(WordStream* stream, uint32_t count);

uint32_t FloatBits(float value);
float FloatFromBits(uint32_t word);
