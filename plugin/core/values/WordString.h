#pragma once
// Word-packed strings: four characters to a 32-bit word, character i in bits
// (i mod 4) x 8 .. +7 of word i / 4, ending at the first zero character. The
// routines read and write whole words, as on the instrument, where memory is
// addressed in words. Positions are character indexes from 0; lengths do not
// count the terminator. A start beyond a string's terminator acts at the
// terminator.

#include <cstdint>

constexpr int32_t kWordStrUnbounded = 0x7FFFFFFF;

// Character i of a word-packed string (0 to 255).
inline int WordStrChar(const uint32_t* s, int32_t i) {
  return static_cast<int>((s[i >> 2] >> ((i & 3) * 8)) & 0xFF);
}

int32_t WordStrLen(const uint32_t* s);
// The length, counting no further than maximum.
int32_t WordStrLenMax(const uint32_t* s, int32_t maximum);

// Index of the first occurrence of c at or after start; -1 when none or when
// the character at start is the terminator.
int32_t WordStrFind(const uint32_t* s, int c, int32_t start = 0);
// Index of the last occurrence of c at or before start (a start below 0 or
// beyond the length means the length); -1 when none.
int32_t WordStrFindLast(const uint32_t* s, int c, int32_t start = -1);

// Copies source characters [from, to) (stopping at its terminator) into
// destination from position on. Characters of the destination before position
// in the word that holds it are kept. An unbounded copy (to of
// kWordStrUnbounded) always ends with a terminating word; a bounded one takes
// the destination as a field of position + (to - from) characters rounded up
// to whole words and stores nothing beyond it, so a copy that fills its field
// to a word boundary leaves no terminator.
void WordStrCopyAt(uint32_t* destination, int32_t position, const uint32_t* source,
                   int32_t from = 0, int32_t to = kWordStrUnbounded);
void WordStrCopy(uint32_t* destination, const uint32_t* source, int32_t from = 0,
                 int32_t to = kWordStrUnbounded);
void WordStrAppend(uint32_t* destination, const uint32_t* source, int32_t from = 0,
                   int32_t to = kWordStrUnbounded);
// Fills a field of count characters with the characters from start.
void WordStrMid(uint32_t* destination, const uint32_t* source, int32_t count, int32_t start);

// a's character minus b's at the first difference or where either ends (0 when
// both end together), comparing from the two starts.
int WordStrCompare(const uint32_t* a, const uint32_t* b, int32_t startA = 0, int32_t startB = 0);
// The same on the upper-case forms of the characters.
int WordStrICompare(const uint32_t* a, const uint32_t* b, int32_t startA = 0, int32_t startB = 0);
// Compares at most count characters; 0 when count is below 1.
int WordStrNCompare(const uint32_t* a, const uint32_t* b, int32_t count, int32_t startA = 0,
                    int32_t startB = 0);
