/*
 * Ties a device module to an entry of its performance's DSP slot table. Slot numbers start at 1,
 * and a device holds a slot only when the entry's occupant points back to it; the Slot field alone
 * proves nothing.
 */
#include "plugin/model/CDevice.h"

#include <new>

#include "plugin/core/WordStream.h"
#include "plugin/model/CPerformance.h"
#include "plugin/model/DspSlotTable.h"

CDevice::~CDevice() {
  if (Slot > 0) ReleaseSlot();
  Slot = 0;
}

CPersistent* CDevice::Create() { return new (std::nothrow) CDevice(); }

int CDevice::Read(WordStream& stream) {
  ReadModuleBody(stream);
  uint32_t slot = 0;
  stream.ReadWord(&slot);
  // Restores only the number; the table entry is not claimed. The field order must match Write.
  Slot = static_cast<int32_t>(slot);
  return 1;
}

void CDevice::Write(WordStream& stream) {
  WriteModuleBody(stream);
  uint32_t slot = static_cast<uint32_t>(Slot);
  stream.WriteWord(&slot);
}

void CDevice::LoadDsp() {
  if (ContextID() < 1 || Owner == nullptr) return;
  const int32_t slot = Owner->FindHardwareSlot(ContextID());
  if (slot < 1) return;
  LoadDspToSlot(slot);
}

bool CDevice::LoadDspToSlot(int32_t slot) {
  DspSlotTable* table = Owner != nullptr ? Owner->SlotTable : nullptr;
  // Entry 0 is not used as a slot: a table of 4 entries accepts slots 1 to 3.
  if (slot < 1 || table == nullptr || static_cast<size_t>(slot) >= table->entries.size()) return false;
  DspSlotEntry& entry = table->entries[static_cast<size_t>(slot)];
  if (Slot == slot && entry.occupant == this) return true;
  // Placing a program needs the DSP program loader, which only a hardware
  // slot table reaches; no table exists on the PC.
  RebuildKind15List();
  return false;
}

bool CDevice::ReleaseSlot() {
  DspSlotTable* table = Owner != nullptr ? Owner->SlotTable : nullptr;
  if (Slot < 1 || table == nullptr || static_cast<size_t>(Slot) >= table->entries.size()) return false;
  DspSlotEntry& entry = table->entries[static_cast<size_t>(Slot)];
  // A number restored by Read may name an entry another device occupies, which must be left alone.
  if (entry.occupant != this) return false;
  entry.occupant = nullptr;
  Slot = 0;
  return true;
}
