/*
 * Lets callers work on a module's preset list through a plain CPersistent pointer. A typical call
 * casts the pointer with AsPresetList, takes the list's file 0 and passes the work on, answering
 * null, false, 0 or -1 when a step finds nothing. Storing goes through StoreIntoFile, which opens
 * the file again on demand first. Applying a display's choice goes through ApplyChosenPreset,
 * which enters the list in a shared record while it runs, so that a nested apply of the same list
 * is refused.
 */
#include "plugin/model/presets/PresetListLink.h"

#include "plugin/core/objects/CPersistent.h"
#include "plugin/core/objects/CoreError.h"
#include "plugin/core/objects/ObjectStream.h"
#include "plugin/core/objects/ObjectTypeTable.h"
#include "plugin/core/streams/WordStream.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/displays/CDisplayPresetListMapping.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/presets/CPreset.h"
#include "plugin/model/presets/CPresetFile.h"
#include "plugin/model/presets/CPresetList.h"
#include "plugin/model/parameters/SendSuspendGuard.h"
#include "plugin/model/parameters/ValueKinds.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The lists that a preset-list display is applying right now: a display
// among a list's own parameters must not apply that list again from inside
// its apply.
std::vector<CPresetList*>& ListsBeingApplied() {
  // One record for the whole process, not one per module, created at first use. A list stays in it
  // for as long as its ApplyingList object lives.
  static std::vector<CPresetList*> lists;
  return lists;
}

// Holds a list in the record for one scope, so each early return of ApplyChosenPreset takes it out
// again. Copying is deleted because a copy's destructor would remove a second entry.
class ApplyingList {
 public:
  explicit ApplyingList(CPresetList* list) : list_(list) { ListsBeingApplied().push_back(list); }
  ~ApplyingList() {
    auto& lists = ListsBeingApplied();
    // Searching from the back removes the innermost entry. base() of a reverse iterator points one
    // element further on, hence the next(): with {A, B, A} and A leaving, the search stops at
    // index 2 and next(it).base() is index 2 too.
    auto it = std::find(lists.rbegin(), lists.rend(), list_);
    if (it != lists.rend()) lists.erase(std::next(it).base());
  }
  ApplyingList(const ApplyingList&) = delete;
  ApplyingList& operator=(const ApplyingList&) = delete;

  static bool IsApplying(const CPresetList* list) {
    const auto& lists = ListsBeingApplied();
    // The guard's owner counts as well, so a list is refused while a SendSuspendGuard is held for
    // it, even with no entry in the record. A null list would match the null owner of an idle
    // guard, so callers rule out null first.
    return SendSuspendGuard::Owner() == list || std::find(lists.begin(), lists.end(), list) != lists.end();
  }

 private:
  CPresetList* list_;
};

// Empties a preset that was loaded only for one use.
void Unload(CPreset* preset) {
  preset->Clear();
  // The flag has to go with the contents, or the emptied preset would still be marked as loaded.
  preset->Category &= ~CPreset::kLoaded;
}

// Stores the current values into a slot of bank 0 of a file that was opened
// in normal mode: the file is opened again on demand, so that the store
// writes into the file instead of into the memory image only.
void StoreIntoFile(CPresetList* list, CPresetFile* file, int32_t slot) {
  WordStream* stream = file->Stream();
  if (stream == nullptr) return;
  // Copied, because OpenFile below works on the same file object whose stream holds this name.
  const std::string path = stream->GetName();
  const uint32_t mode = file->Mode();
  // Has to be set before OpenFile, which is what opens the file in the new mode.
  file->SetOpenOnDemand(true);
  if (file->OpenFile(path.c_str(), nullptr)) {
    file->SelectBank(0);
    file->SelectPreset(0, slot);
    file->StorePreset();
  }
  // Puts back just the on-demand bit, also after a failed open; the other bits stay as OpenFile
  // left them.
  file->SetMode((file->Mode() & ~CPresetFile::kOpenOnDemand) | (mode & CPresetFile::kOpenOnDemand));
  (void)list;
}

}  // namespace

namespace PresetListLink {

CPersistent* NewPresetList(CModule* owner) {
  CPersistent* list = CreateObjectByType(kPresetListType);
  if (list != nullptr) list->SetOwner(owner);
  return list;
}

CPersistent* ReadPresetList(WordStream& stream, CModule* owner) {
  CPersistent* object = ReadOwnedObject(stream, owner);
  if (object != nullptr && object->GetObjectType() != kPresetListType) {
    // The caller gets null and so could not free the object itself.
    object->Delete();
    ReportCoreError(kErrorSerialisation);
    return nullptr;
  }
  return object;
}

void DeletePresetList(CPersistent* list) {
  if (list != nullptr) list->Delete();
}

void Name(CPersistent* list, Variant& out) {
  // out is written in both cases, so a missing list does not leave an earlier name in it.
  if (CPresetList* presetList = AsPresetList(list))
    out.Assign(presetList->Name);
  else
    out.SetCString("");
}

void Freeze(CPersistent* list, int32_t group, int32_t on) {
  if (CPresetList* presetList = AsPresetList(list)) presetList->Freeze(group, on != 0);
}

void ForgetParameter(CPersistent* list, CParameter* parameter) {
  if (CPresetList* presetList = AsPresetList(list)) presetList->RemoveParameter(parameter);
}

CPersistent* OpenFirstFile(CPersistent* list, const Variant& path) {
  CPresetList* presetList = AsPresetList(list);
  return presetList != nullptr ? presetList->OpenFileAt(path.GetCString(), 0) : nullptr;
}

CPersistent* FirstFile(CPersistent* list) {
  CPresetList* presetList = AsPresetList(list);
  return presetList != nullptr ? presetList->FileAt(0) : nullptr;
}

void DeleteFirstFile(CPersistent* list) {
  if (CPresetList* presetList = AsPresetList(list)) presetList->DeleteFile(presetList->FileAt(0));
}

bool ExportFirstFile(CPersistent* list, const Variant& path) {
  CPresetList* presetList = AsPresetList(list);
  CPresetFile* file = presetList != nullptr ? presetList->FileAt(0) : nullptr;
  const char* text = path.GetCString();
  // False stands for a missing file, a path without text and a failed export alike.
  return file != nullptr && text != nullptr && file->ExportFile(text);
}

void StoreCurrentValues(CPersistent* list, int32_t slot) {
  CPresetList* presetList = AsPresetList(list);
  CPresetFile* file = presetList != nullptr ? presetList->FileAt(0) : nullptr;
  if (file != nullptr) StoreIntoFile(presetList, file, slot);
}

void ApplyFirstFilePreset(CPersistent* list, int32_t slot) {
  CPresetList* presetList = AsPresetList(list);
  CPresetFile* file = presetList != nullptr ? presetList->FileAt(0) : nullptr;
  if (file == nullptr) return;
  // Unlike ApplyChosenPreset, this does not empty the preset afterwards.
  if (CPreset* preset = file->SelectPreset(0, slot)) presetList->ApplyPreset(preset);
}

int32_t Bank0PresetCount(CPersistent* list) {
  CPresetList* presetList = AsPresetList(list);
  CPresetFile* file = presetList != nullptr ? presetList->FileAt(0) : nullptr;
  CPresetBank* bank = file != nullptr ? file->Bank(0) : nullptr;
  // A bank without presets gives 0, which keeps it apart from -1.
  return bank != nullptr ? bank->PresetCount() : -1;
}

int NameOfBank0Preset(CPersistent* list, int32_t slot, char* buffer, int size) {
  CPresetList* presetList = AsPresetList(list);
  CPresetFile* file = presetList != nullptr ? presetList->FileAt(0) : nullptr;
  if (file == nullptr || buffer == nullptr || size <= 0) return 0;
  CPreset* preset = file->PresetOfSelectedBank(slot);
  if (preset == nullptr) return 0;
  Variant name;
  name.SetString(preset->GetName(), kPresetNameChars);
  const char* text = name.GetCString();
  // The text is cut to the buffer and ends in a zero byte only if there is room. "Warm Pad" with
  // size 4 gives "Warm", no terminator and 4; with size 16 it gives 8 and a zero at index 8.
  // Callers must use the returned length.
  const int length = std::min<int>(static_cast<int>(std::strlen(text)), size);
  std::memcpy(buffer, text, static_cast<size_t>(length));
  if (length < size) buffer[length] = 0;
  return length;
}

bool ApplyChosenPreset(CPersistent* list, int32_t slot, uint32_t valueIndex, CParameter* parameter,
                       const UuidRef& destination) {
  CPresetList* presetList = AsPresetList(list);
  CPresetFile* file = presetList != nullptr ? presetList->FileAt(0) : nullptr;
  if (file == nullptr) return false;
  // Has to come before the entry is made, or the list would find itself in the record.
  if (ApplyingList::IsApplying(presetList)) return false;
  ApplyingList applying(presetList);
  file->SelectBank(0);
  CPreset* existing = file->PresetOfSelectedBank(slot);
  if (existing == nullptr) return false;
  // Noted before SelectPreset, which may load the preset; the end of the method needs the earlier
  // state.
  const bool wasLoaded = existing->IsLoaded();
  CPreset* preset = file->SelectPreset(0, slot);
  if (preset == nullptr) return false;
  bool answer = true;
  if (valueIndex == CDisplayPresetListMapping::kWholePreset) {
    presetList->ApplyPreset(preset);
  } else {
    // Stays false unless the value reaches its target: a missing value, module or destination, or
    // a value of another kind, changes nothing.
    answer = false;
    Variant* value = preset->ValueAt(static_cast<int32_t>(valueIndex));
    CModule* module = parameter != nullptr ? parameter->Owner : nullptr;
    CUnresolvedParameter* target = module != nullptr && value != nullptr ? module->FindParameter(destination) : nullptr;
    if (target != nullptr && ValueKinds::SameKind(target->Value, *value)) {
      target->SetValue(*value);
      // The value is set even if the reference has no resolved parameter; then there is nothing to
      // send, and the answer is still true.
      if (CParameter* resolved = target->Resolved()) resolved->Send();
      answer = true;
    }
  }
  // Only a preset loaded by this call is emptied; one loaded before keeps its contents. It comes
  // last because value points into the preset.
  if (!wasLoaded && preset->IsLoaded()) Unload(preset);
  return answer;
}

}  // namespace PresetListLink
