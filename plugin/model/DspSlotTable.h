#pragma once
#include <cstdint>
#include <vector>

class CDevice;

// The performance's table of hardware DSP slots, as far as devices use it:
// per entry the slot's type code, its occupant and the loader's error word.
// On the PC no performance is given a table, so no device takes a slot.
struct DspSlotEntry {
  uint32_t typeCode = 0;
  CDevice* occupant = nullptr;
  uint32_t loadError = 0;
};

struct DspSlotTable {
  std::vector<DspSlotEntry> entries;
};
