/*
 * Keeps a module's parameters, preset lists and pages, stores the first two as a word stream, and
 * passes display, link and DSP work on to them. ReadModuleBody replaces both arrays from a stream,
 * AttachToPerformance sets Owner, and LoadFiles then builds paths from the module's name to fetch
 * pages and preset files. Owner leads to the display and to the other modules; it may be null, so
 * the methods that go through it test it first. Clear undoes all this in an order that keeps Owner
 * valid until the parameters have gone.
 */
#include "plugin/model/performance/CModule.h"

#include <cstring>
#include <new>

#include "plugin/core/objects/CoreError.h"
#include "plugin/core/streams/FileReplacement.h"
#include "plugin/core/streams/WordStream.h"
#include "plugin/core/objects/ObjectStream.h"
#include "plugin/core/objects/ObjectTypeTable.h"
#include "plugin/midi/CMidiEngine.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/displays/ModulePages.h"
#include "plugin/model/displays/PerformanceDisplay.h"
#include "plugin/model/presets/PresetListLink.h"
#include "plugin/core/objects/ChunkList.h"
#include "plugin/model/performance/StreamBounds.h"
#include "plugin/model/performance/UuidKeys.h"
#include "plugin/model/parameters/ValueKinds.h"

using ValueKinds::AppendText;

namespace {

constexpr uint32_t kPageCollectionType = 35;

}  // namespace

// ReadModuleBody keeps an object only if it passes here, which is what makes the unchecked cast in
// ParameterAt valid. The ranges have gaps: 43 to 49 and 51 pass, but 42 and 50 do not.
bool IsParameterType(uint32_t type) {
  return type == 28 || type == 29 || type == 41 || (type >= 43 && type <= 49) || type == 51 || type == 52;
}

// The top byte is the major version and the next byte the minor; the low 16 bits play no part.
// Against a reader at 0x01000000, 0x01000005 passes, while 0x01010000 fails because minor 1 is
// above 0.
bool IsVersionAccepted(uint32_t fileVersion, uint32_t readerVersion) {
  const uint32_t major = fileVersion >> 24;
  const uint32_t minor = (fileVersion >> 16) & 0xFF;
  return major == (readerVersion >> 24) && minor <= ((readerVersion >> 16) & 0xFF);
}

namespace {
CModule::DeletedHook g_deletedHook = nullptr;
}  // namespace

// There is one hook for all modules: a new one replaces the last, and null turns the call off.
void CModule::SetDeletedHook(DeletedHook hook) { g_deletedHook = hook; }

CModule::CModule() = default;

CModule::~CModule() {
  // A module deleted without a detach (a script's doing) leaves the engine
  // no reference to it.
  if (CMidiEngine* engine = CMidiEngine::Global()) engine->ForgetModule(this);
  Clear();
  // Clear has already set Owner to null, so the hook can recognise the module by its pointer but
  // cannot reach the performance through it.
  if (g_deletedHook != nullptr) g_deletedHook(this);
  PresetLists.RemoveAll();
  Parameters.RemoveAll();
  Kind15Parameters.RemoveAll();
}

// A failed allocation yields null instead of an exception, so the result needs a check.
CPersistent* CModule::Create() { return new (std::nothrow) CModule(); }

CUnresolvedParameter* CModule::ParameterAt(int32_t index) const {
  return static_cast<CUnresolvedParameter*>(Parameters.GetAt(index));
}

CPersistent* CModule::PresetListAt(int32_t index) const {
  return static_cast<CPersistent*>(PresetLists.GetAt(index));
}

// Duplicates are not looked for. Add a parameter once only, because DeleteParameters calls Delete
// for each entry of the array.
void CModule::AddParameter(CUnresolvedParameter* parameter) {
  if (parameter == nullptr) return;
  parameter->SetOwner(this);
  Parameters.Add(parameter);
}

void CModule::DeletePresetLists() {
  for (int32_t i = PresetLists.GetCount() - 1; i >= 0; --i) PresetListLink::DeletePresetList(PresetListAt(i));
  PresetLists.RemoveAll();
}

void CModule::DeleteParameters() {
  for (int32_t i = Parameters.GetCount() - 1; i >= 0; --i) {
    // This must come before Delete, because it asks the parameter for its resolved object and
    // other modules' preset lists may still refer to that.
    ForgetInPresetLists(ParameterAt(i));
    ParameterAt(i)->Delete();
  }
  Parameters.RemoveAll();
}

void CModule::DeletePages() {
  if (Pages != nullptr) {
    Pages->Delete();
    Pages = nullptr;
  }
}

void CModule::Clear() {
  // This array only borrows pointers from Parameters, so it is emptied before the parameters are
  // deleted.
  Kind15Parameters.RemoveAll();
  if (Owner != nullptr) {
    if (PerformanceDisplay* display = Owner->MenuDisplay()) display->ModuleCleared(this);
  }
  // Pages and parameters go while the owner is still known, so that they can
  // take themselves off the display's watch list.
  DeletePresetLists();
  // The module's own preset lists have gone by now, so DeleteParameters has only the lists of the
  // performance and its other modules to go through.
  DeletePages();
  DeleteParameters();
  // DeleteParameters needed Owner to reach the other modules' preset lists. With it null, the
  // second Clear that the destructor makes skips the display.
  Owner = nullptr;
}

// Replaces the parameters and preset lists but leaves Pages alone. The result is 1 even when the
// data ends before the stored counts are met.
int CModule::ReadModuleBody(WordStream& stream) {
  Kind15Parameters.RemoveAll();
  DeletePresetLists();
  DeleteParameters();
  CPersistent::Read(stream);
  Info.Read(stream);

  uint32_t count = 0;
  stream.ReadWord(&count);
  // The stored count is not relied on alone: a count of 0xFFFFFFF0 in a short file ends the loop
  // once no words are left.
  for (uint32_t i = 0; i < count && static_cast<uint32_t>(stream.GetWordsLeft()) > 0; ++i) {
    CPersistent* object = ReadOwnedObject(stream, this);
    // An object that could not be made still uses up one of the count, so the array can end up
    // shorter than the stored number.
    if (object == nullptr) continue;
    // The object has already taken its words from the stream, so reading goes on with the next
    // one. A stored type 34 followed by a 29 leaves one parameter.
    if (!IsParameterType(object->GetObjectType())) {
      object->Delete();
      ReportCoreError(kErrorSerialisation);
      continue;
    }
    Parameters.Add(object);
  }

  // Reset so that the parameter count cannot be taken for the number of preset lists if ReadWord
  // stores nothing.
  count = 0;
  stream.ReadWord(&count);
  for (uint32_t i = 0; i < count && static_cast<uint32_t>(stream.GetWordsLeft()) > 0; ++i) {
    if (CPersistent* list = PresetListLink::ReadPresetList(stream, this)) PresetLists.Add(list);
  }
  return 1;
}

// The order must match ReadModuleBody: base part, info, counted parameters, counted preset lists.
// Pages are left out, as SaveFiles puts them in a file of their own.
void CModule::WriteModuleBody(WordStream& stream) {
  CPersistent::Write(stream);
  Info.Write(stream);
  uint32_t count = static_cast<uint32_t>(Parameters.GetCount());
  stream.WriteWord(&count);
  for (int32_t i = 0; i < Parameters.GetCount(); ++i) WriteObject(stream, ParameterAt(i));
  count = static_cast<uint32_t>(PresetLists.GetCount());
  stream.WriteWord(&count);
  for (int32_t i = 0; i < PresetLists.GetCount(); ++i) WriteObject(stream, PresetListAt(i));
}

int CModule::Read(WordStream& stream) { return ReadModuleBody(stream); }

void CModule::Write(WordStream& stream) { WriteModuleBody(stream); }

// Compares the uuid alone and ignores the context ID in the key. The first match wins, and -1
// means none.
int32_t CModule::ParameterIndexByUUID(const uint32_t* uuid) const {
  for (int32_t i = 0; i < Parameters.GetCount(); ++i) {
    if (SameUuid(ParameterAt(i)->Key, uuid)) return i;
  }
  return -1;
}

CUnresolvedParameter* CModule::ParameterByUUID(const uint32_t* uuid) const {
  const int32_t index = ParameterIndexByUUID(uuid);
  return index >= 0 ? ParameterAt(index) : nullptr;
}

// Context 0 or the module's own means a search here, with no second try elsewhere. In module 2,
// keys with context 0 or 2 are looked up locally, and one with context 7 goes to the performance.
CUnresolvedParameter* CModule::FindParameter(const UuidRef& key) {
  const int32_t contextID = KeyContextID(key);
  if (contextID != 0 && contextID != ContextID()) {
    return Owner != nullptr ? Owner->FindParameter(key) : nullptr;
  }
  return ParameterByUUID(key.uuid);
}

// The module's own parameters come first. Only module 120 looks further, into modules 101 and 100,
// in the order the performance holds them, so neither ID has a fixed priority.
CUnresolvedParameter* CModule::FindLinkParameter(const uint32_t* uuid) const {
  if (CUnresolvedParameter* own = ParameterByUUID(uuid)) return own;
  if (ContextID() != 120 || Owner == nullptr) return nullptr;
  for (int32_t i = 0; i < Owner->ModuleCount(); ++i) {
    CModule* module = Owner->ModuleAt(i);
    const int32_t id = module->ContextID();
    if (id != 101 && id != 100) continue;
    if (CUnresolvedParameter* found = module->ParameterByUUID(uuid)) return found;
  }
  return nullptr;
}

CUnresolvedParameter* CModule::ParameterByType(uint32_t type, int32_t n) const {
  for (int32_t i = 0; i < Parameters.GetCount(); ++i) {
    CUnresolvedParameter* parameter = ParameterAt(i);
    // The type test comes first, so n counts down on matching entries only. With types 28, 29, 28
    // and n = 1, the first 28 lowers n to 0, the 29 leaves it, and the entry at index 2 is
    // returned.
    if (parameter->GetObjectType() == type && n-- == 0) return parameter;
  }
  return nullptr;
}

void CModule::DeleteParameter(CUnresolvedParameter* parameter) {
  // Remove answers null for a parameter this module does not hold, so one that belongs elsewhere
  // is neither forgotten nor deleted.
  if (parameter == nullptr || Parameters.Remove(parameter) == nullptr) return;
  Kind15Parameters.Remove(parameter);
  ForgetInPresetLists(parameter);
  parameter->Delete();
}

void CModule::ForgetInPresetLists(CUnresolvedParameter* parameter) {
  // Lists are searched for the resolved object, so a parameter without one needs no search.
  CParameter* resolved = parameter != nullptr ? parameter->Resolved() : nullptr;
  if (resolved == nullptr) return;
  auto forget = [resolved](CModule* holder) {
    for (int32_t i = 0; i < holder->PresetLists.GetCount(); ++i)
      PresetListLink::ForgetParameter(holder->PresetListAt(i), resolved);
  };
  forget(this);
  CPerformance* performance = Owner;
  if (performance == nullptr) return;
  // A performance is its own owner, so this test and the one in the loop keep its lists from being
  // visited twice. For module 2 of 1, 2 and 3 the order is 2, the performance, 1, 3.
  if (performance != this) forget(performance);
  for (int32_t m = 0; m < performance->ModuleCount(); ++m)
    if (performance->ModuleAt(m) != this) forget(performance->ModuleAt(m));
}

CPersistent* CModule::AddPresetList() {
  CPersistent* list = PresetListLink::NewPresetList(this);
  if (list != nullptr) PresetLists.Add(list);
  return list;
}

int32_t CModule::PresetListIndex(const CPersistent* list) const {
  return PresetLists.Find(const_cast<CPersistent*>(list));
}

CPersistent* CModule::FirstFileOfPresetList(int32_t index) const {
  CPersistent* list = PresetListAt(index);
  return list != nullptr ? PresetListLink::FirstFile(list) : nullptr;
}

// Null when there are no pages or the object is of another class, so test the result before use.
ModulePages* CModule::PageCollection() const { return dynamic_cast<ModulePages*>(Pages); }

int32_t CModule::PageIndex(const void* page) const {
  ModulePages* pages = PageCollection();
  return pages != nullptr ? pages->PageIndex(page) : -1;
}

void CModule::Freeze(int32_t group, int32_t on) {
  for (int32_t i = 0; i < PresetLists.GetCount(); ++i) PresetListLink::Freeze(PresetListAt(i), group, on);
}

void CModule::AttachToPerformance(CPerformance* performance) {
  Owner = performance;
  for (int32_t i = 0; i < Parameters.GetCount(); ++i) ParameterAt(i)->SyncDisplay();
  const int32_t id = ContextID();
  int digit = 0;
  // Both ranges map to the digits 1 to 4: 93 gives 3 and 96 gives 2, so a module named Arp with ID
  // 96 is shown as Arp2.
  if (id >= 91 && id <= 94) digit = id - 90;
  else if (id >= 95 && id <= 98) digit = id - 94;
  if (digit != 0) {
    const char suffix[2] = {static_cast<char>('0' + digit), '\0'};
    // Starting again from Name keeps a repeated attach from adding a second digit.
    Info.DisplayName.Assign(Info.Name);
    if (!Info.DisplayName.IsString()) Info.DisplayName.SetCString("");
    AppendText(Info.DisplayName, suffix);
  }
}

void CModule::BeginUpdate(CPersistent*) {
  if (Owner == nullptr) return;
  if (PerformanceDisplay* display = Owner->MenuDisplay()) display->BeginUpdate();
}

void CModule::EndUpdate(CPersistent* presetList) {
  if (Owner == nullptr) return;
  // The DSP programs are loaded before the display ends its update and hears of the preset, and
  // also when there is no display.
  Owner->LoadAllDsp();
  if (PerformanceDisplay* display = Owner->MenuDisplay()) {
    display->EndUpdate();
    display->NotifyPresetRestored(presetList);
  }
}

void CModule::LoadFiles() {
  DeletePages();
  Pages = CreateObjectByType(kPageCollectionType);
  if (Pages != nullptr) Pages->SetOwner(this);
  Variant path;
  if (ModulePages* pages = PageCollection()) {
    // A name that BuildFilePath refuses only skips the file; the new, unfilled page collection
    // stays in place.
    if (BuildFilePath(path, "KMP", nullptr)) pages->LoadFile(path, this);
  }
  for (int32_t i = 0; i < PresetLists.GetCount(); ++i) {
    CPersistent* list = PresetListAt(i);
    Variant name;
    PresetListLink::Name(list, name);
    // BuildFilePath appends, so without this a list's path would follow the previous one, as in
    // EFFECTS/Amp/Amp.KMPEFFECTS/Amp/Bank.KPL.
    path.Clear();
    if (BuildFilePath(path, "KPL", &name)) PresetListLink::OpenFirstFile(list, path);
  }
}

void CModule::SaveFiles() {
  Variant path;
  if (ModulePages* pages = PageCollection()) {
    if (BuildFilePath(path, "KMP", nullptr)) pages->SaveFile(path);
  }
  for (int32_t i = 0; i < PresetLists.GetCount(); ++i) {
    CPersistent* list = PresetListAt(i);
    // A list without a first file has nothing to export.
    if (PresetListLink::FirstFile(list) == nullptr) continue;
    Variant name;
    PresetListLink::Name(list, name);
    path.Clear();
    if (BuildFilePath(path, "KPL", &name)) PresetListLink::ExportFirstFile(list, path);
  }
}

// The first letter sits in the lowest byte: 0x4B, 0x4D and 0x4C make 0x004C4D4B.
uint32_t CModule::FileMagic() const { return MagicWord('K', 'M', 'L'); }

bool CModule::SaveWithHeader(const char* path, uint32_t version) {
  FileReplacement file(path);
  if (!file.IsOpen()) return false;
  const uint32_t header[2] = {FileMagic(), version};
  file.Stream().WriteWords(header, 2);
  WriteObject(file.Stream(), this);
  // Success is decided here, so false can mean a failed commit as well as a file that did not
  // open.
  return file.Commit();
}

bool CModule::SaveToFile(const char* path) { return SaveWithHeader(path, kFileVersion); }

void CModule::ClearDspLinks() {
  for (int32_t i = 0; i < Parameters.GetCount(); ++i) {
    if (CParameter* parameter = ParameterAt(i)->Resolved()) parameter->DspLinks.Clear();
  }
}

// Covers the same modules that FindLinkParameter searches for module 120, since their parameters
// can carry its links too.
void CModule::ClearSlotLinks() {
  ClearDspLinks();
  if (ContextID() != 120 || Owner == nullptr) return;
  for (int32_t id : {101, 100}) {
    if (CModule* module = Owner->ModuleByContextID(id)) module->ClearDspLinks();
  }
}

void CModule::WriteAllToDsp() {
  for (int32_t i = 0; i < Parameters.GetCount(); ++i) {
    if (CParameter* parameter = ParameterAt(i)->Resolved()) parameter->SendToDsp();
  }
}

// AddParameter does not update this list, so call this again after parameters or their links
// change. It stores the entries of Parameters, not the resolved objects, which lets
// DeleteParameter remove them by the same pointer.
void CModule::RebuildKind15List() {
  Kind15Parameters.RemoveAll();
  for (int32_t i = 0; i < Parameters.GetCount(); ++i) {
    CParameter* parameter = ParameterAt(i)->Resolved();
    if (parameter != nullptr && parameter->HasLinkKind15()) Kind15Parameters.Add(ParameterAt(i));
  }
}
