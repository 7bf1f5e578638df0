#include "plugin/core/streams/WordStream.h"

#include <vector>

#include <gtest/gtest.h>

#include "plugin/core/streams/MemoryWordStream.h"

namespace {

// A memory stream that logs the size of every underlying read.
class LoggingStream : public MemoryWordStream {
 public:
  int32_t ReadRaw(uint32_t* buffer, int32_t n) override {
    reads.push_back(n);
    return MemoryWordStream::ReadRaw(buffer, n);
  }
  std::vector<int32_t> reads;
};

void Fill(MemoryWordStream& s, int n) {
  for (int i = 0; i < n; ++i) {
    uint32_t w = 100 + static_cast<uint32_t>(i);
    s.WriteWord(&w);
  }
  s.Seek(0, 0);
}

TEST(WordStream, SmallReadsComeFromTheReadAhead) {
  LoggingStream s;
  Fill(s, 40);
  uint32_t w[3];
  EXPECT_EQ(s.ReadWords(w, 3), 3);
  EXPECT_EQ(s.reads, std::vector<int32_t>{16});
  EXPECT_EQ(s.TellRaw(), 16);
  EXPECT_EQ(s.Tell(), 3);
  for (int i = 0; i < 13; ++i) s.ReadWord(w);
  EXPECT_EQ(s.reads.size(), 1u);  // one underlying read per 16 words
  EXPECT_EQ(s.Seek(0, 1), 0);
  EXPECT_EQ(s.Tell(), 16);
  s.Seek(3, 0);
  s.ReadWord(w);
  s.Seek(0, 1);
  EXPECT_EQ(s.Tell(), 4);
  EXPECT_EQ(s.TellRaw(), 4);  // the read-ahead was dropped
}

TEST(WordStream, LargeReadsBypassTheReadAhead) {
  LoggingStream s;
  Fill(s, 40);
  uint32_t w[20];
  EXPECT_EQ(s.ReadWords(w, 20), 20);
  EXPECT_EQ(s.reads, std::vector<int32_t>{20});
  EXPECT_EQ(s.Tell(), 20);
  EXPECT_EQ(w[19], 119u);
  // A read that starts in the read-ahead and goes on past it.
  s.ReadWords(w, 2);
  EXPECT_EQ(s.ReadWords(w, 17), 17);
  EXPECT_EQ(w[0], 122u);
  EXPECT_EQ(w[16], 138u);
  EXPECT_EQ(s.Tell(), 39);
}

TEST(WordStream, WriteAfterReadsLandsAtTheLogicalPosition) {
  MemoryWordStream s;
  Fill(s, 20);
  uint32_t w[2];
  s.ReadWords(w, 2);
  const uint32_t mark = 0xABCD;
  s.WriteWord(&mark);
  s.WriteWords(&mark, 1);
  s.Seek(2, 0);
  s.ReadWords(w, 2);
  EXPECT_EQ(w[0], mark);
  EXPECT_EQ(w[1], mark);
  EXPECT_EQ(s.Tell(), 4);
  s.ReadWord(w);
  EXPECT_EQ(w[0], 104u);
}

const uint32_t kTestKey[8] = {0x01234567, 0x89ABCDEF, 0xDEADBEEF, 0x0BADF00D,
                              0x13579BDF, 0x2468ACE0, 0xFFFFFFFF, 0x00000001};

// A scrambled file written independently of the stream's own combination:
// two plain words, the key, then the data scrambled by raw position.
MemoryWordStream* ScrambledFixture(const std::vector<uint32_t>& data) {
  auto* s = new MemoryWordStream;
  const uint32_t head[2] = {0x4B444C00, 7};
  s->WriteWords(head, 2);
  s->WriteWords(kTestKey, 8);
  for (size_t i = 0; i < data.size(); ++i) {
    const uint32_t p = static_cast<uint32_t>(10 + i);
    const uint32_t c = p + 1;
    uint32_t w = data[i] ^ ((kTestKey[c % 8] + c) * kTestKey[(3 * c) % 8]);
    s->WriteWord(&w);
  }
  s->Seek(0, 0);
  return s;
}

TEST(WordStream, DescramblesByRawPosition) {
  std::vector<uint32_t> data;
  for (uint32_t i = 0; i < 40; ++i) data.push_back(i * 0x01010101u);
  std::unique_ptr<MemoryWordStream> s(ScrambledFixture(data));
  uint32_t head[2];
  s->ReadWords(head, 2);
  ASSERT_TRUE(s->EnableScrambling());
  EXPECT_FALSE(s->EnableScrambling());
  EXPECT_EQ(s->Tell(), 10);
  std::vector<uint32_t> got(40);
  EXPECT_EQ(s->ReadWords(got.data(), 3), 3);    // through the read-ahead
  EXPECT_EQ(s->ReadWords(got.data() + 3, 37), 37);  // straight
  EXPECT_EQ(got, data);
  // Seeking back and reading gives the same words.
  s->Seek(15, 0);
  uint32_t w;
  s->ReadWord(&w);
  EXPECT_EQ(w, data[5]);
}

TEST(WordStream, ScrambledWritesReadBack) {
  std::unique_ptr<MemoryWordStream> s(ScrambledFixture({}));
  uint32_t head[2];
  s->ReadWords(head, 2);
  ASSERT_TRUE(s->EnableScrambling());
  std::vector<uint32_t> data(150);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint32_t>(i * 7919);
  EXPECT_EQ(s->WriteWords(data.data(), 150), 150);  // more than one 64-word block
  // The word at raw position 15 is combined with the counter 16.
  EXPECT_EQ(s->GetBuffer()[15], WordStream::CombineAt(kTestKey, 15, data[5]));
  s->Seek(15, 0);
  uint32_t w;
  s->ReadWord(&w);
  EXPECT_EQ(w, data[5]);
  s->Seek(10, 0);
  std::vector<uint32_t> back(150);
  s->ReadWords(back.data(), 150);
  EXPECT_EQ(back, data);
}

TEST(WordStream, ScramblingWithAShortKeyIsOnAllTheSame) {
  MemoryWordStream s;
  Fill(s, 5);
  EXPECT_FALSE(s.EnableScrambling());
  EXPECT_TRUE(s.IsScrambling());
}

}  // namespace
