/*
 * Measures, searches, copies and compares packed strings character by character, loading and
 * storing whole words. The forward search, the copies and the comparisons clamp their starts to
 * the terminator before they step on, so that none begins beyond a string's end. All copying runs
 * through WordStrCopyAt and all comparing through CompareFrom.
 */
#include "plugin/core/values/WordString.h"

#include <cctype>

namespace {

// start within [0, length]: a start beyond the terminator lands on it.
int32_t ClampToString(const uint32_t* s, int32_t start) {
  if (start <= 0) return 0;
  return WordStrLenMax(s, start);
}

}  // namespace

int32_t WordStrLen(const uint32_t* s) { return WordStrLenMax(s, kWordStrUnbounded); }

int32_t WordStrLenMax(const uint32_t* s, int32_t maximum) {
  if (!s || maximum <= 0) return 0;
  int32_t n = 0;
  // The bound is tested before each word is loaded, so a full field of four characters with a
  // maximum of 4 is measured without touching the word after it.
  for (const uint32_t* w = s; n < maximum; ++w) {
    uint32_t word = *w;
    for (int b = 0; b < 4; ++b) {
      if (n >= maximum || ((word >> (b * 8)) & 0xFF) == 0) return n;
      ++n;
    }
  }
  return n;
}

int32_t WordStrFind(const uint32_t* s, int c, int32_t start) {
  if (!s) return -1;
  for (int32_t i = ClampToString(s, start);; ++i) {
    int ch = WordStrChar(s, i);
    if (ch == 0) return -1;
    if (ch == (c & 0xFF)) return i;
  }
}

int32_t WordStrFindLast(const uint32_t* s, int c, int32_t start) {
  if (!s) return -1;
  int32_t length = WordStrLen(s);
  if (start < 0 || start > length) start = length;
  // When start has become the length, the scan begins on the terminator, so a search for 0 in
  // "abc" gives 3, where WordStrFind gives -1.
  for (int32_t i = start; i >= 0; --i)
    if (WordStrChar(s, i) == (c & 0xFF)) return i;
  return -1;
}

void WordStrCopyAt(uint32_t* destination, int32_t position, const uint32_t* source,
                   int32_t from, int32_t to) {
  if (!destination || position < 0) return;
  const bool bounded = to < kWordStrUnbounded;
  // The field of a bounded copy, in words.
  int64_t fieldWords = 0;
  if (bounded) {
    int64_t span = static_cast<int64_t>(to) - from;
    if (span < 0) span = 0;
    // At position 5 an empty range gives (5 + 0 + 3) / 4 = 2 words, so word 1 is stored and ends
    // the string; at position 4 it gives 1, and word 1 is left alone.
    fieldWords = (position + span + 3) / 4;
  }
  int32_t wordIndex = position >> 2;
  int filled = position & 3;
  uint32_t word = filled ? destination[wordIndex] & ((1u << (filled * 8)) - 1) : 0;

  if (source) {
    for (int32_t i = ClampToString(source, from); i < to; ++i) {
      uint32_t ch = static_cast<uint32_t>(WordStrChar(source, i));
      if (ch == 0) break;
      word |= ch << (filled * 8);
      if (++filled == 4) {
        destination[wordIndex++] = word;
        word = 0;
        filled = 0;
      }
    }
  }
  if (!bounded || wordIndex < fieldWords) destination[wordIndex] = word;
}

void WordStrCopy(uint32_t* destination, const uint32_t* source, int32_t from, int32_t to) {
  WordStrCopyAt(destination, 0, source, from, to);
}

void WordStrAppend(uint32_t* destination, const uint32_t* source, int32_t from, int32_t to) {
  WordStrCopyAt(destination, WordStrLen(destination), source, from, to);
}

void WordStrMid(uint32_t* destination, const uint32_t* source, int32_t count, int32_t start) {
  if (count < 0) count = 0;
  int64_t to = static_cast<int64_t>(start) + count;
  // Staying one below the unbounded mark keeps the field limit in force; at the mark itself the
  // copy would store a terminating word beyond the field.
  if (to >= kWordStrUnbounded) to = kWordStrUnbounded - 1;
  WordStrCopyAt(destination, 0, source, start, static_cast<int32_t>(to));
}

namespace {

template <typename Fold>
int CompareFrom(const uint32_t* a, const uint32_t* b, int64_t count, int32_t startA,
                int32_t startB, Fold fold) {
  if (count < 1) return 0;
  int32_t i = ClampToString(a, startA);
  int32_t j = ClampToString(b, startB);
  for (int64_t k = 0; k < count; ++k, ++i, ++j) {
    int x = fold(WordStrChar(a, i));
    int y = fold(WordStrChar(b, j));
    // Two zeros end the loop with 0, while "abc" against "ab" gives 'c' - 0 = 99.
    if (x != y || x == 0) return x - y;
  }
  return 0;
}

int Same(int c) { return c; }
int Upper(int c) { return std::toupper(c); }

const uint32_t kEmpty[1] = {0};
const uint32_t* OrEmpty(const uint32_t* s) { return s ? s : kEmpty; }

}  // namespace

int WordStrCompare(const uint32_t* a, const uint32_t* b, int32_t startA, int32_t startB) {
  return CompareFrom(OrEmpty(a), OrEmpty(b), INT64_MAX, startA, startB, Same);
}

int WordStrICompare(const uint32_t* a, const uint32_t* b, int32_t startA, int32_t startB) {
  return CompareFrom(OrEmpty(a), OrEmpty(b), INT64_MAX, startA, startB, Upper);
}

int WordStrNCompare(const uint32_t* a, const uint32_t* b, int32_t count, int32_t startA,
                    int32_t startB) {
  return CompareFrom(OrEmpty(a), OrEmpty(b), count, startA, startB, Same);
}
