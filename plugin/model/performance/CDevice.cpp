#include "plugin/model/performance/CDevice.h"

#include <memory>
#include <new>

#include <wx/string.h>

#include "plugin/core/files/DeviceFileOpen.h"
#include "plugin/core/streams/FileWordStream.h"
#include "plugin/core/streams/WordStream.h"
#include "plugin/model/dsp/CDspProgramLoader.h"
#include "plugin/model/displays/PerformanceDisplay.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/dsp/DspSlotTable.h"

CDevice::~CDevice() {
  if (Slot > 0) ReleaseSlot();
  // A device that moved to another slot (its ContextID changed) is still the
  // occupant of the one it left: that slot must not keep a freed device.
  if (DspSlotTable* table = Owner != nullptr ? Owner->SlotTable : nullptr) {
    for (size_t i = 0; i < table->entries.size(); ++i) {
      if (table->entries[i].occupant != this) continue;
      CDspProgramLoader::Unload(*table, static_cast<int32_t>(i));
      table->entries[i].occupant = nullptr;
    }
  }
  Slot = 0;
}

CPersistent* CDevice::Create() { return new (std::nothrow) CDevice(); }

int CDevice::Read(WordStream& stream) {
  ReadModuleBody(stream);
  uint32_t slot = 0;
  stream.ReadWord(&slot);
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

namespace {

// The KSA file's extension: "S" and the slot type as two hex digits; the
// slots of types 17 and 18 share one file.
void KsaExtension(uint32_t typeCode, char (&out)[4]) {
  static const char kDigits[] = "0123456789ABCDEF";
  const uint32_t code = typeCode == 18 ? 17 : typeCode;
  out[0] = 'S';
  out[1] = kDigits[(code >> 4) & 15];
  out[2] = kDigits[code & 15];
  out[3] = '\0';
}

}  // namespace

bool CDevice::LoadDspToSlot(int32_t slot) {
  DspSlotTable* table = Owner != nullptr ? Owner->SlotTable : nullptr;
  if (slot < 1 || table == nullptr || static_cast<size_t>(slot) >= table->entries.size()) return false;
  DspSlotEntry& entry = table->entries[static_cast<size_t>(slot)];
  if (Slot == slot && entry.occupant == this) return true;
  Variant kdlPath;
  Variant ksaPath;
  char ksaExtension[4];
  KsaExtension(entry.typeCode, ksaExtension);
  if (!BuildFilePath(kdlPath, "KDL", nullptr) || !BuildFilePath(ksaPath, ksaExtension, nullptr)) return false;
  std::unique_ptr<FileWordStream> kdl(OpenDeviceFile(wxString::FromUTF8(kdlPath.GetCString()), "rb"));
  std::unique_ptr<FileWordStream> ksa(OpenDeviceFile(wxString::FromUTF8(ksaPath.GetCString()), "rb"));
  if (kdl == nullptr || ksa == nullptr) return false;
  if (entry.occupant != nullptr) entry.occupant->ClearSlotLinks();
  const bool loaded = CDspProgramLoader::Load(*table, slot, *kdl, *ksa, this);
  kdl.reset();
  ksa.reset();
  // The previous occupant's links are gone and its program too: it no longer
  // holds the slot, so its next load really loads.
  if (entry.occupant != nullptr && entry.occupant != this && entry.occupant->Slot == slot) entry.occupant->Slot = 0;
  if (loaded) {
    entry.occupant = this;
    Slot = slot;
  } else {
    CDspProgramLoader::Unload(*table, slot);  // a header failure comes before the loader's own unload
    if (Slot == slot) Slot = 0;
    entry.occupant = nullptr;
    if (PerformanceDisplay* display = Owner->MenuDisplay()) {
      display->SelectControllerModule(ContextID());
      display->GoToPage(entry.loadError == 1 ? 101 : 102, 0, 0);
      display->RequestRedraw();
    }
  }
  RebuildKind15List();
  return loaded;
}

bool CDevice::ReleaseSlot() {
  DspSlotTable* table = Owner != nullptr ? Owner->SlotTable : nullptr;
  if (Slot < 1 || table == nullptr || static_cast<size_t>(Slot) >= table->entries.size()) return false;
  DspSlotEntry& entry = table->entries[static_cast<size_t>(Slot)];
  if (entry.occupant != this) return false;
  CDspProgramLoader::Unload(*table, Slot);
  entry.occupant = nullptr;
  Slot = 0;
  return true;
}
