#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A pad's byte block holds slots one after another: size (whole slot, a
// multiple of 8), SlotID, kind (0: a parameter list), then entries of a 16-bit
// parameter number and a signed 16-bit value, zero padding to size. All
// little-endian.
struct PadDataEntry {
    uint16_t number;
    int16_t value;
};

// 12 + 4n rounded up to a multiple of 8.
uint32_t PadDataSlotSize(size_t entries);
// The offset of the first slot with that id; -1 when none. The walk ends, not
// found, at a slot shorter than its header or reaching past the block.
int64_t FindPadDataSlot(const std::vector<uint8_t>& block, int32_t id);
// Rewrites the slot in place when it has the new size, else removes it and
// appends the new slot at the end.
void WritePadDataSlot(std::vector<uint8_t>& block, int32_t id, const std::vector<PadDataEntry>& entries);
// The entries of a kind 0 slot (padding entries included); false when there
// is no such slot.
bool ReadPadDataSlot(const std::vector<uint8_t>& block, int32_t id, std::vector<PadDataEntry>* entries);
bool RemovePadDataSlot(std::vector<uint8_t>& block, int32_t id);
