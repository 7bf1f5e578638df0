#include "plugin/core/values/Variant.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/core/values/HeapFigures.h"
#include "plugin/core/streams/MemoryWordStream.h"
#include "plugin/core/values/VariantArray.h"
#include "plugin/core/values/VariantTestValues.h"

namespace {

std::vector<uint32_t> StreamForm(const Variant& v) {
  MemoryWordStream s;
  v.Write(s);
  return std::vector<uint32_t>(s.GetBuffer(), s.GetBuffer() + s.GetLength());
}

// A memory stream holding the given words, positioned at 0.
struct WordsStream : MemoryWordStream {
  explicit WordsStream(const std::vector<uint32_t>& words) {
    WriteWords(words.data(), static_cast<int32_t>(words.size()));
    Seek(0, 0);
  }
};

std::vector<uint32_t> Repeat(uint32_t word, size_t n) { return std::vector<uint32_t>(n, word); }

std::vector<uint32_t> Concat(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(VariantStreamForm, WordVectorsOfEachForm) {
  const uint32_t D = 0x24240004;  // equal to the marker of a run of four copies
  struct Case {
    const char* name;
    Variant value;
    std::vector<uint32_t> words;
  } cases[] = {
      {"integer 5", IntValue(5), {0x80000005}},
      {"integer 0", IntValue(0), {0x80000000}},
      {"integer -1", IntValue(-1), {0x10000000, 0xFFFFFFFF}},
      {"float 1.0", FloatValue(1.0f), {0x20000000, 0x3F800000}},
      {"empty", Variant(), {0, 0}},
      {"string abc", StringValue("abc"), {0x01000004, 0x00636261}},
      {"empty string", StringValue(""), {0x01000001, 0}},
      {"repetitive string is never packed", StringValue("aaaaaaaaaaaaaaaaaaaaaaa"),
       Concat(Concat({0x01000018}, Repeat(0x61616161, 5)), {0x00616161})},
      {"eight zero integers", WordsValue(0x10, Repeat(0, 8)), {0x10100020, 2, 0, 0x24240007}},
      {"three different integers", WordsValue(0x10, {1, 2, 3}), {0x1000000C, 1, 2, 3}},
      {"marker-like data word is doubled", WordsValue(0x10, {0, 0, 0, 0, 0, 0, 0x2424ABCD}),
       {0x1010001C, 4, 0, 0x24240005, 0x2424ABCD, 0x2424ABCD}},
      {"marker-like first word is not doubled", WordsValue(0x20, Repeat(0x24241111, 8)),
       {0x20100020, 2, 0x24241111, 0x24240007}},
      {"marker before an equal doubled word goes unpacked",
       WordsValue(0x10, Concat(Repeat(0, 5), Repeat(D, 6))),
       Concat(Concat({0x1000002C}, Repeat(0, 5)), Repeat(D, 6))},
      {"run past 65535 copies is split", WordsValue(0x10, Repeat(0, 70000)),
       {0x101445C0, 4, 0, 0x2424FFFF, 0, 0x2424116F}},
      {"object key", WordsValue(0x03, {1, 2, 3, 4, 95}), {0x03000014, 1, 2, 3, 4, 95}},
      {"empty variant array", ArrayValue({}), {0x02000000, 0}},
      {"nested array", ArrayValue({IntValue(5), StringValue("ab"), ArrayValue({IntValue(-2)})}),
       {0x02000000, 3, 0x80000005, 0x01000003, 0x00006261, 0x02000000, 1, 0x10000000,
        0xFFFFFFFE}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StreamForm(c.value), c.words) << c.name;
    EXPECT_EQ(c.value.GetStreamSize(), static_cast<int32_t>(c.words.size())) << c.name;
    WordsStream s(c.words);
    Variant back;
    EXPECT_EQ(back.Read(s), 1) << c.name;
    EXPECT_TRUE(back.Equals(c.value)) << c.name;
    EXPECT_EQ(s.Tell(), static_cast<int32_t>(c.words.size())) << c.name;
    EXPECT_EQ(back.GetHeader() & Variant::kPackedFlag, 0u) << c.name;
  }
}

TEST(VariantStreamForm, ReadingReusesAMatchingBuffer) {
  Variant v = WordsValue(0x10, {7, 8, 9});
  const uint32_t* before = v.GetPayload();
  WordsStream s({0x1000000C, 1, 2, 3, 0x80000004});
  ASSERT_EQ(v.Read(s), 1);
  EXPECT_EQ(v.GetPayload(), before);
  EXPECT_EQ(v.GetPayload()[2], 3u);
  ASSERT_EQ(v.Read(s), 1);  // a short integer frees the payload
  EXPECT_TRUE(v.IsInteger());
  EXPECT_EQ(v.GetInteger(), 4);
}

TEST(VariantStreamForm, MalformedStreamsReadSafely) {
  std::vector<uint32_t> deep65, deep64;
  for (int i = 0; i < 65; ++i) deep65.insert(deep65.end(), {0x02000000, 1});
  deep65.push_back(0x80000001);
  deep64.assign(deep65.begin() + 2, deep65.end());
  struct Case {
    const char* name;
    std::vector<uint32_t> words;
    int result;
    std::vector<uint32_t> payload;  // expected payload words, when there is one
    int32_t end;                    // stream position after the read
  } cases[] = {
      {"huge array count", {0x02000000, 0x7FFFFFFF, 0x80000001}, 0, {}, 2},
      {"negative array count", {0x02000000, 0xFFFFFFFF}, 0, {}, 2},
      {"nesting past 64", deep65, 0, {}, 129},
      {"nested counts claim the same words",
       {0x02000000, 3, 0x02000000, 3, 0x80000001, 0x80000001, 0x80000001}, 0, {}, 4},
      {"huge packed count", {0x10100010, 0xFFFFFFFF, 6}, 1, {6, 0, 0, 0}, 3},
      {"short plain payload", {0x10000010, 1}, 1, {1, 0, 0, 0}, 2},
      {"run past the announced size", {0x10100010, 2, 5, 0x24240009}, 1, {5, 5, 5, 5}, 4},
      {"packed words beyond the size are consumed", {0x10100008, 5, 1, 2, 3, 4, 5, 0x80000007},
       1, {1, 2}, 7},
      {"packed words end early", {0x10100010, 2, 9, 8, 0x80000007}, 1, {9, 8, 0, 0}, 4},
      {"marker at the very end", {0x10100010, 2, 9, 0x24240001}, 1, {9, 9, 0, 0}, 4},
      {"unterminated string", {0x01000004, 0x64636261}, 1, {0x00636261}, 2},
      {"largest size, no data", {0x100FFFFF}, 1, Repeat(0, 0x40000), 1},
  };
  for (const Case& c : cases) {
    WordsStream s(c.words);
    Variant v = StringValue("previous");
    EXPECT_EQ(v.Read(s), c.result) << c.name;
    EXPECT_EQ(s.Tell(), c.end) << c.name;
    if (c.result == 0) {
      EXPECT_TRUE(v.IsEmpty()) << c.name;
    }
    if (!c.payload.empty()) {
      ASSERT_EQ(v.GetWordCount(), c.payload.size()) << c.name;
      EXPECT_EQ(std::vector<uint32_t>(v.GetPayload(), v.GetPayload() + c.payload.size()), c.payload)
          << c.name;
    }
  }
  WordsStream s(deep64);
  Variant v;
  EXPECT_EQ(v.Read(s), 1);
}

TEST(VariantStreamForm, SkipPassesOverOneValue) {
  struct Case {
    std::vector<uint32_t> words;
    bool result;
    int32_t end;
  } cases[] = {
      {{0x80000005, 1}, true, 1},
      {{0x10000000, 0xFFFFFFFF, 1}, true, 2},
      {{0x10000010, 1, 2, 3, 4, 1}, true, 5},
      {{0x10100020, 2, 0, 0x24240007, 1}, true, 4},
      {{0x02000000, 0, 1}, false, 1},
      {{0x10100020, 0x7FFFFFFF, 0}, true, 3},  // a count past the end stops there
  };
  for (const Case& c : cases) {
    WordsStream s(c.words);
    Variant scratch;
    EXPECT_EQ(scratch.Skip(s), c.result);
    EXPECT_EQ(s.Tell(), c.end);
    EXPECT_TRUE(scratch.IsEmpty());
  }
}

// Random values of every kind, variant arrays nested up to four deep.
Variant RandomValue(std::mt19937& rng, int depth) {
  std::uniform_int_distribution<int> kind(0, depth < 4 ? 7 : 6);
  switch (kind(rng)) {
    case 0: return IntValue(static_cast<int32_t>(rng()));
    case 1: return IntValue(static_cast<int32_t>(rng() % 100));
    case 2: return FloatValue(static_cast<float>(rng() % 1000) / 7.0f);
    case 3: {
      std::string text(rng() % 13, 'x');
      for (char& ch : text) ch = static_cast<char>('a' + rng() % 3);
      return StringValue(text.c_str());
    }
    case 4: return Variant();
    case 5:
    case 6: {
      // Runs of a few word values, marker-like words included.
      const uint32_t pool[] = {0, 1, 0x24240000, 0x24240003, 0x2424FFFF, 0xFFFFFFFF};
      std::vector<uint32_t> words(1 + rng() % 40);
      uint32_t current = pool[rng() % 6];
      for (auto& w : words) {
        if (rng() % 3 == 0) current = pool[rng() % 6];
        w = current;
      }
      const uint32_t types[] = {0x00, 0x10, 0x20, 0x03};
      return WordsValue(types[rng() % 4], words);
    }
    default: {
      Variant array;
      array.SetArray(0);
      const int count = static_cast<int>(rng() % 5);
      for (int i = 0; i < count; ++i) array.GetArray()->Add(RandomValue(rng, depth + 1));
      return array;
    }
  }
}

TEST(VariantStreamForm, RandomValuesRoundTripAndCountTheirWords) {
  std::mt19937 rng(20261221);
  for (int i = 0; i < 3000; ++i) {
    Variant value = RandomValue(rng, 0);
    MemoryWordStream s;
    value.Write(s);
    ASSERT_EQ(value.GetStreamSize(), s.GetLength()) << i;
    s.Seek(0, 0);
    Variant back;
    ASSERT_EQ(back.Read(s), 1) << i;
    ASSERT_TRUE(back.Equals(value)) << i;
    ASSERT_EQ(s.Tell(), s.GetLength()) << i;
  }
}

}  // namespace

// All the values of one stream announce at most 256 payload words per stream
// word, and at least 4 Mi words: an 8 KB array of packed values that each
// announce 0xFFFFF bytes (it held 1 MiB per element) ends as for no memory,
// while values up to the floor still read.
TEST(VariantStreamForm, AStreamsValuesShareOneBudgetOfAnnouncedWords) {
  std::vector<uint32_t> words{0x02000000, 680};
  for (int i = 0; i < 680; ++i) words.insert(words.end(), {0x101FFFFF, 1, 7});
  ASSERT_LE(words.size() * 4, 8192u);
  const size_t before = HeapInUse();
  {
    WordsStream s(words);
    Variant v;
    EXPECT_EQ(v.Read(s), 0);
    EXPECT_TRUE(v.IsEmpty());
    if (kHeapFiguresAreReal) {
      EXPECT_LT(HeapInUse(), before + 64 * kMiB);
    }
  }
  // Sixteen such values are the floor's 4 Mi words; a seventeenth passes it,
  // unless the stream is long enough to raise the budget.
  struct Case {
    int values;
    size_t padding;  // words after the array
    int result;
  } cases[] = {{16, 0, 1}, {17, 0, 0}, {17, 20000, 1}};
  for (const Case& c : cases) {
    std::vector<uint32_t> stream{0x02000000, static_cast<uint32_t>(c.values)};
    for (int i = 0; i < c.values; ++i) stream.insert(stream.end(), {0x101FFFFF, 1, 7});
    stream.resize(stream.size() + c.padding, 0);
    WordsStream s(stream);
    Variant v;
    EXPECT_EQ(v.Read(s), c.result) << c.values << " " << c.padding;
  }
  // A pass from the start again has the whole budget again.
  std::vector<uint32_t> one{0x101FFFFF, 1, 7};
  WordsStream s(one);
  Variant v;
  for (int pass = 0; pass < 20; ++pass) {
    s.Seek(0, 0);
    EXPECT_EQ(v.Read(s), 1) << pass;
  }
}

// Large payloads take one of two ways to the stream; either way the form is
// the one GetStreamSize counts and it reads back, also after words already in
// the stream, and when a head that packs well is followed by words that make
// the packed form longer (it is then written plain over the attempt).
TEST(VariantStreamForm, LargePayloadsAreWrittenInTheFormTheyCount) {
  const uint32_t n = 4096;
  struct Case {
    const char* what;
    std::vector<uint32_t> words;
    bool packed;
  } cases[] = {
      {"runs", {}, true}, {"a packing head, then doubled marker words", {}, false}, {"all different", {}, false}};
  for (uint32_t i = 0; i < n; ++i) {
    cases[0].words.push_back(i / 64);
    cases[1].words.push_back(i < 1024 ? 5 : 0x24240000u | i);
    cases[2].words.push_back(i * 2654435761u);
  }
  for (const Case& c : cases) {
    Variant value;
    std::memcpy(value.SetPayload(Variant::kTypeInteger, n * 4), c.words.data(), n * 4);
    MemoryWordStream s;
    const uint32_t before = 0x80000007;
    s.WriteWords(&before, 1);
    value.Write(s);
    EXPECT_EQ(s.GetLength(), 1 + value.GetStreamSize()) << c.what;
    EXPECT_EQ((s.GetBuffer()[1] & Variant::kPackedFlag) != 0, c.packed) << c.what;
    s.Seek(1, 0);
    Variant back;
    EXPECT_EQ(back.Read(s), 1) << c.what;
    EXPECT_TRUE(back.Equals(value)) << c.what;
  }
}
