#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>

#include "plugin/model/presets/CPreset.h"
#include "plugin/model/presets/CPresetBank.h"
#include "plugin/model/presets/CPresetFile.h"
#include "plugin/model/performance/ModelFileFixture.h"
#include "plugin/model/presets/PresetChunkCompaction.h"
#include "plugin/model/presets/PresetTestSupport.h"

using namespace PresetFileFormat;

namespace {

// Two banks of three slots over a module of three integer parameters:
// 0:0 A {1,5,9}, 0:1 B {2,5,9}, 0:2 unnamed, 1:0 C {2,5,8}, 1:1 D {1,6,7}.
class PresetFileExport : public ModelFileFixture {
 protected:
  void SetUp() override {
    ModelFileFixture::SetUp();
    Put("IF/BANKS/");
    // An exported file takes its list's fixed counts.
    owner.list->FixedBankPresetCount = 3;
    owner.list->FixedBankCount = 4;
    CPresetFile editable(owner.list);
    editable.FixedBankPresetCount = 3;
    editable.FixedBankCount = 4;
    editable.SetOpenOnDemand(true);
    ASSERT_NE(editable.CreateFile(kPath, true), nullptr);
    editable.CloseStream();
    for (const char* name : {"B0", "B1"}) ASSERT_TRUE(editable.AddBank(Packed(name).data()));
    ASSERT_TRUE(editable.OpenFile(kPath, nullptr));
    struct Stored {
      int bank, slot;
      const char* name;
      int a, b, c;
    } stored[] = {{0, 0, "A", 1, 5, 9}, {0, 1, "B", 2, 5, 9}, {1, 0, "C", 2, 5, 8}, {1, 1, "D", 1, 6, 7}};
    for (const Stored& s : stored) {
      editable.SelectPreset(s.bank, s.slot);
      editable.SelectedPreset()->SetName(Packed(s.name).data());
      owner.Set(0, IntValue(s.a));
      owner.Set(1, IntValue(s.b));
      owner.Set(2, IntValue(s.c));
      ASSERT_TRUE(editable.StorePreset());
    }
  }

  // Name and values of every preset of a file, read in normal mode.
  std::vector<std::string> Presets(const char* path) {
    CPresetFile normal(owner.list);
    std::vector<std::string> seen;
    if (!normal.OpenFile(path, nullptr)) return seen;
    for (int32_t b = 0; b < normal.BankCount(); ++b) {
      for (int32_t p = 0; p < normal.Bank(b)->PresetCount(); ++p) {
        const CPreset* preset = normal.Bank(b)->PresetAt(p);
        std::string line = std::to_string(b) + ":" + std::to_string(p) + " " + NameOf(preset->GetName());
        for (int32_t v = 0; v < preset->ValueCount(); ++v) line += " " + std::to_string(preset->ValueAt(v)->GetInteger());
        seen.push_back(line);
      }
    }
    return seen;
  }

  std::map<uint32_t, int> ChunkTags(const std::string& relative, int32_t chunkStart) {
    std::map<uint32_t, int> tags;
    PresetChunkCompaction::Walk(ReadWords(relative), static_cast<uint32_t>(chunkStart), [&](uint32_t, uint32_t tag, uint32_t) {
      ++tags[tag];
      return true;
    });
    return tags;
  }

  static constexpr const char* kPath = "/IF/BANKS/E.KPL";
  PresetModule owner{3};
  const std::vector<std::string> kAll{"0:0 A 1 5 9", "0:1 B 2 5 9", "0:2 ", "1:0 C 2 5 8", "1:1 D 1 6 7", "1:2 "};
};

}  // namespace

TEST_F(PresetFileExport, MasterTakesTheMostCommonValueAndTiesGoToTheFirstMet) {
  CPresetFile normal(owner.list);
  ASSERT_TRUE(normal.OpenFile(kPath, nullptr));
  CPreset master;
  ASSERT_TRUE(normal.BuildMasterPreset(master));
  EXPECT_EQ(NameOf(master.GetName()), "MasterPreset");
  // Index 0: 1 and 2 twice each, 1 met first; index 1: 5; index 2: 9.
  ASSERT_EQ(master.ValueCount(), 3);
  EXPECT_EQ(master.ValueAt(0)->GetInteger(), 1);
  EXPECT_EQ(master.ValueAt(1)->GetInteger(), 5);
  EXPECT_EQ(master.ValueAt(2)->GetInteger(), 9);
  Variant value;
  EXPECT_FALSE(normal.MostCommonValue(-1, 3, value));
  EXPECT_FALSE(normal.MostCommonValue(0, 0, value));  // no external presets
}

TEST_F(PresetFileExport, AnExportReadsBackWithOneMasterAndRelativePresets) {
  CPresetFile normal(owner.list);
  ASSERT_TRUE(normal.OpenFile(kPath, nullptr));
  ASSERT_EQ(Presets(kPath), kAll);
  ASSERT_TRUE(normal.ExportFile("/IF/BANKS/OUT.KPL"));
  EXPECT_EQ(Presets("/IF/BANKS/OUT.KPL"), kAll);
  CPresetFile exported(owner.list);
  ASSERT_TRUE(exported.OpenFile("/IF/BANKS/OUT.KPL", nullptr));
  EXPECT_EQ(exported.MasterPresetCount(), 1);
  // Unnamed slots are not written: four preset chunks, no free chunk.
  const auto tags = ChunkTags("IF/BANKS/OUT.KPL", exported.ChunkStart());
  EXPECT_EQ((tags.count(kTagPreset) ? tags.at(kTagPreset) : 0) + (tags.count(kTagRelative) ? tags.at(kTagRelative) : 0), 4);
  EXPECT_GE(tags.count(kTagRelative) ? tags.at(kTagRelative) : 0, 1);
  EXPECT_EQ(tags.count(kTagDeleted) + tags.count(kTagFree), 0u);
  EXPECT_FALSE(IsFile("IF/BANKS/OUT.KP~"));
  // The original stays as it was.
  EXPECT_EQ(Presets(kPath), kAll);
}

TEST_F(PresetFileExport, AnExportOverItselfReplacesTheFileOnceWhole) {
  CPresetFile normal(owner.list);
  ASSERT_TRUE(normal.OpenFile(kPath, nullptr));
  // The same file by another spelling of its name.
  ASSERT_TRUE(normal.ExportFile("/IF/BANKS/e.kpl"));
  EXPECT_FALSE(IsFile("IF/BANKS/E.KP~"));
  EXPECT_EQ(Presets(kPath), kAll);
  EXPECT_EQ(normal.MasterPresetCount(), 1);  // opened again from the new file
  EXPECT_EQ(NameOf(normal.Bank(1)->PresetAt(1)->GetName()), "D");

  // An open-on-demand file holds one bank: it is never exported over itself.
  CPresetFile editable(owner.list);
  editable.SetOpenOnDemand(true);
  ASSERT_TRUE(editable.OpenFile(kPath, nullptr));
  const Words before = ReadWords("IF/BANKS/E.KPL");
  EXPECT_FALSE(editable.ExportFile(kPath));
  EXPECT_EQ(ReadWords("IF/BANKS/E.KPL"), before);

  // Nor is a file under the scratch name of the target emptied for it.
  PutWords("IF/BANKS/E.KP~", before);
  CPresetFile scratch(owner.list);
  scratch.SetOpenOnDemand(true);
  ASSERT_TRUE(scratch.OpenFile("/IF/BANKS/E.KP~", nullptr));
  EXPECT_FALSE(scratch.ExportFile(kPath));
  EXPECT_EQ(ReadWords("IF/BANKS/E.KP~"), before);
  EXPECT_EQ(ReadWords("IF/BANKS/E.KPL"), before);
}

TEST_F(PresetFileExport, AFailedExportLeavesTheTargetByteForByteAndNoScratchFile) {
  CPresetFile normal(owner.list);
  ASSERT_TRUE(normal.OpenFile(kPath, nullptr));
  const Words before = ReadWords("IF/BANKS/E.KPL");
  PutWords("IF/BANKS/OTHER.KPL", Words{1, 2, 3});
  const Words other = ReadWords("IF/BANKS/OTHER.KPL");
  // The size of the new file: an export in a child, elsewhere.
  ASSERT_EQ(RunWithFileSizeLimit(RLIM_INFINITY, [&] { return normal.ExportFile("/IF/BANKS/SIZE.KPL"); }), 1);
  const rlim_t bytes = 4 * ReadWords("IF/BANKS/SIZE.KPL").size();
  // Over itself and over another file, with file size limits that the
  // writes of the new file run into.
  for (const char* path : {kPath, "/IF/BANKS/OTHER.KPL"}) {
    for (rlim_t limit : FileSizeLimitsBelow(bytes)) {
      EXPECT_EQ(RunWithFileSizeLimit(limit, [&] { return normal.ExportFile(path); }), 0)
          << path << " at " << limit << ": the export answered true";
      ASSERT_EQ(ReadWords("IF/BANKS/E.KPL"), before) << path << " at " << limit;
      ASSERT_EQ(ReadWords("IF/BANKS/OTHER.KPL"), other) << path << " at " << limit;
      ASSERT_FALSE(IsFile("IF/BANKS/E.KP~")) << path << " at " << limit;
      ASSERT_FALSE(IsFile("IF/BANKS/OTHER.KP~")) << path << " at " << limit;
    }
  }
}
