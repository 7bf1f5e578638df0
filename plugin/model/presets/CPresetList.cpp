/*
 * Keeps a module's preset parameters in a fixed order, together with links to other modules' lists
 * and the preset files, and restores, stores, compares and freezes values through them. Restoring
 * first copies a preset into LastRestoredPreset and then applies that copy, so files and slots may
 * change afterwards. The apply step is shared by restore and compare and wraps the value changes
 * in update, send and DSP-load brackets. Files, links and unresolved keys belong to the list,
 * while parameters found in the owner module are only shared, so every removal has to respect that
 * difference.
 */
#include "plugin/model/presets/CPresetList.h"

#include "plugin/core/objects/CoreError.h"
#include "plugin/core/objects/ObjectStream.h"
#include "plugin/core/objects/ObjectTypeTable.h"
#include "plugin/core/streams/WordStream.h"
#include "plugin/midi/CMidiEngine.h"
#include "plugin/model/presets/CExternalPresetList.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/presets/CPresetFile.h"
#include "plugin/model/presets/CurrentPresetList.h"
#include "plugin/model/parameters/SendSuspendGuard.h"
#include "plugin/model/performance/SignedWords.h"
#include "plugin/model/performance/UuidKeys.h"

#include <algorithm>
#include <new>

namespace {

// The arrays hold untyped pointers that were stored as CPersistent*. They must be cast back to
// that same type before going down to the derived class, or the address could be wrong.
CUnresolvedParameter* AsParameter(void* element) {
  return static_cast<CUnresolvedParameter*>(static_cast<CPersistent*>(element));
}

// Counts read from a stream are bounded by the records that can still follow.
uint32_t BoundedCount(WordStream& stream, uint32_t count, uint32_t wordsPerRecord) {
  // A negative number of words left counts as none. With 20 words left and 5 words per record, a
  // stored count of 1000 is cut to 4, so a damaged count cannot force a huge allocation.
  const uint32_t left = static_cast<uint32_t>(std::max(stream.GetWordsLeft(), 0));
  return std::min(count, left / wordsPerRecord);
}

// Raises a performance's apply nesting for the time of an apply and lets it
// load its DSP programs when the outermost apply ends.
class ApplyNesting {
 public:
  // A null performance is allowed and makes both constructor and destructor do nothing.
  explicit ApplyNesting(CPerformance* performance) : performance_(performance) {
    if (performance_ != nullptr) ++performance_->ApplyNesting;
  }
  ~ApplyNesting() {
    if (performance_ == nullptr) return;
    // Nested applies raise the count to 2 and bring it back to 1 without loading. Only the step to
    // 0 loads the programs, once for the whole group.
    if (--performance_->ApplyNesting == 0) performance_->LoadAllDsp();
  }
  // A copy would lower the count a second time, so copying is ruled out.
  ApplyNesting(const ApplyNesting&) = delete;
  ApplyNesting& operator=(const ApplyNesting&) = delete;

 private:
  CPerformance* performance_;
};

}  // namespace

// Checks the stored type before the cast; null and objects of another type give null.
CPresetList* AsPresetList(CPersistent* object) {
  return object != nullptr && object->GetObjectType() == CPresetList::kObjectType ? static_cast<CPresetList*>(object)
                                                                                  : nullptr;
}

// Without an owner, as when Create builds the object, the name stays unset until SetOwner or Read
// supplies one. Either way the list starts with one file.
CPresetList::CPresetList(CModule* owner) {
  if (owner != nullptr) {
    owner_ = owner;
    Name.Assign(owner->Info.Name);
  }
  AddFile();
}

// Clear comes first because it deletes the owned objects and unhooks the shared ones while the
// arrays still hold them.
CPresetList::~CPresetList() {
  Clear();
  parameters_.RemoveAll();
  externals_.RemoveAll();
  files_.RemoveAll();
}

CPersistent* CPresetList::Create() { return new (std::nothrow) CPresetList(); }

// An object that is no module clears the owner but leaves the name. A new owner's name is taken
// only when the list has none, so a name that was read or set earlier survives.
void CPresetList::SetOwner(CPersistent* object) {
  if (object == nullptr || !object->IsModule()) {
    owner_ = nullptr;
    return;
  }
  owner_ = static_cast<CModule*>(object);
  if (Name.GetLength() <= 0) Name.Assign(owner_->Info.Name);
}

// The list is withdrawn from CurrentPresetList before its contents go. Afterwards it has no file
// at all, not even the one from the constructor, until one is added again.
void CPresetList::Clear() {
  CurrentPresetList::Forget(this);
  DestroyFiles();
  ClearParameters();
  DestroyExternalLists();
}

void CPresetList::DestroyFiles() {
  // Reset before the files are deleted, so that it never points to a deleted one.
  LastRestoredFile = nullptr;
  files_.SetSize(0, false, nullptr, &DeletePersistent);
}

void CPresetList::DestroyExternalLists() { externals_.SetSize(0, false, nullptr, &DeletePersistent); }

// ---- parameters ----

CUnresolvedParameter* CPresetList::ParameterAt(int32_t index) const { return AsParameter(parameters_.GetAt(index)); }

// Takes over key. If the owner has a parameter with that key, the list shares the module's object
// and deletes the one passed in; otherwise the passed object itself stands in the list. Callers
// must not use key afterwards.
void CPresetList::AddParameter(CUnresolvedParameter* key) {
  if (key == nullptr) return;
  CUnresolvedParameter* found = owner_ != nullptr ? owner_->FindParameter(key->Key) : nullptr;
  if (found != nullptr) {
    parameters_.Add(static_cast<CPersistent*>(found));
    key->Delete();
    return;
  }
  // When the array cannot grow, nobody else holds the key, so it is deleted here. The shared
  // parameter above needs no such step, as the module keeps it.
  if (parameters_.Add(static_cast<CPersistent*>(key)) < 0) key->Delete();
}

void CPresetList::ClearParameters() {
  // Entries a module holds (resolved ones, and bare keys in a module's own
  // parameter list, which have an owner) are only shared; the list deletes
  // just the keys it made itself.
  for (int32_t i = 0; i < parameters_.GetCount(); ++i) {
    CUnresolvedParameter* parameter = ParameterAt(i);
    // Setting the slot to null hides a shared entry from the deleter that SetSize runs below.
    if (parameter != nullptr && (parameter->Resolved() != nullptr || parameter->Owner != nullptr))
      parameters_.SetAt(i, nullptr);
  }
  parameters_.SetSize(0, false, nullptr, &DeletePersistent);
}

// Swaps the pointer in the same slot, because later entries must keep their indexes. The old
// object is not deleted, and nothing happens when it is not in the list.
void CPresetList::ReplaceParameter(CUnresolvedParameter* old, CUnresolvedParameter* replacement) {
  const int32_t index = parameters_.Find(static_cast<CPersistent*>(old));
  if (index >= 0) parameters_.SetAt(index, static_cast<CPersistent*>(replacement));
}

void CPresetList::RemoveParameter(CUnresolvedParameter* parameter) {
  if (parameter == nullptr) return;
  // Repeats until no entry is left, as the same parameter may stand in the list more than once.
  // The object itself is not deleted.
  while (parameters_.Remove(static_cast<CPersistent*>(parameter)) != nullptr) {
  }
}

int32_t CPresetList::ParameterIndex(const CUnresolvedParameter* parameter) const {
  // Slots can be null when a key could not be created, so a search for null must not report one of
  // them as a match.
  if (parameter == nullptr) return -1;
  return parameters_.Find(static_cast<const CPersistent*>(parameter));
}

// Removes the first entry without deleting the object, which the caller then has to deal with.
// Later entries move down by one.
bool CPresetList::TakeParameter(CUnresolvedParameter* parameter) {
  const int32_t index = ParameterIndex(parameter);
  if (index < 0) return false;
  parameters_.RemoveAt(index);
  return true;
}

int32_t CPresetList::ParameterIndexByUUID(const uint32_t* uuid) const {
  for (int32_t i = 0; i < parameters_.GetCount(); ++i) {
    CUnresolvedParameter* parameter = ParameterAt(i);
    if (parameter != nullptr && SameUuid(parameter->Key, uuid)) return i;
  }
  return -1;
}

CUnresolvedParameter* CPresetList::ParameterByUUID(const uint32_t* uuid) const {
  return ParameterAt(ParameterIndexByUUID(uuid));
}

// ---- stream form ----

int CPresetList::Read(WordStream& stream) {
  // Old keys are released before the array is refilled; overwriting the slots would lose those the
  // list made itself.
  ClearParameters();
  CPersistent::Read(stream);
  UuidRef ownerKey;
  // The key is read to keep the stream in step but is not used. The owner must already be set
  // through SetOwner, or no key below can be matched to a parameter.
  ownerKey.Read(stream);
  Name.Read(stream);
  FixedBankCount = ReadSignedWord(stream);
  FixedBankPresetCount = ReadSignedWord(stream);
  stream.ReadWord(&Flags);
  // A bank holds at most 65535 slots and a file at most 65535 banks.
  FixedBankCount = std::min(FixedBankCount, PresetFileFormat::kMaxFixedCount);
  // The limit works upwards only: a negative count such as -1 passes through unchanged.
  FixedBankPresetCount = std::min(FixedBankPresetCount, PresetFileFormat::kMaxFixedCount);

  uint32_t count = 0;
  stream.ReadWord(&count);
  count = BoundedCount(stream, count, UuidRef::kWords);
  const int32_t n = static_cast<int32_t>(count);
  // On failure the old links are left alone, as they are replaced only further down.
  if (parameters_.SetSize(n) != n) {
    ReportCoreError(kErrorOutOfMemory);
    return 0;
  }
  for (int32_t i = 0; i < n; ++i) {
    UuidRef key;
    key.Read(stream);
    // A key the module does not know still gets an object of its own, so the slot is kept and the
    // entries after it hold their positions.
    CUnresolvedParameter* parameter = owner_ != nullptr ? owner_->FindParameter(key) : nullptr;
    if (parameter == nullptr) {
      parameter = static_cast<CUnresolvedParameter*>(CUnresolvedParameter::Create());
      if (parameter != nullptr) parameter->Key = key;
    }
    parameters_.SetAt(i, static_cast<CPersistent*>(parameter));
  }

  DestroyExternalLists();
  count = 0;
  stream.ReadWord(&count);
  // A stored object takes at least one word, so the words left are the upper bound.
  count = BoundedCount(stream, count, 1);
  const int32_t m = static_cast<int32_t>(count);
  if (externals_.SetSize(m) != m) return 1;
  int32_t kept = 0;
  for (int32_t i = 0; i < m; ++i) {
    CPersistent* object = ReadOwnedObject(stream, nullptr);
    // Skipped objects leave no gap, because kept advances only for accepted links. If the second
    // of three is null, the others fill slots 0 and 1 and the array is cut to 2 at the end.
    if (object == nullptr) continue;
    // Only links stand in this list; another stored object would be used as
    // one and is dropped.
    if (object->GetObjectType() != CExternalPresetList::kObjectType) {
      object->Delete();
      ReportCoreError(kErrorSerialisation);
      continue;
    }
    externals_.SetAt(kept++, object);
  }
  externals_.SetSize(kept, false, nullptr, &DeletePersistent);
  return 1;
}

// Writes the fields in exactly the order Read takes them; a change in one needs the same change in
// the other.
void CPresetList::Write(WordStream& stream) {
  CPersistent::Write(stream);
  // Without an owner the default key is written, so the layout stays the same.
  UuidRef ownerKey;
  if (owner_ != nullptr) ownerKey = owner_->Info.Key;
  ownerKey.Write(stream);
  Name.Write(stream);
  // Negative counts are written as their unsigned bit pattern, -1 as 0xFFFFFFFF, and are read back
  // as signed words.
  const uint32_t counts[3] = {static_cast<uint32_t>(FixedBankCount), static_cast<uint32_t>(FixedBankPresetCount),
                              Flags};
  stream.WriteWords(counts, 3);
  const uint32_t n = static_cast<uint32_t>(parameters_.GetCount());
  stream.WriteWord(&n);
  for (int32_t i = 0; i < parameters_.GetCount(); ++i) {
    CUnresolvedParameter* parameter = ParameterAt(i);
    // A null slot writes a default key, because the count written above includes it.
    UuidRef key;
    if (parameter != nullptr) key = parameter->Key;
    key.Write(stream);
  }
  const uint32_t m = static_cast<uint32_t>(externals_.GetCount());
  stream.WriteWord(&m);
  for (int32_t i = 0; i < externals_.GetCount(); ++i) WriteObject(stream, ExternalListAt(i));
}

// ---- presets ----

void CPresetList::ApplyPreset(CPreset* preset) {
  if (preset == nullptr) return;
  // A list of a module outside any performance has no performance to nest
  // its apply in: those steps are skipped.
  CPerformance* performance = owner_ != nullptr ? owner_->OwnerPerformance() : nullptr;
  ApplyNesting nesting(performance);
  // Declared after nesting and therefore destroyed before it: sending is released first, and only
  // then may the outermost apply load its DSP programs.
  SendSuspendGuard guard(this);
  if (owner_ != nullptr) {
    // Notes are switched off before any value changes.
    if (CMidiEngine* engine = CMidiEngine::Global()) engine->AllNotesOff(owner_->ContextID(), 1, 0);
    owner_->BeginUpdate(this);
  }
  // BeginUpdate and EndUpdate must stay paired around this call, so no early return may be put
  // between them.
  preset->RestoreToList(this);
  if (owner_ != nullptr) owner_->EndUpdate(this);
}

void CPresetList::RememberRestored(CPresetFile* file, CPreset* preset, int32_t bank, int32_t presetIndex) {
  LastRestoredBank = bank;
  LastRestoredPresetIndex = presetIndex;
  LastRestoredFile = file;
  Comparing = false;
  if (preset == nullptr) return;
  // An on-demand file does not rely on values held in the slot, so they are read from disk
  // straight into LastRestoredPreset. If the stream cannot be reopened, the slot is copied from
  // memory below.
  if (file != nullptr && file->IsOpenOnDemand() && file->ReopenStream()) {
    LastRestoredPreset.ClearAll();
    LastRestoredPreset.SetName(preset->GetName());
    // The loaded flag sits in the category word. It is removed because ClearAll has just dropped
    // the values, and RestorePreset uses it to decide whether there is anything to apply.
    LastRestoredPreset.Category = preset->Category & ~CPreset::kLoaded;
    LastRestoredPreset.FilePosition = preset->FilePosition;
    if (preset->FilePosition > 0) file->ReadPresetAt(&LastRestoredPreset);
    file->CloseStream();
    return;
  }
  // Assign would overwrite the file position, so the previous one is saved and put back.
  const int32_t position = LastRestoredPreset.FilePosition;
  LastRestoredPreset.Assign(*preset);
  LastRestoredPreset.FilePosition = position;
}

void CPresetList::RestorePreset(CPresetFile* file, CPreset* preset, int32_t bank, int32_t presetIndex) {
  RememberRestored(file, preset, bank, presetIndex);
  if (LastRestoredPreset.IsLoaded()) ApplyPreset(&LastRestoredPreset);
}

// Moves only the mark of where the last preset came from. The values in LastRestoredPreset stay as
// they are, and the preset argument is ignored.
void CPresetList::SetLastRestoredPosition(CPresetFile* file, CPreset*, int32_t bank, int32_t presetIndex) {
  LastRestoredBank = bank;
  LastRestoredPresetIndex = presetIndex;
  LastRestoredFile = file;
  Comparing = false;
}

void CPresetList::StoreComparePreset() {
  SendSuspendGuard guard(this);
  ComparePreset.StoreFromList(this);
}

void CPresetList::RestoreLastRestored() {
  ApplyPreset(&LastRestoredPreset);
  // Set after the apply: from now on the restored values are heard and the edited ones wait in
  // ComparePreset.
  Comparing = true;
}

void CPresetList::RestoreCompare() {
  ApplyPreset(&ComparePreset);
  Comparing = false;
}

// If a value was restored as 10 and edited to 12, the first call saves 12 and applies 10, and the
// second applies 12 again. Edits made in between are overwritten, since saving happens only on the
// way in.
void CPresetList::ToggleCompare() {
  if (!Comparing) {
    StoreComparePreset();
    RestoreLastRestored();
  } else {
    RestoreCompare();
  }
}

// The caller owns the result, which is null when no preset could be created.
CPreset* CPresetList::CreatePresetFromCurrentValues() {
  CPreset* preset = static_cast<CPreset*>(CPreset::Create());
  if (preset != nullptr) preset->StoreFromList(this);
  return preset;
}

// The list's own group marks its resolved parameters as frozen; unresolved keys have no flags and
// are skipped. Any other group number addresses links, and freezing there means making every link
// of that group inactive.
void CPresetList::Freeze(int32_t group, bool on) {
  if (group == FreezeGroup()) {
    for (int32_t i = 0; i < ParameterCount(); ++i) {
      CUnresolvedParameter* parameter = ParameterAt(i);
      CParameter* resolved = parameter != nullptr ? parameter->Resolved() : nullptr;
      if (resolved == nullptr) continue;
      resolved->Flags = on ? resolved->Flags | CParameter::kFrozen : resolved->Flags & ~CParameter::kFrozen;
    }
    return;
  }
  for (int32_t i = 0; i < ExternalListCount(); ++i) {
    CExternalPresetList* link = ExternalListAt(i);
    if (link != nullptr && static_cast<int32_t>(link->FreezeGroup()) == group) link->SetActive(!on);
  }
}

// ---- external lists ----

CExternalPresetList* CPresetList::ExternalListAt(int32_t index) const {
  return static_cast<CExternalPresetList*>(static_cast<CPersistent*>(externals_.GetAt(index)));
}

int32_t CPresetList::ExternalListPosition(const CExternalPresetList* link) const {
  if (link == nullptr) return -1;
  return externals_.Find(static_cast<const CPersistent*>(link));
}

void CPresetList::SetExternalListCount(int32_t count) {
  // Growing fills the new slots with fresh links, and shrinking deletes the ones cut off.
  externals_.SetSize(
      count, true, [] { return static_cast<void*>(CExternalPresetList::Create()); }, &DeletePersistent);
}

CExternalPresetList* CPresetList::InsertExternalList(int32_t index, CPresetList* list) {
  CExternalPresetList* link = static_cast<CExternalPresetList*>(CExternalPresetList::Create());
  if (link == nullptr) return nullptr;
  // The position that InsertAt reports is used from here on, not the one asked for.
  const int32_t at = externals_.InsertAt(index, static_cast<CPersistent*>(link));
  if (at < 0) {
    link->Delete();
    return nullptr;
  }
  if (list != nullptr) SetExternalList(at, list);
  return link;
}

// A link stores the target module's key and the list's index there, not a pointer, so it can be
// written to a stream and resolved later. A list without an owner has no key and is ignored.
void CPresetList::SetExternalList(int32_t index, CPresetList* list) {
  CExternalPresetList* link = ExternalListAt(index);
  if (link == nullptr || list == nullptr || list->Owner() == nullptr) return;
  const int32_t position = list->Owner()->PresetListIndex(list);
  link->SetPresetListIndex(static_cast<uint32_t>(position));
  link->Target = list->Owner()->Info.Key;
}

// Compares the module key alone, so lists of the same module lead to the same first link.
int32_t CPresetList::ExternalListIndex(const CPresetList* list) const {
  if (list == nullptr || list->Owner() == nullptr) return -1;
  const UuidRef& key = list->Owner()->Info.Key;
  for (int32_t i = 0; i < ExternalListCount(); ++i) {
    CExternalPresetList* link = ExternalListAt(i);
    if (link != nullptr && link->Target == key) return i;
  }
  return -1;
}

CExternalPresetList* CPresetList::ExternalListFor(const CPresetList* list) const {
  return ExternalListAt(ExternalListIndex(list));
}

CExternalPresetList* CPresetList::ExternalListByContextID(int32_t contextID, int32_t index) const {
  for (int32_t i = 0; i < ExternalListCount(); ++i) {
    CExternalPresetList* link = ExternalListAt(i);
    if (link == nullptr || link->TargetContextID() != contextID) continue;
    // A negative index accepts the first link to that module, whichever list it names.
    if (index < 0 || static_cast<int32_t>(link->PresetListIndex()) == index) return link;
  }
  return nullptr;
}

void CPresetList::DeleteExternalList(const CPresetList* list) {
  const int32_t index = ExternalListIndex(list);
  if (index < 0) return;
  if (CExternalPresetList* link = static_cast<CExternalPresetList*>(static_cast<CPersistent*>(externals_.RemoveAt(index))))
    link->Delete();
}

// Resolves the stored key and index to the real list, starting from this one.
CPresetList* CPresetList::ExternalPresetListByIndex(int32_t index) {
  CExternalPresetList* link = ExternalListAt(index);
  return link != nullptr ? link->ResolveList(this) : nullptr;
}

// ---- files ----

CPresetFile* CPresetList::FileAt(int32_t index) const {
  return static_cast<CPresetFile*>(static_cast<CPersistent*>(files_.GetAt(index)));
}

// The list owns the new file. If it cannot be added, it is deleted at once and null is returned.
CPresetFile* CPresetList::AddFile() {
  CPresetFile* file = CPresetFile::CreateForList(this);
  if (file == nullptr) return nullptr;
  if (files_.Add(static_cast<CPersistent*>(file)) < 0) {
    file->Delete();
    return nullptr;
  }
  return file;
}

// Fills the list up to the index first: with one file and index 3, three more are added. They stay
// in the list even when opening fails and null is returned.
CPresetFile* CPresetList::OpenFileAt(const char* path, int32_t index) {
  if (index < 0) return nullptr;
  while (files_.GetCount() <= index) {
    if (AddFile() == nullptr) return nullptr;
  }
  CPresetFile* file = FileAt(index);
  if (file == nullptr) {
    file = CPresetFile::CreateForList(this);
    if (file != nullptr) files_.SetAt(index, static_cast<CPersistent*>(file));
  }
  if (file == nullptr || !file->OpenFile(path, nullptr)) return nullptr;
  return file;
}

// Returns null after deleting the file and the unchanged pointer when the file is not in this
// list, so callers can assign the result back to their variable.
CPresetFile* CPresetList::DeleteFile(CPresetFile* file) {
  if (file == nullptr || files_.Find(static_cast<CPersistent*>(file)) < 0) return file;
  files_.Remove(static_cast<CPersistent*>(file));
  if (LastRestoredFile == file) LastRestoredFile = nullptr;
  file->Delete();
  return nullptr;
}

void CPresetList::SetFileCount(int32_t count) {
  if (count < 0 || count > 0x1FFFFFFF) return;
  // Looks through the files about to be cut off and drops the last restored mark before SetSize
  // deletes them.
  for (int32_t i = count; i < files_.GetCount(); ++i)
    if (FileAt(i) == LastRestoredFile) LastRestoredFile = nullptr;
  files_.SetSize(
      count, true, [] { return static_cast<void*>(CreateObjectByType(CPresetFile::kObjectType)); },
      &DeletePersistent);
}
