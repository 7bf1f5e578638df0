#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>

#include "platform/hvwindows/Uuid.h"
#include "plugin/model/presets/CPreset.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/performance/ModelTestSupport.h"
#include "plugin/model/presets/CPresetBank.h"
#include "plugin/model/presets/CPresetFile.h"
#include "plugin/model/performance/ModelFileFixture.h"
#include "plugin/model/presets/PresetChunkCompaction.h"
#include "plugin/model/presets/PresetTestSupport.h"

using namespace PresetFileFormat;

namespace {

// The chunks of a file's words from the chunk start: tag and size each.
std::vector<std::pair<uint32_t, uint32_t>> Layout(const Words& words, uint32_t start) {
  std::vector<std::pair<uint32_t, uint32_t>> chunks;
  PresetChunkCompaction::Walk(words, start, [&](uint32_t, uint32_t tag, uint32_t size) {
    chunks.emplace_back(tag, size);
    return true;
  });
  return chunks;
}

// An editable file of three banks of four slots; slot 1 of each bank holds a
// preset named P<bank> valued 100 + bank, stored twice so that a deleted
// chunk stands before later ones.
class PresetFileCompaction : public ModelFileFixture {
 protected:
  void SetUp() override {
    ModelFileFixture::SetUp();
    Put("IF/BANKS/");
    file.FixedBankPresetCount = 4;
    file.FixedBankCount = 8;
    file.SetOpenOnDemand(true);
    ASSERT_NE(file.CreateFile(kPath, true), nullptr);
    file.CloseStream();
    for (const char* name : {"B0", "B1", "B2"}) ASSERT_TRUE(file.AddBank(Packed(name).data()));
    ASSERT_TRUE(file.OpenFile(kPath, nullptr));
    for (int pass = 0; pass < 2; ++pass) {
      for (int bank = 0; bank < 3; ++bank) Store(bank, 1, "P" + std::to_string(bank), 100 + bank);
    }
  }

  void Store(int bank, int slot, const std::string& name, int value) {
    file.SelectPreset(bank, slot);
    ASSERT_NE(file.SelectedPreset(), nullptr);
    file.SelectedPreset()->SetName(Packed(name).data());
    owner.Set(0, IntValue(value));
    ASSERT_TRUE(file.StorePreset());
  }

  Words FileWords() const { return ReadWords("IF/BANKS/C.KPL"); }

  // The file compacted (deleted < 0), or with bank deleted gone, is what the
  // in-place walk makes of it with its bank chunks (and the deleted bank's
  // presets) freed, followed by the bank chunks written anew in bank order.
  void ExpectInPlaceLayout(int32_t deleted) {
    const uint32_t start = static_cast<uint32_t>(file.ChunkStart());
    Words expected = FileWords();
    std::vector<uint32_t> tagged;
    PresetChunkCompaction::Walk(expected, start, [&](uint32_t at, uint32_t tag, uint32_t) {
      if (tag == kTagBank || (deleted >= 0 && tag == kTagPreset && static_cast<int32_t>(expected[at + 2]) == deleted))
        tagged.push_back(at);
      return true;
    });
    for (uint32_t at : tagged) expected[at] = kTagDeleted;
    PresetChunkCompaction::Compact(expected, start, deleted, nullptr);
    auto layout = Layout(expected, start);
    const int banks = deleted >= 0 ? 2 : 3;
    for (int b = 0; b < banks; ++b) layout.emplace_back(kTagBank, 7 * 4 + 1);

    if (deleted >= 0)
      file.DeleteBank(deleted);
    else
      ASSERT_TRUE(file.Compact(deleted));
    const Words words = FileWords();
    EXPECT_EQ(Layout(words, start), layout);
    // The chunks the walk moved are the same words; the bank chunks follow.
    ASSERT_EQ(words.size(), expected.size() + 31 * banks);
    // The table (the first chunk) holds the bank chunks' new positions.
    const uint32_t presets = start + 2 + words[start + 1];
    ASSERT_EQ(expected[start + 1], words[start + 1]);
    EXPECT_TRUE(std::equal(expected.begin() + presets, expected.end(), words.begin() + presets));
    for (int b = 0; b < banks; ++b) EXPECT_EQ(words[expected.size() + 31 * b + 2], static_cast<uint32_t>(b));
  }

  int FreeChunks() {
    int count = 0;
    PresetChunkCompaction::Walk(FileWords(), static_cast<uint32_t>(file.ChunkStart()), [&](uint32_t, uint32_t tag, uint32_t) {
      count += PresetChunkCompaction::IsFreeTag(tag);
      return true;
    });
    return count;
  }

  // Every preset as a normal-mode reader sees it: name and first value.
  std::vector<std::string> Presets() {
    CPresetFile normal(owner.list);
    std::vector<std::string> seen;
    
    if (!normal.OpenFile(kPath, nullptr)) return seen;
    for (int32_t b = 0; b < normal.BankCount(); ++b) {
      for (int32_t p = 0; p < normal.Bank(b)->PresetCount(); ++p) {
        const CPreset* preset = normal.Bank(b)->PresetAt(p);
        const std::string name = NameOf(preset->GetName());
        if (!name.empty()) seen.push_back(std::to_string(b) + ":" + std::to_string(p) + " " + name + "=" +
                                          std::to_string(preset->ValueAt(0)->GetInteger()));
      }
    }
    return seen;
  }

  static constexpr const char* kPath = "/IF/BANKS/C.KPL";
  PresetModule owner{1};
  CPresetFile file{owner.list};
};

std::vector<std::string> Listing(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* d = opendir(directory.c_str())) {
    while (dirent* e = readdir(d)) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

uint32_t gFreeWords = 0x7FFFFFFF;
uint32_t FreeWords(const char*) { return gFreeWords; }

// After a compaction the drive has room: the probe answers full until then.
uint32_t FullUntilCompacted(const char*) {
  static int calls = 0;
  return ++calls == 1 ? 0 : 0x7FFFFFFF;
}

}  // namespace

TEST_F(PresetFileCompaction, CompactingRemovesTheFreeChunksAndKeepsEveryPreset) {
  const std::vector<std::string> before = Presets();
  ASSERT_EQ(before, (std::vector<std::string>{"0:1 P0=100", "1:1 P1=101", "2:1 P2=102"}));
  ASSERT_GT(FreeChunks(), 0);
  const size_t length = FileWords().size();
  file.Compact(-1);
  EXPECT_EQ(FreeChunks(), 0);
  EXPECT_LT(FileWords().size(), length);
  EXPECT_EQ(Presets(), before);
  // The file stays editable: the loaded bank's positions were read anew.
  Store(2, 3, "Late", 7);
  Store(0, 1, "P0", 5);
  EXPECT_EQ(Presets(), (std::vector<std::string>{"0:1 P0=5", "1:1 P1=101", "2:1 P2=102", "2:3 Late=7"}));
  // Nothing to compact: the file is left as it is.
  file.Compact(-1);
  const Words compacted = FileWords();
  file.Compact(-1);
  EXPECT_EQ(FileWords(), compacted);
}

TEST_F(PresetFileCompaction, TheCompactedFileIsTheInPlaceWalksWithTheBankChunksAppended) { ExpectInPlaceLayout(-1); }

TEST_F(PresetFileCompaction, TheFileWithoutABankIsTheInPlaceWalksWithTheBankChunksAppended) { ExpectInPlaceLayout(1); }

TEST_F(PresetFileCompaction, DeletingABankRenumbersTheLaterOnesInTheCompactedFile) {
  file.DeleteBank(1);
  EXPECT_EQ(FreeChunks(), 0);
  EXPECT_EQ(Presets(), (std::vector<std::string>{"0:1 P0=100", "1:1 P2=102"}));
  int renumbered = 0;
  const Words words = FileWords();
  PresetChunkCompaction::Walk(words, static_cast<uint32_t>(file.ChunkStart()), [&](uint32_t at, uint32_t tag, uint32_t) {
    if (tag == kTagPreset) {
      EXPECT_LE(words[at + 2], 1u);
      renumbered += words[at + 2] == 1;
    }
    return true;
  });
  EXPECT_EQ(renumbered, 1);
}

TEST_F(PresetFileCompaction, AStoreOnAFullDriveCompactsAndGivesUpOnlyItsOwnChunk) {
  // A larger preset than any free chunk holds, on a drive full until the
  // file is compacted.
  file.SelectPreset(1, 1);
  file.SelectedPreset()->SetName(Packed("A much longer name").data());
  const CPresetFile::FreeSpaceProbe was = CPresetFile::SetFreeSpaceProbe(&FullUntilCompacted);
  owner.Set(0, IntValue(55));
  EXPECT_TRUE(file.StorePreset());
  CPresetFile::SetFreeSpaceProbe(was);
  EXPECT_EQ(Presets(), (std::vector<std::string>{"0:1 P0=100", "1:1 A much longer name=55", "2:1 P2=102"}));
  EXPECT_EQ(FreeChunks(), 1);  // the replaced chunk of slot 1:1 alone

  // A drive that stays full refuses the store and keeps the file readable.
  gFreeWords = 0;
  CPresetFile::SetFreeSpaceProbe(&FreeWords);
  file.SelectPreset(0, 2);
  file.SelectedPreset()->SetName(Packed("An even longer name here").data());
  EXPECT_FALSE(file.StorePreset());
  CPresetFile::SetFreeSpaceProbe(was);
  EXPECT_EQ(Presets(), (std::vector<std::string>{"0:1 P0=100", "1:1 A much longer name=55", "2:1 P2=102"}));
}

TEST_F(PresetFileCompaction, RepairRebuildsAnEditableFileAndRefusesOldOnes) {
  CPresetFile normal(owner.list);
  ASSERT_TRUE(normal.OpenFile(kPath, nullptr));
  EXPECT_TRUE(normal.Repair());
  EXPECT_TRUE(normal.IsReadOnly());  // opened again in its own mode
  EXPECT_EQ(FreeChunks(), 0);
  EXPECT_EQ(Presets(), (std::vector<std::string>{"0:1 P0=100", "1:1 P1=101", "2:1 P2=102"}));

  CPresetFile none(owner.list);
  EXPECT_FALSE(none.Repair());

  // Before 1.3: no table to rebuild from; false, and the file unchanged.
  Words old = FileWords();
  old[2] = kVersion12;
  PutWords("IF/BANKS/OLD.KPL", old);
  CPresetFile older(owner.list);
  ASSERT_TRUE(older.OpenFile("/IF/BANKS/OLD.KPL", nullptr));
  EXPECT_FALSE(older.Repair());
  EXPECT_EQ(ReadWords("IF/BANKS/OLD.KPL"), old);
}

TEST_F(PresetFileCompaction, DriveWideCompactionRewritesEditableFilesBelowTheDrive) {
  Put("IF/DEEP/");
  PutWords("IF/DEEP/COPY.kpl", FileWords());
  Words old = FileWords();
  old[2] = kVersion12;
  PutWords("IF/DEEP/OLD.kpl", old);
  CPresetFile::CompactAllOnCF(nullptr);  // another drive: nothing here
  EXPECT_GT(FreeChunks(), 0);
  CPresetFile::CompactAllOnIF(nullptr);
  EXPECT_EQ(FreeChunks(), 0);
  EXPECT_EQ(Presets(), (std::vector<std::string>{"0:1 P0=100", "1:1 P1=101", "2:1 P2=102"}));
  EXPECT_LT(ReadWords("IF/DEEP/COPY.kpl").size(), old.size());
  EXPECT_EQ(ReadWords("IF/DEEP/OLD.kpl"), old);
}

TEST_F(PresetFileCompaction, AFailedRewriteLeavesTheFileByteForByteAndNothingBeside) {
  const Words before = FileWords();
  const std::vector<std::string> listing = Listing(Local("IF/BANKS"));
  CPresetFile normal(owner.list);
  ASSERT_TRUE(normal.OpenFile(kPath, nullptr));
  const struct {
    const char* name;
    std::function<bool()> work;
  } cases[] = {
      {"Compact", [&] { return file.Compact(-1); }},
      {"CompactChunks", [&] { return file.ReopenStream() && file.CompactChunks(-1); }},
      {"DeleteBank", [&] {
         file.DeleteBank(1);
         return FileWords() != before || file.BankCount() != 3;
       }},
      {"Repair", [&] { return normal.Repair(); }},
  };
  for (const auto& c : cases) {
    // Unlimited, the rewrite succeeds and gives the new file's size.
    ASSERT_EQ(RunWithFileSizeLimit(RLIM_INFINITY, c.work), 1) << c.name;
    const size_t bytes = 4 * FileWords().size();
    ASSERT_NE(FileWords(), before) << c.name;
    PutWords("IF/BANKS/C.KPL", before);
    for (rlim_t limit : FileSizeLimitsBelow(bytes)) {
      EXPECT_EQ(RunWithFileSizeLimit(limit, c.work), 0) << c.name << " at " << limit << ": answered true";
      ASSERT_EQ(FileWords(), before) << c.name << " at " << limit;
      ASSERT_EQ(Listing(Local("IF/BANKS")), listing) << c.name << " at " << limit;
    }
  }
}

TEST_F(PresetFileCompaction, AFileWhoseCompactionFindsNoMemoryIsLeftAsItIs) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer reserves the address space the limit counts";
#else
  // A live chunk of 32 MiB behind the free chunks: compacting moves chunks
  // to the end of the words, which then need twice their memory more.
  Words words = FileWords();
  constexpr uint32_t kBig = 8u << 20;
  words.push_back(ChunkTag('k', 'x', 'y', 'z'));
  words.push_back(kBig);
  words.resize(words.size() + kBig, 0x5A5A5A5A);
  PutWords("IF/BANKS/C.KPL", words);
  const std::vector<std::string> listing = Listing(Local("IF/BANKS"));
  const auto compact = [&] {
    // Room for the words read once, not for their growth.
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + 4 * words.size() +
                        (8u << 20);
    struct rlimit cap{room, room};
    return pages > 0 && setrlimit(RLIMIT_AS, &cap) == 0 && file.Compact(-1);
  };
  EXPECT_EQ(RunWithFileSizeLimit(RLIM_INFINITY, compact), 0) << "compacted without the memory for it";
  EXPECT_EQ(FileWords(), words);
  EXPECT_EQ(Listing(Local("IF/BANKS")), listing);
  // With the memory, the same file compacts.
  EXPECT_EQ(RunWithFileSizeLimit(RLIM_INFINITY, [&] { return file.Compact(-1); }), 1);
  EXPECT_LT(FileWords().size(), words.size());
#endif
}

namespace {

CParameter* PerformanceParameter(CPerformance& performance, const char* uuidText, const Variant& value) {
  auto* parameter = static_cast<CParameter*>(CParameter::Create());
  hvUuid uuid{};
  hvStringToUuid(uuidText, uuid);
  parameter->Key.SetUuid(uuid);
  parameter->Key.contextId = 0;
  parameter->Value.Assign(value);
  parameter->Flags |= CParameter::kDisableSend2PC;
  performance.AddParameter(parameter);
  return parameter;
}

}  // namespace

TEST_F(PresetFileCompaction, TheFrontPanelShowsTheFileAndTheProgressOfADriveWideRun) {
  std::vector<std::string> log;
  CPerformance performance;
  performance.SetDisplay(new RecordingDisplay(&log));
  Variant text;
  text.SetCString("none");
  CParameter* name = PerformanceParameter(performance, "{B0C5D9A8-2C64-4D2A-BA01-C70F28E0C274}", text);
  CParameter* progress = PerformanceParameter(performance, "{2F763D6C-8FC2-476E-AF54-E0EA7CA6F056}", IntValue(-5));
  progress->RangeMin = 3;
  const size_t length = FileWords().size();
  CPresetFile::CompactAllOnIF(&performance);
  EXPECT_EQ(FreeChunks(), 0);
  EXPECT_NE(std::find(log.begin(), log.end(), "GoToPage 45"), log.end());
  // The keys rest for the run of each file and come back as they were.
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "SetPanelEnabled 0");
  EXPECT_EQ(log.back(), "SetPanelEnabled 1");
  EXPECT_GT(std::count(log.begin(), log.end(), "RequestRedraw"), 2);
  EXPECT_STREQ(name->Value.GetCString(), "C");
  // The walk ends at the chunks' end: the range is the words walked, which
  // the moves to the end made more than the file had.
  EXPECT_EQ(progress->RangeMin, 0);
  EXPECT_EQ(progress->Value.GetInteger(), progress->RangeMax);
  EXPECT_GE(static_cast<size_t>(progress->RangeMax), length - static_cast<size_t>(file.ChunkStart()));
}
