/*
 * Answers hardware queries from a settable table of type words, written into the caller's buffer
 * at fixed offsets.
 */
#include "platform/base/objects/ROCAtom.h"

#include <cstring>

namespace {

constexpr uint32_t kInstrumentType = 251;
constexpr uint32_t kEntryBytes = 64;
constexpr uint32_t kTypeOffset = 60;

std::vector<uint32_t>& Table() {
  static auto* table = new std::vector<uint32_t>{kInstrumentType, kInstrumentType};
  return *table;
}

bool g_fails = false;

void PutWord(void* buffer, uint32_t offset, uint32_t word) {
  // memcpy lets the buffer have any alignment.
  std::memcpy(static_cast<unsigned char*>(buffer) + offset, &word, sizeof word);
}

}  // namespace

int ROCAtom::HardwareInfo(void* buffer, uint32_t size) {
  if (g_fails || !buffer || size < 4) return 0;
  std::memset(buffer, 0, size);
  const std::vector<uint32_t>& table = Table();
  PutWord(buffer, 0, static_cast<uint32_t>(table.size()));
  for (uint32_t i = 0; i < table.size(); ++i) {
    // The sum is made in 64 bits so that it cannot wrap. With a size of 100, entry 0 ends at byte
    // 64 and fits, while entry 1 would end at 128 and stops the loop; the count word still says 2.
    uint64_t offset = kTypeOffset + uint64_t{kEntryBytes} * i;
    if (offset + 4 > size) break;
    PutWord(buffer, static_cast<uint32_t>(offset), table[i]);
  }
  return 1;
}

void ROCAtom::SetHardwareTable(std::vector<uint32_t> entryTypes) { Table() = std::move(entryTypes); }

std::vector<uint32_t> ROCAtom::HardwareTable() { return Table(); }

void ROCAtom::SetHardwareInfoFails(bool fails) { g_fails = fails; }
