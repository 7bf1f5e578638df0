/*
 * Checks the preset file class by composing files word by word and comparing them with what it
 * writes, reads or refuses. The helpers at the top build headers, table rows, presets and chunks
 * as word lists, and the fixture supplies a module whose preset list the files work for. Files
 * opened on demand are edited directly on disk, while files opened in normal mode are read whole
 * into memory and stay unchanged on disk. Many expected numbers are word offsets, so a change to a
 * helper's layout shifts them.
 */
#include "plugin/model/presets/CPresetFile.h"

#include <gtest/gtest.h>

#include "plugin/model/presets/CPreset.h"
#include "plugin/model/presets/CPresetBank.h"
#include "plugin/model/performance/ModelFileFixture.h"
#include "plugin/model/presets/PresetTestSupport.h"

using namespace PresetFileFormat;

namespace {

using ::operator<<;

// Joins word lists built in place.
Words operator<<(Words&& words, const Words& more) {
  // The two arguments must be different lists, since a vector may not insert a range of itself.
  words.insert(words.end(), more.begin(), more.end());
  // A named parameter is an lvalue expression, so std::move passes its buffer on instead of
  // copying it.
  return std::move(words);
}

constexpr uint32_t kModuleUuid0 = 0x60000007u;  // PresetModule's key at ContextID 7

// A 1.3 header, word by word, for the list of a PresetModule.
Words Header13(int32_t fixedBanks, int32_t fixedPresets, uint32_t version = kVersion13, uint32_t uuid0 = kModuleUuid0,
               uint32_t listVersion = 0) {
  const Words list = StringWords("Mod");
  const Words module = StringWords("Mod");
  // The size word counts what follows it: the version, both strings, the six words from uuid0 on
  // and the four closing words, so 11 plus the string lengths. The whole header is two words
  // longer.
  Words w{kMagic, static_cast<uint32_t>(11 + list.size() + module.size()), version};
  w << list << module << Words{uuid0, 1, 2, 3, 7, 0};
  // The counts are stored as unsigned words, so a count of -1 becomes 0xFFFFFFFF.
  return w << Words{0, listVersion, static_cast<uint32_t>(fixedBanks), static_cast<uint32_t>(fixedPresets)};
}

// A row of seven words, used both for banks in the table and for presets in a bank chunk:
// position, five name words, category. Short names are padded with zeros. A longer name would be
// cut at five words, so names used here must fit.
Words Entry(uint32_t position, const std::string& name, uint32_t category) {
  Words w{position};
  auto packed = Packed(name);
  packed.resize(5, 0);
  return w << Words(packed.begin(), packed.end()) << Words{category};
}

// An unused preset slot still takes seven words, which keeps later slots at fixed offsets. Its
// name words are zero, unlike an unused table row, where all seven words are 0xFFFFFFFF.
Words EmptyEntry() { return {0xFFFFFFFF, 0, 0, 0, 0, 0, 0xFFFFFFFF}; }

// The full form of a preset with integer values and no external presets.
Words FullPreset(const std::string& name, uint32_t category, const Words& values) {
  // The order is name, category, value count, one word for each value, then the count of external
  // presets.
  Words w = StringWords(name);
  w << Words{category, static_cast<uint32_t>(values.size())};
  for (uint32_t v : values) w.push_back(ShortInt(v));
  return w << Words{0};
}

// The size covers the body alone, so the next chunk starts at this chunk's position + 2 + size.
Words Chunk(uint32_t tag, const Words& body) {
  Words w{tag, static_cast<uint32_t>(body.size())};
  return w << body;
}

// Neither the preset nor the value is checked for null, so i must name a value the preset holds.
int32_t IntAt(const CPreset* preset, int32_t i) { return preset->ValueAt(i)->GetInteger(); }

class PresetFiles : public ModelFileFixture {
 protected:
  void SetUp() override {
    ModelFileFixture::SetUp();
    Put("IF/BANKS/");
  }
  // GoogleTest builds a new fixture for each test, so parameter values and the list's last
  // restored state start afresh. The list has two parameters, which is why a stored preset has a
  // ValueCount of 2.
  PresetModule owner{2};
};

}  // namespace

// Pins the exact words of the table. One count word and 128 rows of seven words give a size of 1 +
// 128 * 7 = 897, although three banks are in use.
TEST_F(PresetFiles, CreatedFileHasTheHeaderAndATableOfFixedRows) {
  CPresetFile file(owner.list);
  file.FixedBankCount = 128;
  file.FixedBankPresetCount = 4;
  file.AddBank(Packed("A").data());
  file.AddBank(Packed("B").data());
  file.AddBank(Packed("C").data());
  // The banks are held in memory; CreateFile empties them again, so the
  // table is written by a file that keeps its banks.
  CPresetFile target(owner.list);
  ASSERT_NE(target.CreateFile("/IF/BANKS/T.KPL", false), nullptr);
  file.WriteToc(target);
  target.DeleteStream();

  const Words words = ReadWords("IF/BANKS/T.KPL");
  // The header carries the counts of target, the file it was created by, so the 4 presets set on
  // the other file do not show up here.
  Words expected = Header13(128, 128);
  const size_t tocAt = expected.size();
  expected << Words{kTagToc, 897, 3};
  for (const char* name : {"A", "B", "C"}) {
    // These banks have no chunk in any file, so the position in their rows is 0xFFFFFFFF.
    Words row{0xFFFFFFFF};
    auto packed = Packed(name);
    packed.resize(5, 0);
    expected << row << Words(packed.begin(), packed.end()) << Words{0};
  }
  // Three used rows and 125 unused ones make up the 128.
  for (int i = 0; i < 125; ++i) expected << Words(7, 0xFFFFFFFF);
  ASSERT_EQ(words.size(), expected.size());
  EXPECT_EQ(words, expected);
  EXPECT_EQ(words[tocAt + 1], 897u);
}

// Follows one preset through its life: stored on demand, found in the raw words, read back in
// normal mode, stored again and deleted. Separate file objects do the reading back, so the checks
// see the disk and not the writer's memory.
TEST_F(PresetFiles, WritingRoundTripsThroughOpenOnDemandAndNormalMode) {
  CPresetFile file(owner.list);
  file.FixedBankPresetCount = 128;
  file.FixedBankCount = 4;
  file.SetOpenOnDemand(true);
  ASSERT_NE(file.CreateFile("/IF/BANKS/R.KPL", true), nullptr);
  file.CloseStream();
  // The stream is closed at this point, yet both banks reach the file, as the later opens find
  // them.
  ASSERT_TRUE(file.AddBank(Packed("First").data()));
  ASSERT_TRUE(file.AddBank(Packed("Second").data()));

  // Store into bank 1, slot 5 of an open-on-demand file: written at once.
  ASSERT_TRUE(file.OpenFile("/IF/BANKS/R.KPL", nullptr));
  EXPECT_EQ(file.BankCount(), 2);
  // StorePreset takes no target; it writes to the slot selected here. The name is set before the
  // store because it is written together with the values.
  file.SelectPreset(1, 5);
  ASSERT_NE(file.SelectedPreset(), nullptr);
  file.SelectedPreset()->SetName(Packed("Stored").data());
  owner.Set(0, IntValue(21));
  owner.Set(1, IntValue(22));
  ASSERT_TRUE(file.StorePreset());
  EXPECT_EQ(owner.list->LastRestoredBank, 1);
  EXPECT_EQ(owner.list->LastRestoredPresetIndex, 5);
  EXPECT_EQ(owner.list->LastRestoredPreset.ValueCount(), 2);

  // The bank chunk of 128 slots has size 897; entry 5 starts at word 38 and
  // points at the preset chunk.
  const Words words = ReadWords("IF/BANKS/R.KPL");
  // File positions count words, not bytes, so they index the word list directly.
  const int32_t bankAt = file.Bank(1)->FilePosition;
  ASSERT_GT(bankAt, 0);
  EXPECT_EQ(words[static_cast<size_t>(bankAt)], kTagBank);
  EXPECT_EQ(words[static_cast<size_t>(bankAt) + 1], 897u);
  EXPECT_EQ(words[static_cast<size_t>(bankAt) + 2], 1u);
  // Tag, size and bank index come before the entries, so entry 5 starts at 3 + 5 * 7 = 38. Its
  // first word is the position of the preset chunk.
  const uint32_t presetAt = words[static_cast<size_t>(bankAt) + 38];
  EXPECT_EQ(words[presetAt], kTagPreset);
  // The four words are tag, size, bank and slot. The size includes the bank and slot words, hence
  // the 2 added to the preset's own length.
  Words chunk(words.begin() + presetAt, words.begin() + presetAt + 4);
  EXPECT_EQ(chunk, (Words{kTagPreset, static_cast<uint32_t>(FullPreset("Stored", 0, {21, 22}).size() + 2), 1, 5}));

  // Reopened in normal mode, everything is read back into memory.
  CPresetFile normal(owner.list);
  ASSERT_TRUE(normal.OpenFile("/IF/BANKS/R.KPL", nullptr));
  EXPECT_TRUE(normal.IsReadOnly());
  ASSERT_EQ(normal.BankCount(), 2);
  EXPECT_EQ(NameOf(normal.Bank(1)->GetName()), "Second");
  ASSERT_EQ(normal.Bank(1)->PresetCount(), 128);
  const CPreset* stored = normal.Bank(1)->PresetAt(5);
  EXPECT_EQ(NameOf(stored->GetName()), "Stored");
  ASSERT_EQ(stored->ValueCount(), 2);
  EXPECT_EQ(IntAt(stored, 1), 22);

  // Storing again over it frees the old chunk; deleting empties the slot.
  owner.Set(1, IntValue(23));
  // Bank 1, slot 5 is still selected. presetAt keeps the position of the first chunk, whose tag
  // must now say deleted.
  ASSERT_TRUE(file.StorePreset());
  EXPECT_EQ(ReadWords("IF/BANKS/R.KPL")[presetAt], kTagDeleted);
  file.DeletePreset(1, 5);
  CPresetFile again(owner.list);
  ASSERT_TRUE(again.OpenFile("/IF/BANKS/R.KPL", nullptr));
  EXPECT_EQ(NameOf(again.Bank(1)->PresetAt(5)->GetName()), "");
  EXPECT_EQ(again.Bank(1)->PresetAt(5)->ValueCount(), 0);
}

// Deletes the middle one of three banks and checks that the last bank takes its index together
// with its presets.
TEST_F(PresetFiles, DeletingABankMovesTheLaterBanksDown) {
  CPresetFile file(owner.list);
  file.FixedBankPresetCount = 2;
  file.FixedBankCount = 8;
  file.SetOpenOnDemand(true);
  ASSERT_NE(file.CreateFile("/IF/D.KPL", true), nullptr);
  file.CloseStream();
  for (const char* name : {"B0", "B1", "B2"}) ASSERT_TRUE(file.AddBank(Packed(name).data()));
  ASSERT_TRUE(file.OpenFile("/IF/D.KPL", nullptr));
  // Each bank stores its own value, 100 + bank. After the deletion bank 1 must show B2, P2 and
  // 102, which proves that name, preset and values moved together.
  for (int bank = 0; bank < 3; ++bank) {
    file.SelectPreset(bank, 1);
    file.SelectedPreset()->SetName(Packed("P" + std::to_string(bank)).data());
    owner.Set(0, IntValue(100 + bank));
    ASSERT_TRUE(file.StorePreset());
  }
  file.DeleteBank(7);  // out of range: nothing
  EXPECT_EQ(file.BankCount(), 3);
  file.SelectBank(1);
  file.DeleteBank(1);
  ASSERT_EQ(file.BankCount(), 2);

  CPresetFile normal(owner.list);
  ASSERT_TRUE(normal.OpenFile("/IF/D.KPL", nullptr));
  ASSERT_EQ(normal.BankCount(), 2);
  EXPECT_EQ(NameOf(normal.Bank(0)->GetName()), "B0");
  EXPECT_EQ(NameOf(normal.Bank(1)->GetName()), "B2");
  EXPECT_EQ(NameOf(normal.Bank(1)->PresetAt(1)->GetName()), "P2");
  EXPECT_EQ(IntAt(normal.Bank(1)->PresetAt(1), 0), 102);
  EXPECT_EQ(IntAt(normal.Bank(0)->PresetAt(1), 0), 100);
}

// A relative preset stores only the values that differ from a master preset, with a mask telling
// which ones to take from the master.
TEST_F(PresetFiles, ReadsMasterAndRelativePresets) {
  Words file = Header13(2, 2);
  const uint32_t tocAt = static_cast<uint32_t>(file.size());
  // Positions are worked out before the chunks exist. The table takes 2 + 1 + 2 * 7 = 17 words,
  // and so does the bank chunk with its two slots.
  const uint32_t masterAt = tocAt + 2 + 15;
  // A master belongs to no bank and no slot, so both words are 0xFFFFFFFF.
  const Words master = Chunk(kTagMaster, Words{0xFFFFFFFF, 0xFFFFFFFF} << FullPreset("M", 0, {1, 2, 3}));
  const uint32_t bankAt = masterAt + static_cast<uint32_t>(master.size());
  const uint32_t relativeAt = bankAt + 2 + 15;
  // Slot 0: values 1 and 3 from the master, value 1 stored as 9.
  Words delta = StringWords("Rel");
  // Category 4, three values, then the mask 0x5: bits 0 and 2 are set, so values 0 and 2 come from
  // the master and value 1 is stored as 9. With a master of 1, 2, 3 the preset reads 1, 9, 3.
  delta << Words{4, 3, 0x5, ShortInt(9), 0};
  // Bank 0, slot 0, and the index of the master it builds on.
  const Words relative = Chunk(kTagRelative, Words{0, 0, 0} << delta);
  const uint32_t badAt = relativeAt + static_cast<uint32_t>(relative.size());
  Words badDelta = StringWords("Bad");
  badDelta << Words{0, 1, 0, ShortInt(5), 0};
  const Words bad = Chunk(kTagRelative, Words{0, 1, 0xFFFFFFFF} << badDelta);

  Words toc{1};
  toc << Entry(bankAt, "Bank", 0) << Words(7, 0xFFFFFFFF);
  file << Chunk(kTagToc, toc) << master;
  file << Chunk(kTagBank, Words{0} << Entry(relativeAt, "Rel", 4) << Entry(badAt, "Bad", 0));
  file << relative << bad;
  PutWords("IF/M.KPL", file);

  CPresetFile preset(owner.list);
  ASSERT_TRUE(preset.OpenFile("/IF/M.KPL", nullptr));
  EXPECT_EQ(preset.MasterPresetCount(), 1);
  EXPECT_EQ(preset.MasterPresetPosition(0), static_cast<int32_t>(masterAt));
  ASSERT_EQ(preset.BankCount(), 1);
  const CPreset* rel = preset.Bank(0)->PresetAt(0);
  ASSERT_EQ(rel->ValueCount(), 3);
  EXPECT_EQ(IntAt(rel, 0), 1);
  EXPECT_EQ(IntAt(rel, 1), 9);
  EXPECT_EQ(IntAt(rel, 2), 3);
  EXPECT_EQ(rel->Category & CPreset::kCategoryMask, 4u);
  // A negative master index counts as no master: left unread.
  EXPECT_EQ(preset.Bank(0)->PresetAt(1)->ValueCount(), 0);
}

TEST_F(PresetFiles, OldFileWithoutTableIsReadByWalkingItsChunks) {
  // Version 1.2: size word, no table of contents, bank chunks with an index
  // and a bank header, presets found by their bank and slot words.
  Words file = Header13(-1, 3, kVersion12);
  Words bank1 = StringWords("Second");
  bank1 << Words{0x80000000};
  Words bank0 = StringWords("First");
  bank0 << Words{0};
  // Bank 1 stands before bank 0, and its preset comes before bank 0 is known. The reader must
  // place chunks by the indexes they carry, not by their order.
  file << Chunk(kTagBank, Words{1} << bank1) << Chunk(kTagPreset, Words{1, 2} << FullPreset("One-Two", 3, {5, 6}));
  file << Chunk(kTagDeleted, Words{1, 2, 3}) << Chunk(kTagBank, Words{0} << bank0);
  file << Chunk(kTagPreset, Words{0, 7} << FullPreset("Beyond", 0, {1}));  // slot beyond the three
  // 0xFFFFFFFF names no bank. The preset must not end up in bank 0, slot 0, which is checked to be
  // empty below.
  file << Chunk(kTagPreset, Words{0xFFFFFFFF, 0} << FullPreset("Nowhere", 0, {1}));
  PutWords("IF/OLD.KPL", file);

  CPresetFile old(owner.list);
  // A bare file name, without a directory, also finds the file in IF/.
  ASSERT_TRUE(old.OpenFile("OLD.KPL", nullptr));
  EXPECT_EQ(old.Version(), kVersion12);
  ASSERT_EQ(old.BankCount(), 2);
  EXPECT_EQ(NameOf(old.Bank(0)->GetName()), "First");
  EXPECT_EQ(old.Bank(1)->Flags, 0x80000000u);
  ASSERT_EQ(old.Bank(1)->PresetCount(), 3);
  EXPECT_EQ(NameOf(old.Bank(1)->PresetAt(2)->GetName()), "One-Two");
  EXPECT_EQ(IntAt(old.Bank(1)->PresetAt(2), 1), 6);
  EXPECT_EQ(old.Bank(0)->PresetAt(0)->ValueCount(), 0);

  // Open on demand needs version 1.3.
  CPresetFile onDemand(owner.list);
  onDemand.SetOpenOnDemand(true);
  EXPECT_FALSE(onDemand.OpenFile("/IF/OLD.KPL", nullptr));
  EXPECT_EQ(onDemand.BankCount(), 0);
}

// Runs header variants through OpenFile and checks the result code of each. A refusal has its own
// code for the cause: 1 for the first word, 2 for the module, 3 for the version, 4 for the list
// version and 5 for the size.
TEST_F(PresetFiles, HeaderVersionsAndRefusals) {
  struct Case {
    const char* what;
    Words header;
    bool withOwner;
    int32_t result;
  };
  // Version 1.1 has no size word: the version directly follows the first word. One more word
  // stands after the two counts.
  Words v11{kMagic, kVersion11};
  v11 << StringWords("Mod") << StringWords("Mod") << Words{kModuleUuid0, 1, 2, 3, 7, 0} << Words{0, 0, 5, 6, 99};
  Words v10{kMagic, kVersion10};
  v10 << StringWords("Mod") << StringWords("Mod") << Words{kModuleUuid0, 1, 2, 3, 7, 0};
  v10 << Words{1, 9, 9, 9, 9, 9} << Words{1, 0} << Words{5, 6, 99};
  Words wrongMagic = Header13(1, 1);
  wrongMagic[0] = 0x004C4D4B;
  Words tooLong = Header13(1, 1);
  // Three words cannot hold the version, two strings and the ten words behind them.
  tooLong[1] = 3;
  // A size word that puts the chunks beyond any word position of a file.
  Words pastAnyPosition = Header13(1, 1);
  // Adding the two words in front of the counted part to 0x7FFFFFFF overflows a signed 32-bit
  // position.
  pastAnyPosition[1] = 0x7FFFFFFF;
  const std::vector<Case> cases{
      {"1.3", Header13(5, 6), true, 0},
      {"1.2 reads word 1 as the size", Header13(5, 6, kVersion12), true, 0},
      {"1.1 without size word", v11, true, 0},
      {"1.0 with its keys and objects", v10, true, 0},
      {"minor version 4", Header13(5, 6, 0x01040000), true, 3},
      {"major version 2", Header13(5, 6, 0x02000000), true, 3},
      {"another module", Header13(5, 6, kVersion13, 0x12345678), true, 2},
      {"another module, no owner", Header13(5, 6, kVersion13, 0x12345678), false, 0},
      {"another list version", Header13(5, 6, kVersion13, kModuleUuid0, 3), true, 4},
      {"not a preset file", wrongMagic, true, 1},
      {"header longer than its size", tooLong, true, 5},
      {"size word past any position", pastAnyPosition, true, 5},
  };
  for (const Case& c : cases) {
    PutWords("IF/H.KPL", Words(c.header) << Chunk(kTagToc, Words{0}));
    // The module key is compared only when there is an owner, so the same foreign header is
    // refused with one and accepted without.
    CPresetFile file(c.withOwner ? owner.list : nullptr);
    PresetFileHeader header;
    EXPECT_EQ(file.OpenFile("/IF/H.KPL", &header), c.result == 0) << c.what;
    EXPECT_EQ(header.result, c.result) << c.what;
    if (c.result == 0) {
      EXPECT_EQ(file.FixedBankCount, 5) << c.what;
      EXPECT_EQ(file.FixedBankPresetCount, 6) << c.what;
      EXPECT_EQ(file.ChunkStart(), header.headerSize + 2) << c.what;
    } else {
      // A refused file must not keep its stream open.
      EXPECT_EQ(file.Stream(), nullptr) << c.what;
    }
  }
}

TEST_F(PresetFiles, BrokenCountsAndChunksEndTheReading) {
  // A table whose bank count is negative is no table; a chunk whose size
  // passes the end of the file ends the walk.
  for (uint32_t version : {kVersion12, kVersion13}) {
    Words file = Header13(-1, 2, version);
    file << Chunk(kTagToc, Words{0xFFFFFFFF});
    Words bank = StringWords("Only");
    bank << Words{0};
    file << Chunk(kTagBank, Words{0} << bank);
    file << Chunk(kTagPreset, Words{0, 0} << FullPreset("Kept", 0, {1}));
    // The chunk claims 0x7FFFFFF0 words, but two follow. The walk stops here and keeps what it has
    // already read, the preset Kept.
    file << Words{kTagPreset, 0x7FFFFFF0, 0, 1};
    PutWords("IF/B.KPL", file);
    CPresetFile broken(owner.list);
    // In 1.3 every bank has its bank chunk; a bank known only by its header
    // there is refused.
    ASSERT_EQ(broken.OpenFile("/IF/B.KPL", nullptr), version == kVersion12);
    if (version == kVersion13) continue;
    ASSERT_EQ(broken.BankCount(), 1);
    EXPECT_EQ(NameOf(broken.Bank(0)->GetName()), "Only");
    EXPECT_EQ(NameOf(broken.Bank(0)->PresetAt(0)->GetName()), "Kept");
    EXPECT_EQ(broken.Bank(0)->PresetAt(1)->ValueCount(), 0);
  }
}

TEST_F(PresetFiles, BankLimitsAndTablesThatOutgrowThem) {
  struct Case {
    int32_t fixed;
    int adds;
    int added;
  };
  // A count of -1 sets no limit, 2 accepts two of three banks, and 0 accepts none.
  for (const Case& c : std::vector<Case>{{-1, 5, 5}, {2, 3, 2}, {0, 1, 0}}) {
    CPresetFile file(owner.list);
    file.FixedBankCount = c.fixed;
    int added = 0;
    for (int i = 0; i < c.adds; ++i) added += file.AddBank(Packed("x").data()) ? 1 : 0;
    EXPECT_EQ(added, c.added) << c.fixed;
  }
  // A script may lower the fixed count below the banks held: the table then
  // still has a row for every bank.
  CPresetFile file(owner.list);
  file.FixedBankCount = -1;
  for (int i = 0; i < 3; ++i) file.AddBank(Packed("x").data());
  file.FixedBankCount = 1;
  MemoryWordStream stream;
  CPresetFile target(owner.list);
  ASSERT_NE(target.CreateFile("/IF/L.KPL", false), nullptr);
  file.WriteToc(target);
  target.DeleteStream();
  const Words words = ReadWords("IF/L.KPL");
  const size_t at = Header13(0, 0).size();
  // Three rows in spite of the fixed count of 1: 1 + 3 * 7 = 22.
  EXPECT_EQ(words[at + 1], 22u);
  EXPECT_EQ(words[at + 2], 3u);
}

TEST_F(PresetFiles, CategoryMidiFileOfTheLastRestoredPreset) {
  RecordingMidiEngine engine;
  CPresetFile orphan;
  // Without a list there is no last restored preset to take a category from.
  EXPECT_FALSE(orphan.PlayCategoryMidiFile(1));
  CPresetFile file(owner.list);
  // The upper bits of this word are not part of the category number: 0x10007 must lead to cat7.
  owner.list->LastRestoredPreset.Category = 0x10007;
  EXPECT_TRUE(file.PlayCategoryMidiFile(2));
  EXPECT_STREQ(engine.MidiFilePath().GetCString(), "Midifileplayer/cat7.MID");
  EXPECT_EQ(engine.MidiFileFlags(), 2);
}

// In normal mode a store, a new bank and a deletion change memory alone; the words on disk are
// compared before and after.
TEST_F(PresetFiles, NormalModeEditsStayInMemory) {
  Words file = Header13(4, 2);
  const uint32_t tocAt = static_cast<uint32_t>(file.size());
  // The table body is one count word and four rows of seven words, so 29.
  const uint32_t bankAt = tocAt + 2 + 29;
  Words toc{1};
  toc << Entry(bankAt, "Bank", 0) << Words(21, 0xFFFFFFFF);
  file << Chunk(kTagToc, toc) << Chunk(kTagBank, Words{0} << EmptyEntry() << EmptyEntry());
  PutWords("IF/N.KPL", file);
  const Words before = ReadWords("IF/N.KPL");

  CPresetFile normal(owner.list);
  ASSERT_TRUE(normal.OpenFile("/IF/N.KPL", nullptr));
  // The pointer is the slot itself and stays valid through the store, the added bank and the
  // deletion, which change it in place.
  CPreset* slot = normal.SelectPreset(0, 1);
  ASSERT_NE(slot, nullptr);
  owner.Set(0, IntValue(8));
  EXPECT_TRUE(normal.StorePreset());
  EXPECT_TRUE(slot->IsLoaded());
  EXPECT_EQ(IntAt(slot, 0), 8);
  EXPECT_EQ(owner.list->LastRestoredPreset.ValueCount(), 2);
  EXPECT_TRUE(normal.AddBank(Packed("More").data()));
  normal.DeletePreset(0, 1);
  EXPECT_EQ(slot->ValueCount(), 0);
  EXPECT_EQ(ReadWords("IF/N.KPL"), before);
}

TEST_F(PresetFiles, SlotsBeyondWhatABankChunkHoldsInTheFileAreNotWritten) {
  // The bank chunk's size word claims far more slots than the file holds.
  Words file = Header13(1, 2);
  const uint32_t tocAt = static_cast<uint32_t>(file.size());
  // One count word and one row of seven words make a table body of 8.
  const uint32_t bankAt = tocAt + 2 + 8;
  file << Chunk(kTagToc, Words{1} << Entry(bankAt, "Bank", 0));
  // Taken as unsigned, this size covers more than 0x20000000 slots, so every slot tried below lies
  // within it. Only the real length of the file shows that there are two.
  file << Words{kTagBank, 0xFFFFFFF1u, 0} << EmptyEntry() << EmptyEntry();
  PutWords("IF/S.KPL", file);
  const Words before = ReadWords("IF/S.KPL");

  CPresetFile onDemand(owner.list);
  onDemand.SetOpenOnDemand(true);
  ASSERT_TRUE(onDemand.OpenFile("/IF/S.KPL", nullptr));
  // Slot 2 is the first one past the two entries; its row would start exactly at the end of the
  // file. For 0x20000000, seven words per slot exceed a signed 32-bit index, which covers overflow
  // too.
  for (int32_t slot : {2, 100, 0x20000000}) {
    onDemand.DeletePreset(0, slot);
    EXPECT_EQ(ReadWords("IF/S.KPL"), before) << slot;
  }
}
