/*
 * Builds a slot table from numbered profile keys. Entries are collected in a local vector, and the
 * caller's table is replaced only once the keys have been read without an error.
 */
#include "plugin/model/dsp/ProfileSlotTable.h"

#include <vector>

#include <wx/string.h>

#include "platform/hvwindows/Profile.h"

namespace {

// A text such as "32, 4" gives type 32 and 4 DSPs; blanks around either number are trimmed.
bool ParseSlot(const wxString& text, uint32_t& type, uint32_t& dsps) {
  const wxString typeText = text.BeforeFirst(',').Trim().Trim(false);
  const wxString dspText = text.AfterFirst(',').Trim().Trim(false);
  unsigned long t = 0;
  unsigned long d = 0;
  if (!text.Contains(",") || !typeText.ToULong(&t) || !dspText.ToULong(&d) || t > 0xFFFF ||
      d > DspSlotTable::kMaxMemoryMaps)
    return false;
  type = static_cast<uint32_t>(t);
  dsps = static_cast<uint32_t>(d);
  return true;
}

}  // namespace

bool FillSlotTableFromProfile(DspSlotTable& table) {
  // The default entry at index 0 makes the key Slot n land at index n.
  std::vector<DspSlotEntry> entries(1);
  uint32_t nextId = 0;
  for (int n = 1; n < DspSlotTable::kMaxEntries; ++n) {
    const wxString value = hvGetPrivateProfileWxString("DspSlots", wxString::Format("Slot%d", n), wxString());
    if (value.empty()) break;
    uint32_t type = 0;
    uint32_t dsps = 0;
    if (!ParseSlot(value, type, dsps)) return false;
    if (nextId + dsps > DspSlotTable::kMaxMemoryMaps) return false;
    DspSlotEntry entry;
    entry.typeCode = type;
    entry.descriptors.resize(dsps);
    // Ids run on across slots: 2 DSPs in Slot1 and 3 in Slot2 get 0, 1 and 2, 3, 4.
    for (DspDescriptor& d : entry.descriptors) d.w[0] = nextId++;
    entries.push_back(std::move(entry));
  }
  if (entries.size() == 1) return false;
  table = DspSlotTable();
  table.entries = std::move(entries);
  return true;
}
