// Damaged preset files, from the dumps that fuzzing found: each answers the
// reader's failure with the heap and the file in proportion to the input.
#include <gtest/gtest.h>

#include "plugin/core/values/HeapFigures.h"
#include "plugin/model/presets/CPreset.h"
#include "plugin/model/presets/CPresetBank.h"
#include "plugin/model/presets/CPresetFile.h"
#include "plugin/model/performance/ModelFileFixture.h"
#include "plugin/model/presets/PresetTestSupport.h"

using namespace PresetFileFormat;

namespace {

// A 1.3 header for the fixture's module: "KPL", size 15, list and module
// "Mod", key 60000007 1 2 3 at ContextID 7, list index and version 0; then the
// fixed bank count and the fixed preset count.
Words Header(uint32_t version, uint32_t fixedBanks, uint32_t fixedPresets) {
  return {0x004c504b, 0x0000000f, version,    0x01000004, 0x00646f4d, 0x01000004, 0x00646f4d, 0x60000007,
          0x00000001, 0x00000002, 0x00000003, 0x00000007, 0x00000000, 0x00000000, 0x00000000, fixedBanks,
          fixedPresets};
}

// "ktoc" with one row: the bank at word `position`, name "B", flags 0.
Words OneRowToc(uint32_t position) { return {0x636f746b, 8, 1, position, 0x42, 0, 0, 0, 0, 0}; }

Words Join(Words a, const Words& b) { return a << b; }

class DamagedPresetFiles : public ModelFileFixture {
 protected:
  void SetUp() override {
    ModelFileFixture::SetUp();
    Put("IF/BANKS/");
  }
  PresetModule owner{2};
};

}  // namespace

TEST_F(DamagedPresetFiles, FixedCountsAboveTheirCapacityAreADamagedHeader) {
  struct Case {
    const char* what;
    Words file;
    bool onDemand;
    bool addBank;
  };
  const Words f4Tail{0x11111111, 0};  // word 27: a chunk that is not "kbnk"
  const std::vector<Case> cases{
      // F2: an empty table, opened to edit, then a bank added.
      {"F2", Join(Header(kVersion13, 0xffffffff, 0x10000000), {0x636f746b, 1, 0}), false, true},
      // F3: one row, opened on demand.
      {"F3", Join(Join(Header(kVersion13, 1, 0x10000000), OneRowToc(0)), {}), true, false},
      // F4: the row's bank chunk does not read, so the reader would rebuild it.
      {"F4", Join(Join(Header(kVersion13, 1, 0x00100000), OneRowToc(27)), f4Tail), true, false},
      // F5: 7 * n wraps to 4 in 32 bits; through OpenFile and through AddBank.
      {"F5 open", Join(Join(Header(kVersion13, 1, 0x24924925), OneRowToc(27)), f4Tail), true, false},
      {"F5 add", Join(Header(kVersion13, 0xffffffff, 0x40000000), {0x636f746b, 1, 0}), true, true},
      {"fixed bank count", Join(Header(kVersion13, 65536, 1), {0x636f746b, 1, 0}), false, true},
      // Before 1.3: 2,000,000 slots for a bank of a 164-byte file.
      {"1.2, 2000000 slots", Join(Join(Header(kVersion12, 0xffffffff, 2000000), {0x6b6e626b, 4, 0, 0x01000001, 0, 0}),
                                  Words(18, 0)),
       false, false},
  };
  for (const Case& c : cases) {
    PutWords("IF/BANKS/D.KPL", c.file);
    const size_t before = HeapInUse();
    {
      CPresetFile file(owner.list);
      file.SetOpenOnDemand(c.onDemand);
      file.SetMode(file.Mode() & ~CPresetFile::kReadOnly);
      PresetFileHeader header;
      EXPECT_FALSE(file.OpenFile("/IF/BANKS/D.KPL", &header)) << c.what;
      EXPECT_EQ(header.result, PresetFileHeader::kHeaderTooLong) << c.what;
      if (c.addBank) file.AddBank(Packed("New").data());
      if (kHeapFiguresAreReal) {
        EXPECT_LT(HeapInUse(), before + 64 * kMiB) << c.what;
      }
    }
    EXPECT_EQ(ReadWords("IF/BANKS/D.KPL"), c.file) << c.what;
  }
}

// At the capacity the repair of a bank chunk that does not read still runs,
// and writes one bank chunk of 7 x 65535 + 3 words.
TEST_F(DamagedPresetFiles, ABankChunkThatDoesNotReadIsRebuiltOnceAtTheCap) {
  const Words file = Join(Join(Header(kVersion13, 1, 65535), OneRowToc(27)), {0x11111111, 0});
  PutWords("IF/BANKS/C.KPL", file);
  const size_t before = HeapInUse();
  {
    CPresetFile onDemand(owner.list);
    onDemand.SetOpenOnDemand(true);
    onDemand.SetMode(onDemand.Mode() & ~CPresetFile::kReadOnly);
    ASSERT_TRUE(onDemand.OpenFile("/IF/BANKS/C.KPL", nullptr));
    ASSERT_NE(onDemand.Bank(0), nullptr);
    EXPECT_EQ(onDemand.Bank(0)->PresetCount(), 65535);
    if (kHeapFiguresAreReal) {
      EXPECT_LT(HeapInUse(), before + 64 * kMiB);
    }
  }
  EXPECT_LE(ReadWords("IF/BANKS/C.KPL").size(), file.size() + 7 * 65535 + 3);
}

// Before 1.3 every bank gets the fixed count: more than 262144 slots in all
// is refused, and up to that the file reads.
TEST_F(DamagedPresetFiles, OldFilesAreBoundedByTheSlotsOfAllTheirBanks) {
  for (uint32_t banks : {4u, 5u}) {
    Words file = Header(kVersion12, 0xffffffff, 65535);
    for (uint32_t b = 0; b < banks; ++b) file << Words{0x6b6e626b, 4, b, 0x01000001, 0, 0};
    PutWords("IF/BANKS/O.KPL", file);
    const size_t before = HeapInUse();
    CPresetFile old(owner.list);
    PresetFileHeader header;
    EXPECT_EQ(old.OpenFile("/IF/BANKS/O.KPL", &header), banks == 4) << banks;
    EXPECT_EQ(header.result, banks == 4 ? 0 : PresetFileHeader::kHeaderTooLong) << banks;
    EXPECT_EQ(old.BankCount(), banks == 4 ? 4 : 0);
    if (kHeapFiguresAreReal) {
      EXPECT_LT(HeapInUse(), before + 64 * kMiB) << banks;
    }
  }
}
