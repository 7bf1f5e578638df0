#pragma once
// The hardware DSP slot table: where each DSP's memories lie, which program
// each slot holds and what its last load left. The DSP program loader reads
// and fills it; devices take its slots.
#include <array>
#include <cstdint>
#include <vector>

class CDevice;

// One DSP of a slot: its id (the index of its memory map) and the bases of
// relocation types 19, 18, 20 and 21 in words 1, 3, 5 and 7.
struct DspDescriptor {
  uint32_t w[11] = {};
};

// Words 14 to 26: relocation types 3 to 15; 27, 28: types 16, 17; 30: the base
// of symbol kind 2; 33, 34: symbol kind 1 on the same DSP and on another.
struct DspMemoryMap {
  uint32_t w[37] = {};
};

// Word 2: the section's base address.
struct DspSectionRecord {
  uint32_t w[6] = {};
};

struct DspSymbolRecord {
  uint32_t section = 0;
  uint32_t kind = 0;  // 0 to 3
  uint32_t offset = 0;
  uint32_t fourth = 0;
  uint32_t dspId = 0;
  uint32_t sixth = 0;
};

// What a program holds for one DSP, as the KSA file gives it.
struct DspBlockRecord {
  uint32_t head[3] = {};
  std::vector<uint32_t> words;
};

// Error words a load leaves in its entry.
enum DspLoadError : uint32_t {
  kDspLoadOk = 0,
  kDspLoadFormat = 2,
  kDspLoadMismatch = 3,
  kDspLoadSlotTaken = 4,
  kDspLoadSymbolMissing = 5,
};

struct DspSlotEntry {
  uint32_t typeCode = 0;                    // program slots have (type & 0xFFF0) = 32
  std::vector<DspDescriptor> descriptors;  // the slot's DSPs
  std::vector<DspSymbolRecord> symbols;
  uint32_t base22 = 0;                      // base of relocation type 22
  bool loaded = false;                      // a program holds the slot's block records
  CDevice* occupant = nullptr;
  int32_t startWord = -1;
  uint32_t loadError = 0;

  uint32_t DspCount() const { return static_cast<uint32_t>(descriptors.size()); }
};

struct DspSlotTable {
  static constexpr int kMaxEntries = 10;
  static constexpr int kMaxMemoryMaps = 16;
  static constexpr int kMaxBlocks = 24;

  std::array<DspMemoryMap, kMaxMemoryMaps> memoryMaps{};
  std::vector<DspSectionRecord> sections;
  std::vector<DspSlotEntry> entries;
  // One per DSP of all slots in entry order.
  std::array<DspBlockRecord, kMaxBlocks> blocks{};

  // The one table of the plug-in.
  static DspSlotTable& Static();
};
