#include "plugin/model/dsp/CDspProgramLoader.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <vector>

#include "plugin/core/streams/MemoryWordStream.h"
#include "plugin/model/performance/CDevice.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/performance/ModelFileFixture.h"
#include "plugin/model/performance/ModelTestSupport.h"
#include "plugin/model/presets/PresetTestSupport.h"
#include "plugin/model/performance/UuidKeys.h"

namespace {

using L = CDspProgramLoader;

constexpr uint32_t kBoundUuid[4] = {0x0B0B0001, 2, 3, 4};

// A parameter that counts its sends.
class CountedParameter : public CParameter {
 public:
  int Send() override {
    ++sends;
    return 1;
  }
  int sends = 0;
};

// What the small writer below puts into a KDL/KSA pair.
struct Program {
  uint32_t kdlMagic = L::kKdlMagic, kdlVersion = 2, ksaMagic = L::kKsaMagic, ksaVersion = 1;
  uint32_t kdlCheck = 0x1234, ksaCheck = 0x1234;
  uint32_t start = 0x00ABCDEF;
  uint32_t importReference = 0;  // list 0, symbol 0
  uint32_t dsp = 1;  // of the section, R and binding pairs that name one
  uint32_t blocks = 2;           // DSP blocks written
  uint32_t kdlBindings = 1, ksaBindings = 1;
  uint32_t bindingLinks = 3;     // k of the one record
  bool scrambled = false;
};

// The words of both files, with the positions of the KSA file's counts.
struct Files {
  Words kdl, ksa;
  std::vector<size_t> ksaCounts;
};

Files Write(const Program& p) {
  Files f;
  // KDL: header, N = 1, offsets {list, bindings}; list 0 holds one symbol.
  const uint32_t base = p.scrambled ? 12 : 4;  // position of N
  Words body = {1, base + 3, base + 8, 1, base + 5, 0x51, 0x52, 0x53, p.kdlBindings};
  for (uint32_t i = 0; i < p.kdlBindings; ++i) body.insert(body.end(), kBoundUuid, kBoundUuid + 4);
  f.kdl = {p.kdlMagic, p.kdlVersion, p.kdlCheck, p.scrambled ? 1u : 0u};
  if (p.scrambled) {
    const Words key = {0x11111111, 0x2345, 0xDEADBEEF, 7, 0x80000001, 99, 0xCAFE, 0x0F0F0F0F};
    f.kdl.insert(f.kdl.end(), key.begin(), key.end());
    for (uint32_t& w : body) {
      const auto c = static_cast<uint32_t>(f.kdl.size()) + 1;  // raw position + 1
      f.kdl.push_back(w ^ ((key[c & 7] + c) * key[(3 * c) & 7]));
    }
  } else {
    f.kdl.insert(f.kdl.end(), body.begin(), body.end());
  }

  auto count = [&f](uint32_t n) {
    f.ksaCounts.push_back(f.ksa.size());
    f.ksa.push_back(n);
  };
  f.ksa = {p.ksaMagic, p.ksaVersion, p.ksaCheck, p.start};
  count(1);                                            // imports
  f.ksa.insert(f.ksa.end(), {0x00000000, 0});          // target: DSP 0, long form
  f.ksa.push_back(0x80010000 | p.importReference);     // short reference, one fix-up
  f.ksa.push_back(0x80500000);                         // the fix-up, compact
  count(1);                                            // sections
  f.ksa.push_back(0xAA);
  f.ksa.push_back(0x100 | 2);                          // m = 2 (upper bits not a count)
  f.ksa.insert(f.ksa.end(), {0x12 | p.dsp << 8, 7});
  f.ksa.push_back(0x80000F00 | 5u << 20);              // DSP 15, compact
  count(1);                                            // R
  f.ksa.insert(f.ksa.end(), {0x80000000, 0x80000000 | p.dsp << 8});
  count(3);                                            // data items
  f.ksa.insert(f.ksa.end(), {0x80010080, 0});          // 16-bit value, no relocation
  f.ksa.insert(f.ksa.end(), {0x00000000, 0x77, 1, 0x80000900});  // relocation on DSP 9: skipped
  f.ksa.insert(f.ksa.end(), {0x00030000, 1, 2, 3, 0});
  f.ksa.push_back(p.blocks);
  for (uint32_t b = 0; b < p.blocks; ++b) {
    f.ksa.insert(f.ksa.end(), {0xB0 + b, 0xB1, 0xB2});
    count(2);
    f.ksa.insert(f.ksa.end(), {0xC0 + b, 0xC1});
  }
  f.ksa.push_back(p.ksaBindings);
  for (uint32_t i = 0; i < p.ksaBindings; ++i) {
    count(p.bindingLinks);
    for (uint32_t k = 0; k < p.bindingLinks; ++k) {
      if (k % 3 == 0)
        f.ksa.push_back(0x80000000 | 3u << 20);        // compact: type 0, DSP 0, value 3
      else if (k % 3 == 1)
        f.ksa.insert(f.ksa.end(), {0x12 | p.dsp << 8, 10});  // type 18
      else
        f.ksa.push_back(0x80000F12 | 9u << 20);        // type 18 without a DSP: the value as it is
    }
  }
  return f;
}

// Entry 0 of type 0; entry 1 a part slot of two DSPs (ids 0 and 1); entry 2
// a part slot of one DSP (id 2).
DspSlotTable MakeTable() {
  DspSlotTable table;
  table.entries.resize(3);
  table.entries[1].typeCode = 32;
  table.entries[1].descriptors.resize(2);
  table.entries[1].descriptors[1].w[0] = 1;
  table.entries[1].descriptors[1].w[3] = 1000;  // base of type 18
  table.entries[2].typeCode = 33;
  table.entries[2].descriptors.resize(1);
  table.entries[2].descriptors[0].w[0] = 2;
  return table;
}

struct Device {
  Device() {
    device.reset(static_cast<CDevice*>(CDevice::Create()));
    bound = new CountedParameter();
    bound->Key = MakeKey(kBoundUuid, 0);
    bound->Value.Assign(IntValue(5));
    device->AddParameter(bound);
    start = new CountedParameter();
    start->Key = MakeKey(L::kStartWordUuid, 0);
    start->Value.Assign(IntValue(0));
    device->AddParameter(start);
  }
  std::vector<std::pair<uint32_t, uint32_t>> Links() const {
    std::vector<std::pair<uint32_t, uint32_t>> links;
    for (uint32_t i = 0; i < bound->DspLinks.GetCount(); ++i)
      links.emplace_back(bound->DspLinks.GetLinks()[i].dsp, bound->DspLinks.GetLinks()[i].address);
    return links;
  }
  std::unique_ptr<CDevice> device;
  CountedParameter* bound;
  CountedParameter* start;
};

bool LoadFiles(DspSlotTable& table, int32_t entry, const Files& f, CDevice* device) {
  auto kdl = StreamOf(f.kdl);
  auto ksa = StreamOf(f.ksa);
  return L::Load(table, entry, *kdl, *ksa, device);
}

}  // namespace

TEST(DspProgramLoader, LoadsBindsAndSendsTheStartWord) {
  for (bool scrambled : {false, true}) {
    SCOPED_TRACE(scrambled ? "scrambled" : "plain");
    DspSlotTable table = MakeTable();
    Device d;
    Program p;
    p.scrambled = scrambled;
    ASSERT_TRUE(LoadFiles(table, 1, Write(p), d.device.get()));
    EXPECT_EQ(table.entries[1].loadError, 0u);
    EXPECT_TRUE(table.entries[1].loaded);
    EXPECT_EQ(table.entries[1].startWord, 0x00ABCDEF);
    // The compact pair gave value 3 without a second word; type 18 added DSP 1's base.
    EXPECT_EQ(d.Links(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {1, 1010}, {15, 9}}));
    EXPECT_EQ(d.start->Value.GetInteger(), 0x00ABCDEF);
    EXPECT_EQ(d.start->sends, 1);
    EXPECT_EQ(d.bound->sends, 0);  // its value goes to its links only
    EXPECT_EQ(table.blocks[1].head[0], 0xB1u);
    EXPECT_EQ(table.blocks[1].words, (Words{0xC1, 0xC1}));
  }
}

TEST(DspProgramLoader, SecondSlotBlocksFollowTheFirstAndReloadAfterUnloadAll) {
  DspSlotTable table = MakeTable();
  Program one;
  Program two;
  two.blocks = 1;
  two.dsp = 0;
  ASSERT_TRUE(LoadFiles(table, 1, Write(one), nullptr));
  Device d;
  ASSERT_TRUE(LoadFiles(table, 2, Write(two), d.device.get()));
  // A link names its DSP by id: slot 2's DSP index 0 is DSP id 2.
  EXPECT_EQ(d.Links(), (std::vector<std::pair<uint32_t, uint32_t>>{{2, 3}, {2, 10}, {15, 9}}));
  EXPECT_EQ(L::FirstBlock(table, 2), 2u);
  EXPECT_EQ(table.blocks[2].head[0], 0xB0u);
  EXPECT_EQ(table.blocks[1].head[0], 0xB1u);

  table.entries[1].occupant = reinterpret_cast<CDevice*>(&table);  // only compared, never used
  L::UnloadAll(table);
  EXPECT_TRUE(table.entries.empty());
  EXPECT_TRUE(table.blocks[0].words.empty());
  table = MakeTable();
  EXPECT_TRUE(LoadFiles(table, 1, Write(one), nullptr));
  // A load into a loaded slot replaces its program.
  EXPECT_TRUE(LoadFiles(table, 1, Write(one), nullptr));
}

TEST(DspProgramLoader, ErrorWords) {
  struct Case {
    const char* what;
    void (*change)(Program&);
    uint32_t error;
  };
  const Case cases[] = {
      {"KDL magic", [](Program& p) { p.kdlMagic = 0x004C4400; }, 2},
      {"KDL version 3", [](Program& p) { p.kdlVersion = 3; }, 2},
      {"KSA version 2", [](Program& p) { p.ksaVersion = 2; }, 2},
      {"check words", [](Program& p) { p.ksaCheck = 1; }, 3},
      {"block count", [](Program& p) { p.blocks = 1; }, 3},
      {"binding counts", [](Program& p) { p.ksaBindings = 0; }, 3},
      {"129 links", [](Program& p) { p.bindingLinks = 129; }, 2},
      {"symbol past its list", [](Program& p) { p.importReference = 1; }, 5},
      {"list past the index", [](Program& p) { p.importReference = 1u << 8; }, 5},
      {"pairs on DSP 2 of 2", [](Program& p) { p.dsp = 2; }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DspSlotTable table = MakeTable();
    Device d;
    Program p;
    c.change(p);
    const Files f = Write(p);
    auto kdl = StreamOf(f.kdl);
    auto ksa = StreamOf(f.ksa);
    EXPECT_FALSE(L::Load(table, 1, *kdl, *ksa, d.device.get()));
    EXPECT_EQ(table.entries[1].loadError, c.error);
    EXPECT_FALSE(table.entries[1].loaded);
    EXPECT_EQ(d.start->sends, 0);
    EXPECT_EQ(d.bound->DspLinks.GetCount(), 0u);
    if (p.kdlVersion == 3) {
      EXPECT_EQ(ksa->Tell(), 0);  // the KSA file was not read
    }
  }
}

TEST(DspProgramLoader, ATableThatCannotHoldTheProgramWritesNothing) {
  for (int fault = 0; fault < 3; ++fault) {
    DspSlotTable table = MakeTable();
    if (fault == 0) table.entries[1].descriptors[0].w[0] = 16;  // no such memory map
    if (fault == 1) table.entries[0].descriptors.resize(23);    // the slot's blocks pass 24
    if (fault == 2) table.entries[1].symbols.resize(1, DspSymbolRecord{5, 0, 0, 0, 0, 0});
    Device d;
    EXPECT_FALSE(LoadFiles(table, 1, Write(Program()), d.device.get())) << fault;
    EXPECT_NE(table.entries[1].loadError, 0u);
    EXPECT_EQ(d.start->sends, 0);
    for (const DspBlockRecord& block : table.blocks) EXPECT_TRUE(block.words.empty());
  }
}

TEST(DspProgramLoader, Relocations) {
  DspSlotTable table = MakeTable();
  DspSlotEntry& e = table.entries[1];
  DspMemoryMap& map = table.memoryMaps[1];
  for (int w = 0; w < 37; ++w) map.w[w] = 0x1000 * static_cast<uint32_t>(w);
  for (int w = 0; w < 11; ++w) e.descriptors[1].w[w] = w == 0 ? 1 : 100 * static_cast<uint32_t>(w);
  e.base22 = 77;
  table.sections.resize(2);
  table.sections[1].w[2] = 0x40;
  e.symbols = {{1, 0, 3, 0, 1, 0}, {1, 1, 0x13, 0, 1, 0}, {1, 1, 0x13, 0, 9, 0},
               {1, 2, 3, 0, 1, 0}, {1, 3, 3, 0, 1, 0}, {1, 4, 3, 0, 1, 0}};
  const uint32_t v = 5;
  const uint32_t dsp1 = 1u << 8;
  for (uint32_t k : {0u, 1u, 2u, 23u}) EXPECT_EQ(L::Relocate(table, e, dsp1 | k, v), v) << k;
  for (uint32_t k = 3; k <= 15; ++k) EXPECT_EQ(L::Relocate(table, e, dsp1 | k, v), map.w[14 + k - 3]) << k;
  EXPECT_EQ(L::Relocate(table, e, dsp1 | 16, v), map.w[27]);
  EXPECT_EQ(L::Relocate(table, e, dsp1 | 17, v), map.w[28]);
  EXPECT_EQ(L::Relocate(table, e, dsp1 | 18, v), v + 300);
  EXPECT_EQ(L::Relocate(table, e, dsp1 | 19, v), v + 100);
  EXPECT_EQ(L::Relocate(table, e, dsp1 | 20, v), v + 500);
  EXPECT_EQ(L::Relocate(table, e, dsp1 | 21, v), v + 700);
  EXPECT_EQ(L::Relocate(table, e, dsp1 | 22, v), v + 77);
  const uint32_t a0 = 3 + 0x40 + v;
  const uint32_t a1 = 0x13 + 0x40 + v;
  const uint32_t symbols[6] = {a0 * 2 + 49152,
                               (a1 >> 4) * 32 + (a1 & 15) + map.w[33],
                               (a1 >> 4) * 32 + (a1 & 15) + map.w[34],
                               v + map.w[30] + 3 + 0x40,
                               0x40 + (3 + v) * 2,
                               v};
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(L::Relocate(table, e, dsp1 | (24 + i), v), symbols[i]) << i;
    EXPECT_EQ(L::Relocate(table, e, dsp1 | (56 + i), v), symbols[i]) << "56 + " << i;
  }
  EXPECT_EQ(L::Relocate(table, e, dsp1 | 30, v), v);  // past the symbols
  EXPECT_EQ(L::Relocate(table, e, dsp1 | 62, v), v);
  // Without a DSP only what needs no descriptor or map is computed.
  const uint32_t none = 15u << 8;
  EXPECT_EQ(L::Relocate(table, e, none | 3, v), v);
  EXPECT_EQ(L::Relocate(table, e, none | 18, v), v);
  EXPECT_EQ(L::Relocate(table, e, none | 22, v), v + 77);
  EXPECT_EQ(L::Relocate(table, e, none | 24, v), symbols[0]);
  EXPECT_EQ(L::Relocate(table, e, none | 25, v), v);
  EXPECT_EQ(L::Relocate(table, e, none | 27, v), v);
}

// Damaged pairs from the writer: every truncation of either file, the
// largest counts at every count position, offsets past the end and seeded
// bit flips. Each load fails with 2, 3 or 5 and binds and sends nothing, or
// loads. With two binding records, a KSA file that ends inside the second
// leaves the first record's parameter unbound too.
TEST(DspProgramLoader, DamagedPairsFailCleanly) {
  std::vector<Files> damaged;
  Program plain, scrambledProgram, twoRecords;
  scrambledProgram.scrambled = true;
  twoRecords.kdlBindings = twoRecords.ksaBindings = 2;
  for (const Program& p : {plain, scrambledProgram, twoRecords}) {
    const bool scrambled = p.scrambled;
    const Files whole = Write(p);
    {
      DspSlotTable table = MakeTable();
      ASSERT_TRUE(LoadFiles(table, 1, whole, nullptr)) << p.kdlBindings;
    }
    for (size_t n = 0; n < whole.kdl.size(); ++n) {
      Files f = whole;
      f.kdl.resize(n);
      damaged.push_back(f);
    }
    for (size_t n = 0; n < whole.ksa.size(); ++n) {
      Files f = whole;
      f.ksa.resize(n);
      damaged.push_back(f);
    }
    for (size_t at : whole.ksaCounts) {
      for (uint32_t big : {0x7FFFFFFFu, 0xFFFFFFFFu}) {
        Files f = whole;
        f.ksa[at] = big;
        damaged.push_back(f);
      }
    }
    // N, the offsets and the symbol position of the plain file: huge or past the end.
    for (size_t at : {4, 5, 6, 8}) {
      for (uint32_t big : {0x7FFFFFFFu, 0xFFFFFFFFu, static_cast<uint32_t>(whole.kdl.size())}) {
        if (scrambled) break;
        Files f = whole;
        f.kdl[at] = big;
        damaged.push_back(f);
      }
    }
    std::mt19937 random(scrambled ? 7 : 1 + 2 * p.kdlBindings);
    for (int i = 0; i < 300; ++i) {
      Files f = whole;
      Words& words = i % 2 == 0 ? f.kdl : f.ksa;
      for (int flips = 0; flips < 3; ++flips)
        words[random() % words.size()] ^= 1u << (random() % 32);
      damaged.push_back(f);
    }
  }
  std::set<uint32_t> seen;
  for (size_t i = 0; i < damaged.size(); ++i) {
    DspSlotTable table = MakeTable();
    Device d;
    const bool loaded = LoadFiles(table, 1, damaged[i], d.device.get());
    const uint32_t error = table.entries[1].loadError;
    seen.insert(error);
    if (loaded) {
      EXPECT_EQ(error, 0u) << i;
      continue;
    }
    EXPECT_TRUE(error == 2 || error == 3 || error == 5) << i << " error " << error;
    EXPECT_FALSE(table.entries[1].loaded) << i;
    EXPECT_EQ(d.start->sends, 0) << i;
    EXPECT_EQ(d.bound->DspLinks.GetCount(), 0u) << i;
  }
  EXPECT_TRUE(seen.count(2) && seen.count(3) && seen.count(5));
}

using DeviceSlot = ModelFileFixture;

// A device of a performance that holds a table loads from "NAME/NAME.KDL" and
// "NAME/NAME.S20" (slot type 32), takes the slot and gives it back.
TEST_F(DeviceSlot, ADeviceLoadsItsProgramFromItsFiles) {
  const int openBefore = OpenFileCount();
  DspSlotTable table = MakeTable();
  CPerformance performance;
  performance.SetSlotTable(&table);
  Device d;
  d.device->Info.Name.SetCString("Synth");
  d.device->Owner = &performance;
  EXPECT_FALSE(d.device->LoadDspToSlot(1));  // no files yet
  const Files f = Write(Program());
  PutWords("IF/Synth/Synth.KDL", f.kdl);
  PutWords("IF/Synth/Synth.S20", f.ksa);
  ASSERT_TRUE(d.device->LoadDspToSlot(1));
  EXPECT_EQ(d.device->Slot, 1);
  EXPECT_EQ(table.entries[1].occupant, d.device.get());
  EXPECT_EQ(d.start->sends, 1);
  EXPECT_TRUE(d.device->LoadDspToSlot(1));  // already there: nothing again
  EXPECT_EQ(d.start->sends, 1);
  EXPECT_EQ(OpenFileCount(), openBefore);  // both files closed
  EXPECT_TRUE(d.device->ReleaseSlot());
  EXPECT_FALSE(table.entries[1].loaded);
  EXPECT_EQ(table.entries[1].occupant, nullptr);

  // Another device whose files are damaged fails on the slot: the first one
  // loses it (its links were cleared) and its next load loads again.
  ASSERT_TRUE(d.device->LoadDspToSlot(1));
  Device other;
  other.device->Info.Name.SetCString("Broken");
  other.device->Owner = &performance;
  Files broken = f;
  broken.kdl[0] = 0;  // no KDL magic
  PutWords("IF/Broken/Broken.KDL", broken.kdl);
  PutWords("IF/Broken/Broken.S20", broken.ksa);
  EXPECT_FALSE(other.device->LoadDspToSlot(1));
  EXPECT_FALSE(table.entries[1].loaded);
  EXPECT_EQ(table.entries[1].occupant, nullptr);
  EXPECT_EQ(d.device->Slot, 0);
  EXPECT_EQ(other.device->Slot, 0);
  ASSERT_TRUE(d.device->LoadDspToSlot(1));
  EXPECT_EQ(d.start->sends, 3);
  EXPECT_TRUE(table.entries[1].loaded);
  other.device->Owner = nullptr;
  d.device->Owner = nullptr;
  performance.SetSlotTable(nullptr);
}

// A load that fails in the loader shows the performance's error page on its
// display, with the device as controller module; a load that succeeds, or
// whose files are missing, asks nothing of the display. The loader leaves no
// error word 1 behind (every load starts from 0 and fails with 2 to 5), so
// page 101 is never chosen: every failure the loader reports shows page 102.
TEST_F(DeviceSlot, AFailedLoadShowsErrorPage102OnTheDisplay) {
  const Files whole = Write(Program());
  Files badMagic = whole;
  badMagic.kdl[0] = 0;
  Files otherCheck = whole;
  otherCheck.ksa[2] ^= 1;
  Files truncated = whole;
  truncated.ksa.resize(truncated.ksa.size() - 3);
  Program missingSymbol;
  missingSymbol.importReference = 5;  // list 0 holds one symbol
  const std::vector<std::string> errorPage = {"SelectControllerModule 3", "GoToPage 102", "RequestRedraw"};
  struct Case {
    const char* name;
    const Files* files;  // null: no files
    uint32_t error;
    std::vector<std::string> shown;
  };
  const Files unresolved = Write(missingSymbol);
  const Case cases[] = {
      {"Whole", &whole, 0, {}},
      {"Missing", nullptr, 0, {}},
      {"BadMagic", &badMagic, 2, errorPage},
      {"OtherCheck", &otherCheck, 3, errorPage},
      {"Truncated", &truncated, 2, errorPage},
      {"NoSymbol", &unresolved, 5, errorPage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> log;
    DspSlotTable table = MakeTable();
    table.entries[1].loadError = 1;  // left from elsewhere: a load starts afresh
    CPerformance performance;
    performance.SetSlotTable(&table);
    performance.SetDisplay(new RecordingDisplay(&log));
    Device d;
    d.device->Info.Name.SetCString(c.name);
    d.device->SetContextID(3);
    d.device->Owner = &performance;
    if (c.files != nullptr) {
      PutWords(std::string("IF/") + c.name + "/" + c.name + ".KDL", c.files->kdl);
      PutWords(std::string("IF/") + c.name + "/" + c.name + ".S20", c.files->ksa);
    }
    EXPECT_EQ(d.device->LoadDspToSlot(1), c.files == &whole);
    if (c.files != nullptr) {
      EXPECT_EQ(table.entries[1].loadError, c.error);
    }
    EXPECT_EQ(log, c.shown);
    d.device->Owner = nullptr;
    performance.SetSlotTable(nullptr);
  }
}

// A device whose ContextID changed loads into the slot of its new context;
// the slot it left still names it. Once the device is deleted no slot may
// name it (a later load there would clear the links of a freed device).
TEST_F(DeviceSlot, ADeletedDeviceLeavesNoSlotNamingIt) {
  DspSlotTable table = MakeTable();
  CPerformance performance;
  performance.SetSlotTable(&table);
  Program two;
  two.blocks = 1;
  two.dsp = 0;
  const Files one = Write(Program());
  PutWords("IF/Synth/Synth.KDL", one.kdl);
  PutWords("IF/Synth/Synth.S20", one.ksa);        // slot 1, type 32
  PutWords("IF/Synth/Synth.S21", Write(two).ksa);  // slot 2, type 33
  {
    Device d;
    d.device->Info.Name.SetCString("Synth");
    d.device->Owner = &performance;
    d.device->SetContextID(1);
    d.device->LoadDsp();
    EXPECT_EQ(d.device->Slot, 1);
    d.device->SetContextID(2);
    d.device->LoadDsp();
    EXPECT_EQ(d.device->Slot, 2);
    EXPECT_EQ(table.entries[2].occupant, d.device.get());
  }
  for (const DspSlotEntry& entry : table.entries) {
    EXPECT_EQ(entry.occupant, nullptr);
    EXPECT_FALSE(entry.loaded);
  }
  performance.SetSlotTable(nullptr);
}
