/*
 * Stores lists of parameter entries as packed slots in one byte vector. Each slot starts with its
 * own size, so a lookup steps from slot to slot, and writing, reading and removing all start from
 * that walk. Offsets found by it hold only until the vector is next changed.
 */
#include "sampler/exchange/PadDataSlots.h"

#include <algorithm>

namespace {

// Building the value from single bytes makes it independent of host byte order and alignment. The
// caller makes sure that four bytes exist at the offset.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// Two entries need 20 bytes and take 24; three need exactly 24.
uint32_t PadDataSlotSize(size_t entries) { return static_cast<uint32_t>((12 + 4 * entries + 7) / 8 * 8); }

int64_t FindPadDataSlot(const std::vector<uint8_t>& block, int32_t id) {
    size_t at = 0;
    while (block.size() - at >= 12) {
        const uint32_t size = Get32(block, at);
        // A size of 0 would keep the walk in place for ever, and one past the end would make the
        // unsigned subtraction above wrap.
        if (size < 12 || size > block.size() - at) return -1;
        if (static_cast<int32_t>(Get32(block, at + 4)) == id) return static_cast<int64_t>(at);
        at += size;
    }
    return -1;
}

void WritePadDataSlot(std::vector<uint8_t>& block, int32_t id, const std::vector<PadDataEntry>& entries) {
    const uint32_t size = PadDataSlotSize(entries.size());
    const int64_t old = block.empty() ? -1 : FindPadDataSlot(block, id);
    size_t at;
    if (old >= 0 && Get32(block, static_cast<size_t>(old)) == size) {
        at = static_cast<size_t>(old);
    } else {
        if (old >= 0) {
            const auto from = block.begin() + old;
            block.erase(from, from + Get32(block, static_cast<size_t>(old)));
        }
        // Taken after the erase, since removing the old slot shortens the block.
        at = block.size();
        block.resize(at + size, 0);
    }
    // Clears what an in-place rewrite would leave behind: two entries over three keep size 24, and
    // the last four bytes must become zero.
    std::fill(block.begin() + static_cast<long>(at), block.begin() + static_cast<long>(at + size), 0);
    Put32(block, at, size);
    Put32(block, at + 4, static_cast<uint32_t>(id));
    Put32(block, at + 8, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        Put16(block, at + 12 + 4 * i, entries[i].number);
        Put16(block, at + 14 + 4 * i, static_cast<uint16_t>(entries[i].value));
    }
}

bool ReadPadDataSlot(const std::vector<uint8_t>& block, int32_t id, std::vector<PadDataEntry>* entries) {
    const int64_t found = FindPadDataSlot(block, id);
    if (found < 0) return false;
    const size_t at = static_cast<size_t>(found);
    // A slot of another kind is refused before the caller's list is touched.
    if (Get32(block, at + 8) != 0) return false;
    const uint32_t size = Get32(block, at);
    entries->clear();
    // The count comes from the slot size, so two written entries read back as three, the last
    // being 0 with value 0. The bytes FF FF give the value -1.
    for (size_t e = at + 12; e + 4 <= at + size; e += 4)
        entries->push_back({static_cast<uint16_t>(block[e] | block[e + 1] << 8),
                            static_cast<int16_t>(static_cast<uint16_t>(block[e + 2] | block[e + 3] << 8))});
    return true;
}

bool RemovePadDataSlot(std::vector<uint8_t>& block, int32_t id) {
    const int64_t found = FindPadDataSlot(block, id);
    if (found < 0) return false;
    const auto from = block.begin() + found;
    block.erase(from, from + Get32(block, static_cast<size_t>(found)));
    return true;
}
