/*
 * Checks the file-backed word stream against real files in a temporary mirror: where paths open,
 * how odd lengths count, and what truncating, closing and reopening leave behind. Most tests lay
 * out a file with PutWords, work through the buffered WordStream calls, and then compare the
 * position with the bytes on disk. The last test loads such a file into a memory stream by name.
 */
#include "plugin/core/streams/FileWordStream.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/core/streams/MemoryWordStream.h"
#include "plugin/core/files/TempMirrorFixture.h"

namespace {

class FileWordStreamTest : public TempMirrorFixture {
 protected:
  // A file of n words 0, 1, 2, ...
  void PutWords(const std::string& relative, int n) {
    // Word i holds the value i, so a value read back tells which position it came from.
    std::string bytes;
    for (int i = 0; i < n; ++i) {
      uint32_t w = static_cast<uint32_t>(i);
      bytes.append(reinterpret_cast<const char*>(&w), 4);
    }
    Put(relative, bytes);
  }
  long SizeOf(const std::string& relative) {
    struct stat info;
    // A missing file gives -1, which keeps it apart from an empty one.
    return stat(Local(relative).c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
  }
};

TEST_F(FileWordStreamTest, DrivePathsOpenInTheMirror) {
  PutWords("IF/BANKS/A.KPL", 4);
  FileWordStream s("/IF/BANKS/A.KPL", "rb");
  ASSERT_TRUE(s.IsOpen());
  EXPECT_EQ(std::string(s.GetName()), Local("IF/BANKS/A.KPL"));
  EXPECT_EQ(s.GetLength(), 4);
  uint32_t w[4];
  EXPECT_EQ(s.ReadWords(w, 4), 4);
  EXPECT_EQ(w[3], 3u);

  // A new file on a drive is made in the mirror.
  Put("CF/");
  {
    // The inner scope destroys the stream, which closes the file, so both words are on disk before
    // the size is taken.
    FileWordStream out("/CF/NEW.BIN", "wb");
    ASSERT_TRUE(out.IsOpen());
    out.WriteWords(w, 2);
  }
  EXPECT_EQ(SizeOf("CF/NEW.BIN"), 8);
  // A drive path that climbs out of its drive does not open.
  EXPECT_FALSE(FileWordStream("/IF/../../outside.bin", "wb").IsOpen());
}

TEST_F(FileWordStreamTest, ANullModeOpensMultiKdpInTheRoot) {
  PutWords("Multi.kdp", 2);
  FileWordStream s("/IF/anything/else", nullptr);
  ASSERT_TRUE(s.IsOpen());
  // A null mode returns from Open before any mapping, so the name stays as it was passed although
  // another file is open.
  EXPECT_EQ(std::string(s.GetName()), "/IF/anything/else");
  EXPECT_EQ(s.GetLength(), 2);
}

TEST_F(FileWordStreamTest, PartialLastWordCountsWithZeroBytes) {
  // Five bytes count as (5 + 3) / 4 = 2 words. The second holds the byte 5 and three zero bytes,
  // and the third word asked for lies past the end and is cleared.
  Put("odd.bin", std::string("\x01\x02\x03\x04\x05", 5));
  FileWordStream s(Local("odd.bin"), "rb");
  EXPECT_EQ(s.GetLength(), 2);
  uint32_t w[3] = {9, 9, 9};
  EXPECT_EQ(s.ReadWords(w, 3), 2);
  EXPECT_EQ(w[1], 5u);
  EXPECT_EQ(w[2], 0u);
  EXPECT_EQ(s.Tell(), 2);
  EXPECT_EQ(s.GetWordsLeft(), 0);
  // Reaching the end of the file is not an error, so a short read does not mark the stream as
  // failed.
  EXPECT_FALSE(s.IsFailed());
}

TEST_F(FileWordStreamTest, TruncateKeepsTheHeadAndClampsThePosition) {
  PutWords("IF/P.KPL", 40);
  FileWordStream s("/IF/P.KPL", "r+b");
  // Position 25 lies beyond the ten words kept, so it becomes min(25, 10) = 10. The size of 40
  // below is in bytes.
  s.Seek(25, 0);
  ASSERT_TRUE(s.Truncate(10));
  EXPECT_EQ(SizeOf("IF/P.KPL"), 40);
  EXPECT_EQ(s.Tell(), 10);
  EXPECT_EQ(s.GetLength(), 10);
  // The copy was made under this name and then renamed over the file, so nothing may remain here.
  EXPECT_FALSE(IsFile("IF/P.KP~"));
  s.Seek(9, 0);
  uint32_t w;
  s.ReadWord(&w);
  EXPECT_EQ(w, 9u);
  // Truncating to a position below it keeps the position.
  s.Seek(3, 0);
  ASSERT_TRUE(s.Truncate(5));
  EXPECT_EQ(s.Tell(), 3);
  EXPECT_EQ(SizeOf("IF/P.KPL"), 20);
}

// The temporary copy never takes the file's own name.
TEST_F(FileWordStreamTest, TruncatingAFileWhoseNameEndsInATildeKeepsItsHead) {
  // The copy is named P.KP~~ here. Replacing the last character would give the file's own name,
  // and opening that for writing would empty it.
  PutWords("IF/P.KP~", 40);
  FileWordStream s("/IF/P.KP~", "r+b");
  ASSERT_TRUE(s.Truncate(10));
  EXPECT_EQ(SizeOf("IF/P.KP~"), 40);
  s.Seek(9, 0);
  uint32_t w = 0;
  s.ReadWord(&w);
  EXPECT_EQ(w, 9u);
}

TEST_F(FileWordStreamTest, TruncatingAStreamThatWasOpenedEmptyingKeepsTheWords) {
  // Each pass destroys its stream at the end, and both modes empty an existing file, so the second
  // pass does not see the four words left by the first.
  for (const char* mode : {"w+b", "wb"}) {
    FileWordStream s(Local("new.kpl"), mode);
    ASSERT_TRUE(s.IsOpen());
    std::vector<uint32_t> words = {1, 2, 3, 4, 5, 6};
    s.WriteWords(words.data(), 6);
    ASSERT_TRUE(s.Truncate(4)) << mode;
    EXPECT_EQ(s.GetMode(), "r+b");
    EXPECT_EQ(s.GetLength(), 4);
    s.Close();
    // Reopening uses the stored mode. Had it stayed at the first one, this call would empty the
    // file and the length would be 0.
    ASSERT_TRUE(s.Reopen());
    EXPECT_EQ(s.GetLength(), 4) << mode;
    uint32_t w[4];
    EXPECT_EQ(s.ReadWords(w, 4), 4);
    EXPECT_EQ(w[3], 4u);
  }
}

TEST_F(FileWordStreamTest, AFailedTruncationKeepsTheFile) {
  PutWords("keep.bin", 12);
  Put("keep.bi~/");  // a directory where the copy would go
  FileWordStream s(Local("keep.bin"), "r+b");
  s.Seek(7, 0);
  EXPECT_FALSE(s.Truncate(3));
  // All twelve words are still there, at four bytes each.
  EXPECT_EQ(SizeOf("keep.bin"), 48);
  EXPECT_TRUE(s.IsOpen());
  EXPECT_EQ(s.Tell(), 7);
}

TEST_F(FileWordStreamTest, WriteAfterReadsLandsAtTheLogicalPosition) {
  PutWords("rw.bin", 30);
  FileWordStream s(Local("rw.bin"), "r+b");
  uint32_t w[2];
  s.ReadWords(w, 2);  // 16 read ahead
  const uint32_t mark = 0xFEEDu;
  // The file itself stands at word 16 while the reader is at 2. The write first seeks back by the
  // 14 unread words, so the mark replaces word 2 and not word 16.
  EXPECT_EQ(s.WriteWord(&mark), 1);
  EXPECT_EQ(s.Tell(), 3);
  s.ReadWord(w);
  EXPECT_EQ(w[0], 3u);
  s.Close();
  FileWordStream check(Local("rw.bin"), "rb");
  check.Seek(2, 0);
  check.ReadWords(w, 2);
  EXPECT_EQ(w[0], mark);
  EXPECT_EQ(w[1], 3u);
}

TEST_F(FileWordStreamTest, CloseRunsTheHookAndReopenOpensAgain) {
  PutWords("IF/H.BIN", 3);
  // The hook lambda captures nothing, so its counter has to be static, and it is reset for the
  // case that the test runs again in one process.
  static int hooks = 0;
  hooks = 0;
  FileWordStream s("/IF/H.BIN", "rb");
  s.SetCloseHook([](WordStream*) { ++hooks; });
  EXPECT_EQ(s.Close(), 0);
  EXPECT_EQ(hooks, 1);
  EXPECT_FALSE(s.IsOpen());
  EXPECT_TRUE(s.IsFailed());
  // Without a file ReadRaw answers -1 before it touches the buffer, so a null one will do here.
  EXPECT_EQ(s.ReadRaw(nullptr, 1), -1);
  ASSERT_TRUE(s.Reopen());
  EXPECT_EQ(s.GetLength(), 3);
  EXPECT_EQ(s.SeekRaw(-1, 0), -1);
}

}  // namespace

namespace {

TEST_F(FileWordStreamTest, AMemoryStreamReopensItsNamedDeviceFile) {
  PutWords("IF/DATA/V.BIN", 6);
  MemoryWordStream memory;
  memory.SetName("DATA/V.BIN");  // tried under /IF/ first
  ASSERT_TRUE(memory.Reopen());
  EXPECT_EQ(memory.GetLength(), 6);
  uint32_t w[6];
  memory.ReadWords(w, 6);
  EXPECT_EQ(w[5], 5u);
  memory.SetName("/IF/DATA/MISSING.BIN");
  EXPECT_FALSE(memory.Reopen());
  EXPECT_EQ(memory.GetLength(), 6);  // the data it had stays
}

}  // namespace
