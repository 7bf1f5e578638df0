/*
 * Treats a parameter's value as the name of the module in one ContextID's slot, so that a change
 * of the name loads that module. OnChanged does the exchange and brings the preset links, part
 * setup, DSP and MIDI engine up to date. To the outside the value can be a block that also carries
 * the preset last restored: GetValue builds it and SetFromUser takes it apart, while Value itself
 * keeps the name alone.
 */
#include "plugin/model/parameters/CParameterDevice.h"

#include <new>
#include <string>

#include "plugin/model/performance/SignedWords.h"
#include "plugin/core/values/WordString.h"
#include "plugin/midi/CMidiEngine.h"
#include "plugin/model/displays/CDisplayDirMapping.h"
#include "plugin/model/presets/CExternalPresetList.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/presets/CPreset.h"
#include "plugin/model/presets/CPresetFile.h"
#include "plugin/model/presets/CPresetList.h"
#include "plugin/model/parameters/DeviceValue.h"
#include "plugin/model/performance/PartSetup.h"
#include "plugin/model/performance/SafeFileName.h"
#include "plugin/model/parameters/ValueKinds.h"

namespace {

// A device parameter with this ContextID exchanges no module; its change goes to
// CParameter::OnChanged alone.
constexpr int32_t kMultiContextID = 50;
constexpr int32_t kMasterContextID = 120;
// Bit of a menu item's layout word: the item opens a sub-menu on a click.
constexpr uint32_t kSubMenuClk = 0x80000000u;

bool SameNameIgnoringCase(const Variant& name, const char* text) {
  Variant other;
  other.SetCString(text);
  return ValueKinds::EqualTextIgnoringCase(name, other);
}

// Null until SetLayoutWordAccess is called; until then SetWatched leaves the menu items' layout
// words alone.
CParameterDevice::LayoutWordOf g_layoutWordOf = nullptr;

std::string StreamPath(CPresetFile* file) {
  return file != nullptr && file->Stream() != nullptr ? file->Stream()->GetName() : std::string();
}

}  // namespace

CParameterDevice::CParameterDevice() { Value.SetCString(""); }

int CParameterDevice::Read(WordStream& stream) {
  const int result = CParameter::Read(stream);
  // The ContextID follows directly behind the whole CParameter part, where Write puts it.
  DeviceContextID = ReadSignedWord(stream);
  // The slot starts empty: the performance loads its modules itself.
  Value.SetCString("");
  if (DisplayObject != nullptr) DisplayObject->RangedValue = 0;
  return result;
}

void CParameterDevice::Write(WordStream& stream) {
  CParameter::Write(stream);
  WriteSignedWord(stream, DeviceContextID);
}

void CParameterDevice::UpdatePartSetup() { PartSetup::Update(OwnerPerformance()); }

void CParameterDevice::OnChanged() {
  CPerformance* performance = OwnerPerformance();
  if (DeviceContextID == kMultiContextID || performance == nullptr) {
    CParameter::OnChanged();
    return;
  }
  CModule* current = performance->ModuleByContextID(DeviceContextID);
  // The slot already holds a module of this name, with case ignored, so it is not loaded again and
  // keeps its state.
  if (current != nullptr && ValueKinds::EqualTextIgnoringCase(current->Info.Name, Value)) {
    UpdatePartSetup();
    return;
  }
  // The name Organ adds Organ/Organ.KML to the display's path. No separator is put between the
  // two, so the path has to end with its own.
  Variant path;
  path.SetCString("");
  if (DisplayObject != nullptr && DisplayObject->GetObjectType() == CDisplayDirMapping::kObjectType)
    ValueKinds::AppendText(path, static_cast<CDisplayDirMapping*>(DisplayObject)->Path.GetCString());
  // A name that would lead the path out of its folder loads nothing: the
  // slot is emptied as for a module that cannot be read.
  const char* name = IsSafeFileName(Value) ? Value.GetCString() : "";
  ValueKinds::AppendText(path, name);
  ValueKinds::AppendText(path, "/");
  ValueKinds::AppendText(path, name);
  ValueKinds::AppendText(path, ".KML");
  // An empty name would still leave the folder, the slash and the extension in the path, so the
  // whole path is cleared.
  if (!IsSafeFileName(Value)) path.SetCString("");
  // The engine lets go of the slot before its module is replaced and takes it up again only after
  // the DSP load, so it does not hold on to the old module in between.
  if (CMidiEngine* engine = CMidiEngine::Global()) engine->DetachModule(DeviceContextID);
  CModule* module = performance->ReplaceModule(path.GetCString(), DeviceContextID);
  if (module != nullptr) {
    CPresetList* own = PartSetup::FirstPresetList(module);
    CPresetList* master = PartSetup::FirstPresetListAt(performance, kMasterContextID);
    if (own != nullptr && master != nullptr) {
      // Ties the new module's link to the master list to its own slot: ContextID 3 gives index 2.
      if (CExternalPresetList* link = own->ExternalListFor(master)) link->IndexOverride = DeviceContextID - 1;
    }
    PartSetup::RefreshPartChoices(performance);
    for (int32_t i = 0; i < performance->ParameterCount(); ++i) {
      CUnresolvedParameter* parameter = performance->ParameterAt(i);
      if (parameter->GetObjectType() == kObjectTypeParameterFreeze) parameter->OnChanged();
    }
  }
  // From here on the steps also run when no module was loaded, so that part setup, DSP and engine
  // follow an emptied slot too.
  UpdatePartSetup();
  performance->LoadAllDsp();
  if (CMidiEngine* engine = CMidiEngine::Global()) engine->AttachModule(performance, DeviceContextID);
  CParameter::OnChanged();
}

// Assembles the answer from the module now in the slot. Without a module it is an empty string,
// and without a preset list it holds the name only.
Variant& CParameterDevice::GetValue(Variant& out) {
  CPerformance* performance = OwnerPerformance();
  CModule* module = performance != nullptr ? performance->ModuleByContextID(DeviceContextID) : nullptr;
  if (module == nullptr) {
    out.SetCString("");
    return out;
  }
  const std::string name = Value.IsString() ? Value.GetCString() : "";
  CPresetList* list = PartSetup::FirstPresetList(module);
  if (list == nullptr) {
    DeviceValue::BuildNameOnly(out, name);
    return out;
  }
  DeviceValue value;
  value.moduleName = name;
  value.path = StreamPath(list->LastRestoredFile);
  Variant presetName;
  presetName.SetString(list->LastRestoredPreset.GetName(), kPresetNameChars);
  value.presetName = presetName.GetCString();
  // Bank in the upper half, preset index in the lower: bank 2 with preset 5 gives 0x00020005. The
  // mask keeps a negative index from spilling into the bank.
  value.position = (static_cast<uint32_t>(list->LastRestoredBank) << 16) |
                   (static_cast<uint32_t>(list->LastRestoredPresetIndex) & 0xFFFF);
  value.category = list->LastRestoredPreset.Category;
  value.Build(out, true);
  return out;
}

void CParameterDevice::SetFromUser(const Variant& value) {
  // Only the block's first string, the module name, becomes the value. CParameter's version is
  // passed over, so the sending waits until the preset part has been dealt with.
  if (IsRawBlock(value)) {
    Variant name;
    name.SetCString(FirstStringOfBlock(value).c_str());
    CUnresolvedParameter::SetFromUser(name);
  } else {
    CUnresolvedParameter::SetFromUser(value);
  }
  RefreshDisplay();
  if (!value.HasPayload()) return;
  CPerformance* performance = OwnerPerformance();
  // Looked up only after the name was set, as a new name can put another module into the slot.
  CModule* module = performance != nullptr ? performance->ModuleByContextID(DeviceContextID) : nullptr;
  DeviceValue block;
  if (module != nullptr && DeviceValue::Parse(value, block) && block.hasPresetPart) {
    CPresetFile* file = static_cast<CPresetFile*>(module->FirstFileOfPresetList(0));
    CPresetList* list = file != nullptr ? file->Owner() : nullptr;
    if (file != nullptr && list != nullptr) {
      if (!block.path.empty()) {
        const std::string previous = StreamPath(file);
        // If the named file does not open, the one that was open before is opened again.
        if (!file->OpenFile(block.path.c_str(), nullptr)) file->OpenFile(previous.c_str(), nullptr);
      }
      file->SelectBank(block.Bank());
      file->SetSelectedPresetIndex(block.PresetIndex());
      Variant presetName;
      presetName.SetCString(block.presetName.c_str());
      // GetValue reports these fields, so they are filled from the block even when no preset is
      // found at that position. RememberRestored runs only when there is one.
      list->LastRestoredPreset.SetName(presetName.GetPayload());
      list->LastRestoredPreset.Category = block.category;
      list->LastRestoredBank = block.Bank();
      list->LastRestoredPresetIndex = block.PresetIndex();
      if (CPreset* preset = file->SelectedPreset())
        list->RememberRestored(file, preset, block.Bank(), block.PresetIndex());
    }
  }
  Send();
}

bool CParameterDevice::IsEqual(const Variant& value) {
  // Two values of fewer than four bytes each count as equal, whatever they hold.
  if (value.GetSize() < 4 && Value.GetSize() < 4) return true;
  if (!IsRawBlock(value)) return Value.Equals(value);
  const std::string first = FirstStringOfBlock(value);
  const uint32_t textLength = Value.IsString() ? static_cast<uint32_t>(Value.GetLength()) : 0;
  // The block's first string must end exactly where the stored name does. For Organ, byte 5 has to
  // be zero, so a block that starts with Organ2 fails. The size test comes first to keep that byte
  // inside the block.
  if (value.GetSize() <= textLength) return false;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(value.GetPayload());
  if (bytes[textLength] != 0) return false;
  return SameNameIgnoringCase(Value, first.c_str());
}

// True only for a display whose range starts at 0 and which stands above that first position.
bool CParameterDevice::OpensSubMenu() const {
  return DisplayObject != nullptr && DisplayObject->GetRangeMin() == 0 && DisplayObject->RangedValue > 0;
}

void CParameterDevice::SetWatched(void* menuItem) {
  CParameter::SetWatched(menuItem);
  if (menuItem == nullptr || g_layoutWordOf == nullptr) return;
  // Sets or clears the one bit and keeps the rest of the item's layout word.
  if (uint32_t* layout = g_layoutWordOf(menuItem)) *layout = OpensSubMenu() ? *layout | kSubMenuClk : *layout & ~kSubMenuClk;
}

void CParameterDevice::SetLayoutWordAccess(LayoutWordOf access) { g_layoutWordOf = access; }

CPersistent* CParameterDevice::Create() { return new (std::nothrow) CParameterDevice(); }
