#include "plugin/core/values/WordString.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A word-packed copy of text, padded with `extra` words of 0xFFFFFFFF so that
// a routine that writes or reads too far shows it.
std::vector<uint32_t> Pack(const std::string& text, size_t extra = 0) {
  std::vector<uint32_t> words(text.size() / 4 + 1 + extra, 0);
  for (size_t i = 0; i < words.size(); ++i)
    if (i > text.size() / 4) words[i] = 0xFFFFFFFF;
  std::memcpy(words.data(), text.data(), text.size());
  return words;
}

std::string Text(const std::vector<uint32_t>& words) {
  std::string out;
  for (int32_t i = 0; i < static_cast<int32_t>(words.size() * 4); ++i) {
    int c = WordStrChar(words.data(), i);
    if (c == 0) break;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

TEST(WordString, CharacterOrderInAWord) {
  std::vector<uint32_t> abc = Pack("abc");
  EXPECT_EQ(abc[0], 0x00636261u);
  EXPECT_EQ(WordStrLen(abc.data()), 3);
  EXPECT_EQ(WordStrLen(Pack("").data()), 0);
  EXPECT_EQ(WordStrLen(Pack("abcd").data()), 4);
  EXPECT_EQ(WordStrLenMax(Pack("abcdefgh").data(), 5), 5);
  EXPECT_EQ(WordStrLenMax(Pack("ab").data(), 5), 2);
}

TEST(WordString, LenMaxReadsNoWordBeyondTheBound) {
  // A full field of four characters and no terminator, then a guard page's worth.
  uint32_t field[1] = {0x64636261};
  EXPECT_EQ(WordStrLenMax(field, 4), 4);
}

TEST(WordString, FindAndFindLast) {
  std::vector<uint32_t> s = Pack("a/b/c");
  struct Case {
    bool last;
    int c;
    int32_t start;
    int32_t expected;
  } cases[] = {
      {false, '/', 0, 1}, {false, '/', 2, 3}, {false, '/', 4, -1},
      {false, '/', 5, -1},   // start at the terminator
      {false, '/', 99, -1},  // start beyond the terminator acts at it
      {false, 'a', -3, 0},
      {true, '/', -1, 3},   {true, '/', 99, 3},  // beyond the length: from the terminator
      {true, '/', 2, 1},    {true, 'x', 4, -1}, {true, 'a', 0, 0},
  };
  for (const Case& c : cases) {
    int32_t got = c.last ? WordStrFindLast(s.data(), c.c, c.start)
                         : WordStrFind(s.data(), c.c, c.start);
    EXPECT_EQ(got, c.expected) << (c.last ? "last " : "first ") << char(c.c) << " @" << c.start;
  }
}

TEST(WordString, CopyVariants) {
  // Append of two two-character strings: four characters in one word, then a zero word.
  std::vector<uint32_t> d = Pack("ab", 2);
  WordStrAppend(d.data(), Pack("cd").data());
  EXPECT_EQ(d[0], 0x64636261u);
  EXPECT_EQ(d[1], 0u);
  EXPECT_EQ(d[2], 0xFFFFFFFFu);

  // Mid of 16 characters fills four words and leaves no terminator.
  std::vector<uint32_t> field(5, 0xFFFFFFFF);
  WordStrMid(field.data(), Pack("ABCDEFGHIJKLMNOPQRSTU").data(), 16, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(field.data()), 16), "CDEFGHIJKLMNOPQR");
  EXPECT_EQ(field[4], 0xFFFFFFFFu);

  // Mid of 5 characters from a two-character string copies two and terminates.
  std::vector<uint32_t> small(3, 0xFFFFFFFF);
  WordStrMid(small.data(), Pack("xy").data(), 5, 0);
  EXPECT_EQ(small[0], 0x00007978u);
  EXPECT_EQ(small[1], 0xFFFFFFFFu);

  // Unbounded copy of a range ends with a terminating word.
  std::vector<uint32_t> range(3, 0xFFFFFFFF);
  WordStrCopy(range.data(), Pack("abcdefgh").data(), 2);
  EXPECT_EQ(Text(range), "cdefgh");
  EXPECT_EQ(range[1], 0x00006867u);

  // A source start beyond its terminator copies nothing and terminates.
  std::vector<uint32_t> none = Pack("keep", 1);
  WordStrCopy(none.data(), Pack("ab").data(), 7);
  EXPECT_EQ(none[0], 0u);
}

TEST(WordString, EmptyBoundedRangeAtAndOffAWordBoundary) {
  // At position 5: character 4 stays, the string ends at 5.
  std::vector<uint32_t> d = Pack("ABCDEFGH");
  WordStrCopyAt(d.data(), 5, Pack("xyz").data(), 1, 1);
  EXPECT_EQ(Text(d), "ABCDE");
  // At position 4 (a word boundary) nothing is stored.
  std::vector<uint32_t> e = Pack("ABCDEFGH");
  WordStrCopyAt(e.data(), 4, Pack("xyz").data(), 1, 1);
  EXPECT_EQ(Text(e), "ABCDEFGH");
}

TEST(WordString, Comparisons) {
  std::vector<uint32_t> abc = Pack("abc"), abd = Pack("abd"), ab = Pack("ab"), ABC = Pack("ABC");
  EXPECT_EQ(WordStrCompare(abc.data(), abc.data()), 0);
  EXPECT_EQ(WordStrCompare(abc.data(), abd.data()), 'c' - 'd');
  EXPECT_EQ(WordStrCompare(abc.data(), ab.data()), 'c');
  EXPECT_EQ(WordStrCompare(ab.data(), abc.data()), -'c');
  EXPECT_EQ(WordStrCompare(abc.data(), Pack("bc").data(), 1, 0), 0);
  EXPECT_EQ(WordStrICompare(abc.data(), ABC.data()), 0);
  EXPECT_NE(WordStrCompare(abc.data(), ABC.data()), 0);
  EXPECT_EQ(WordStrNCompare(abc.data(), abd.data(), 0), 0);
  EXPECT_EQ(WordStrNCompare(abc.data(), abd.data(), 2), 0);
  EXPECT_EQ(WordStrNCompare(abc.data(), abd.data(), 3), 'c' - 'd');
  EXPECT_EQ(WordStrNCompare(ab.data(), ab.data(), 10), 0);
  EXPECT_EQ(WordStrNCompare(ab.data(), abc.data(), 10), -'c');
  // Starts beyond the terminators compare the two ends.
  EXPECT_EQ(WordStrCompare(ab.data(), abc.data(), 50, 50), 0);
}

}  // namespace
