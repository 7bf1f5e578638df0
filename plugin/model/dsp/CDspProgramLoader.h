#pragma once
// Links a device's DSP program into a slot of the slot table from its two
// files: the KDL file (an index of symbol lists and the UUIDs of the bound
// parameters, possibly scrambled) and the KSA file (the program in
// relocatable form). The PC has no DSP memory: the program words are resolved
// and checked but written nowhere; what stays are the slot's block records,
// start word and error word, the bound parameters' DSP links and the
// start-word parameter, which is sent.
#include <cstdint>

#include "plugin/model/dsp/DspSlotTable.h"

class CDevice;
class WordStream;

class CDspProgramLoader {
 public:
  // Answers true on success; sets the entry's error word in every case. A
  // failure leaves the slot without a program, binds no parameter and sends
  // no start word.
  static bool Load(DspSlotTable& table, int32_t entry, WordStream& kdl, WordStream& ksa, CDevice* device);
  static bool Unload(DspSlotTable& table, int32_t entry);
  static void UnloadAll(DspSlotTable& table);

  // A relocation's value for the link pair {typeWord, value} of the entry; the
  // pair's DSP index is 15 (none) or below the entry's DSP count.
  static uint32_t Relocate(const DspSlotTable& table, const DspSlotEntry& entry, uint32_t typeWord, uint32_t value);
  // The first block record of the entry: those of the entries before it come first.
  static uint32_t FirstBlock(const DspSlotTable& table, int32_t entry);

  static constexpr uint32_t kKdlMagic = 0x004C444B;  // "KDL"
  static constexpr uint32_t kKsaMagic = 0x0041534B;  // "KSA"
  static constexpr uint32_t kNoDsp = 15;
  static constexpr uint32_t kMaxBindingLinks = 128;
  static constexpr uint32_t kStartWordUuid[4] = {0xA139A11D, 0x4181C316, 0xBA04CCAB, 0x7528B989};
};
