/*
 * Runs the memory stream through the public WordStream calls, so the read-ahead takes part as well
 * as the buffer code. Two tests are tables of cases with a fresh stream for each row. The others
 * follow one stream through overwriting, reading past the end and handing its buffer over.
 */
#include "plugin/core/streams/MemoryWordStream.h"

#include <vector>

#include <gtest/gtest.h>

#include "plugin/core/values/WordMemory.h"

namespace {

std::vector<uint32_t> Words(int n, uint32_t first = 1) {
  std::vector<uint32_t> w(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) w[static_cast<size_t>(i)] = first + static_cast<uint32_t>(i);
  return w;
}

TEST(MemoryWordStream, GrowsInWholeHundreds) {
  // The first write of 100 gives (100 / 100 + 1) * 100 = 200. For 60 and 60, the end at 120 passes
  // the first hundred by 20, which adds one more.
  struct Case {
    int first, second;
    int32_t capacity;
  } cases[] = {{1, 0, 100}, {250, 0, 300}, {100, 0, 200}, {60, 60, 200}, {99, 1, 100}};
  for (const Case& c : cases) {
    MemoryWordStream s;
    EXPECT_EQ(s.WriteWords(Words(c.first).data(), c.first), c.first);
    if (c.second) s.WriteWords(Words(c.second).data(), c.second);
    EXPECT_EQ(s.GetCapacity(), c.capacity) << c.first << "+" << c.second;
    EXPECT_EQ(s.GetLength(), c.first + c.second);
  }
}

TEST(MemoryWordStream, OverwriteKeepsTheLengthAndReadsPastTheEndGiveZeros) {
  MemoryWordStream s;
  s.WriteWords(Words(10).data(), 10);
  ASSERT_EQ(s.Seek(0, 0), 0);
  const uint32_t two[2] = {0xAA, 0xBB};
  s.WriteWords(two, 2);
  EXPECT_EQ(s.GetLength(), 10);
  EXPECT_EQ(s.Tell(), 2);
  s.Seek(8, 0);
  uint32_t out[5] = {9, 9, 9, 9, 9};
  EXPECT_EQ(s.ReadWords(out, 5), 2);
  EXPECT_EQ(out[0], 9u);
  EXPECT_EQ(out[1], 10u);
  EXPECT_EQ(out[2], 0u);
  EXPECT_EQ(out[4], 0u);
  uint32_t w = 7;
  EXPECT_EQ(s.ReadWord(&w), 0);
}

TEST(MemoryWordStream, SeekTable) {
  // Each row starts at position 5 of 10 words, so {-9, 1} aims at -4 and stays put, while {1, 2}
  // aims at 11 and stops at 10.
  struct Case {
    int32_t offset;
    int whence;
    int32_t result;
    int32_t position;
  } cases[] = {
      {4, 0, 0, 4},   {2, 1, 0, 7},   {-3, 2, 0, 7},  {12, 0, -1, 10},
      {-1, 0, -1, 5}, {-9, 1, -1, 5}, {1, 2, -1, 10}, {3, 7, 0, 5},
  };
  for (const Case& c : cases) {
    MemoryWordStream s;
    s.WriteWords(Words(10).data(), 10);
    s.Seek(5, 0);
    EXPECT_EQ(s.Seek(c.offset, c.whence), c.result) << c.offset << "," << c.whence;
    EXPECT_EQ(s.Tell(), c.position) << c.offset << "," << c.whence;
  }
}

TEST(MemoryWordStream, AttachAndDetachHandOverTheBuffer) {
  MemoryWordStream s;
  EXPECT_FALSE(s.IsOpen());
  uint32_t* data = AllocWords(3);
  data[0] = 1; data[1] = 2; data[2] = 3;
  s.Attach(data, 3);
  EXPECT_TRUE(s.IsOpen());
  uint32_t w;
  s.ReadWord(&w);
  s.ReadWord(&w);
  EXPECT_EQ(w, 2u);
  // The first read fetched all three words ahead, so this is 3 less the one still waiting.
  EXPECT_EQ(s.Tell(), 2);
  EXPECT_EQ(s.Detach(), data);
  EXPECT_FALSE(s.IsOpen());
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_EQ(s.Tell(), 0);
  // The test owns the buffer again after Detach, so it has to free it.
  FreeWords(data);
}

}  // namespace
