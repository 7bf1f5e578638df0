/*
 * Builds, reads, saves and tears down a performance: the container of modules, display and
 * controllers that is itself the module of ContextID 0. Loading runs from LoadFile through
 * ReadBody, which reads modules and display, attaches them, optionally applies the start-up
 * presets and then loads the DSP. Clearing, removing and replacing modules also inform the global
 * MIDI engine, which is fetched anew for each call and may be null. The static slot table is
 * shared between performances but has one holder at a time, kept in g_slotHolder.
 */
#include "plugin/model/performance/CPerformance.h"

#include <new>

#include "plugin/core/objects/CoreError.h"
#include "plugin/core/files/DeviceFileOpen.h"
#include "plugin/core/streams/FileWordStream.h"
#include "plugin/core/objects/ObjectStream.h"
#include "plugin/core/objects/ObjectTypeTable.h"
#include "plugin/midi/CMidiEngine.h"
#include "plugin/model/performance/CEntryListEditor.h"
#include "plugin/model/parameters/CModuleController.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/dsp/DspMappingFile.h"
#include "plugin/model/dsp/CDspProgramLoader.h"
#include "plugin/model/dsp/DspSlotTable.h"
#include "plugin/model/dsp/ProfileSlotTable.h"
#include "plugin/model/displays/PerformanceDisplay.h"
#include "plugin/model/parameters/CParameterMultiMode.h"
#include "plugin/model/presets/PresetListLink.h"
#include "plugin/model/performance/SafeFileName.h"
#include "plugin/model/performance/WakeUpSettings.h"
#include "plugin/core/objects/ChunkList.h"
#include "plugin/model/performance/StreamBounds.h"
#include "plugin/model/performance/UuidKeys.h"
#include "plugin/model/parameters/ValueKinds.h"
#include "platform/hvwindows/Uuid.h"

using namespace ValueKinds;

namespace {

// Parameters that the performance looks up by key.
constexpr const char* kVersionTextUuid = "{8222355D-85BA-403B-8B59-54B977DEAC12}";
constexpr const char* kSampleRateUuid = "{80909F76-94B8-4893-B2CF-61A45F19F617}";
constexpr const char* kStartPresetUuid = "{ECD51392-2929-4F03-BC08-52163F40FE5F}";
constexpr const char* kSettingsValueUuid = "{64973D85-36F1-4409-82B4-B82FE9DE0E23}";
// The sample rate parameter is looked up in the module of ContextID 127, not among the
// performance's own parameters.
constexpr int32_t kSampleRateContextID = 127;
constexpr const char* kVersionText = "Version 1.4.18, 2003-9-25";

// Preset lists of the performance that the start-up presets come from.
constexpr int32_t kStartListOfPerformance = 3;
constexpr int32_t kStartListOfPreset = 0;

// Callers fetch the engine for each call and test it, so a performance also works while no engine
// exists.
CMidiEngine* Engine() { return CMidiEngine::Global(); }

bool IsModuleType(uint32_t type) { return type == 20 || type == 30; }

// Keeps only modules; another stored object is deleted and reported.
CModule* AsModule(CPersistent* object) {
  // A null object passes through without a report; only an object of the wrong type is reported
  // here.
  if (object == nullptr) return nullptr;
  if (!IsModuleType(object->GetObjectType())) {
    object->Delete();
    ReportCoreError(kErrorSerialisation);
    return nullptr;
  }
  return static_cast<CModule*>(object);
}

UuidRef KeyOf(const char* uuidText, int32_t contextID) {
  hvUuid uuid{};
  hvStringToUuid(uuidText, uuid);
  UuidRef key;
  key.SetUuid(uuid);
  key.contextId = static_cast<uint32_t>(contextID);
  return key;
}

// Holds the apply nesting for the length of a scope.
class NestingGuard {
 public:
  // Holds a reference, so the counter must outlive the guard. ReadBody closes the guard's scope
  // before it tests the counter.
  explicit NestingGuard(int32_t& nesting) : nesting_(nesting) { ++nesting_; }
  ~NestingGuard() { --nesting_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  int32_t& nesting_;
};

// The performance that holds the static slot table, if any.
CPerformance* g_slotHolder = nullptr;

// Gives a newly read performance the slot table that the host profile
// describes; the previous holder drops it first. Without the profile's
// section nothing changes.
void TakeProfileSlotTable(CPerformance* performance) {
  // The profile is read into a separate table first, so a failed read leaves both the static table
  // and its holder untouched.
  DspSlotTable probe;
  if (!FillSlotTableFromProfile(probe)) return;
  // This must come before the move: unloading walks the static table and needs the entries whose
  // programs are loaded. It also resets the pointer, so that SetSlotTable does not take the same
  // address for no change.
  if (g_slotHolder != nullptr) g_slotHolder->SetSlotTable(nullptr);
  DspSlotTable::Static() = std::move(probe);
  performance->SetSlotTable(&DspSlotTable::Static());
}

// The DSP program loader is reached only with the instrument's DSP present.
bool IsDspPresent() { return false; }

// Packs up to three letters like a word-packed string.
uint32_t HardwareCodeWord(const char* letters) {
  // The first letter lands in the lowest byte: "BB" gives 0x4242 and "BAA" gives 0x414142. Shorter
  // codes leave the upper bytes zero, so codes of different length never compare equal.
  uint32_t word = 0;
  for (int i = 0; i < 3 && letters[i] != '\0'; ++i) word |= static_cast<uint32_t>(letters[i]) << (8 * i);
  return word;
}

}  // namespace

// The performance is its own owner from the start, and it always has one built-in controller,
// which the destructor releases with any added later.
CPerformance::CPerformance() {
  Owner = this;
  Controllers.Add(new CEntryListEditor());
}

// The engine lets go of the performance before any module is deleted, so it is not left attached
// to something half torn down. ClearContents sets Owner back to this, which is why Owner is reset
// only after it.
CPerformance::~CPerformance() {
  if (CMidiEngine* engine = Engine()) engine->AttachPerformance(nullptr);
  if (CMidiEngine* engine = Engine()) engine->Clear();
  ClearContents();
  Owner = nullptr;
  for (int32_t i = 0; i < Controllers.GetCount(); ++i)
    static_cast<CModuleController*>(Controllers.GetAt(i))->Release();
  Controllers.RemoveAll();
  Modules.RemoveAll();
}

// Answers null when memory runs out instead of throwing.
CPersistent* CPerformance::Create() { return new (std::nothrow) CPerformance(); }

CModule* CPerformance::ModuleAt(int32_t index) const { return static_cast<CModule*>(Modules.GetAt(index)); }

// The performance takes ownership: ClearContents deletes whatever is still in the list. The module
// is not attached here, which stays with the caller or a later ReadBody.
void CPerformance::AppendModule(CModule* module) {
  if (module != nullptr) Modules.Add(module);
}

// Setting the table already held does nothing, so its programs stay loaded. Setting null gives the
// table up and, if this performance was the recorded holder, clears that record too.
void CPerformance::SetSlotTable(DspSlotTable* table) {
  if (SlotTable == table) return;
  // The table is the plug-in's one static table: dropping it unloads its
  // programs, nothing is freed.
  if (SlotTable != nullptr) CDspProgramLoader::UnloadAll(*SlotTable);
  SlotTable = table;
  if (g_slotHolder == this && table == nullptr) g_slotHolder = nullptr;
  if (table != nullptr) g_slotHolder = this;
}

// The early return also protects the current display from being deleted when it is passed in
// again.
void CPerformance::SetDisplay(CPersistent* display) {
  if (Display == display) return;
  if (Display != nullptr) Display->Delete();
  Display = display;
}

PerformanceDisplay* CPerformance::MenuDisplay() const {
  if (Display == nullptr || Display->GetObjectType() != kDisplayType) return nullptr;
  return dynamic_cast<PerformanceDisplay*>(Display);
}

// Shared by Clear and the destructor. The performance's own parameters and its controllers are
// left alone; only preset lists, modules, display and slot table go.
void CPerformance::ClearContents() {
  DeletePresetLists();
  // Modules go one by one, each leaving the list before it is deleted, so
  // that nothing reached from a module's teardown finds a freed module.
  while (Modules.GetCount() > 0) {
    // Taking the last entry each time keeps the remaining indexes valid while modules are deleted.
    CModule* module = static_cast<CModule*>(Modules.RemoveAt(Modules.GetCount() - 1));
    module->Delete();
  }
  SetDisplay(nullptr);
  SetSlotTable(nullptr);
  Owner = this;
}

// The engine is cleared while the modules still exist, and attached again only once they are gone,
// so it takes up the emptied performance.
void CPerformance::Clear() {
  if (CMidiEngine* engine = Engine()) engine->Clear();
  ClearContents();
  if (CMidiEngine* engine = Engine()) engine->AttachPerformance(this);
}

// ContextID 0 is the performance itself, and callers that delete what they get must exclude it. If
// two modules share an ID, the first in the list wins.
CModule* CPerformance::ModuleByContextID(int32_t contextID) {
  if (contextID == 0) return this;
  for (int32_t i = 0; i < Modules.GetCount(); ++i) {
    if (ModuleAt(i)->ContextID() == contextID) return ModuleAt(i);
  }
  return nullptr;
}

// With ContextID 0 the UUID part is ignored and the performance is returned. Otherwise the whole
// key must match, so the right ContextID with another UUID finds nothing.
CModule* CPerformance::ModuleByUUID(const UuidRef& key) {
  if (KeyContextID(key) == 0) return this;
  for (int32_t i = 0; i < Modules.GetCount(); ++i) {
    CModule* module = ModuleAt(i);
    if (module->Info.Key == key) return module;
  }
  return nullptr;
}

// The ContextID picks the module and the UUID picks the parameter within it. An unknown ContextID
// gives null rather than a search through the other modules.
CUnresolvedParameter* CPerformance::FindParameter(const UuidRef& key) {
  if (KeyContextID(key) == 0) return ParameterByUUID(key.uuid);
  CModule* module = ModuleByContextID(KeyContextID(key));
  return module != nullptr ? module->ParameterByUUID(key.uuid) : nullptr;
}

// Despite the name, the ContextID may lead to a module: SampleRate uses it with 127.
CParameter* CPerformance::OwnParameter(const char* uuidText, int32_t contextID) {
  CUnresolvedParameter* parameter = FindParameter(KeyOf(uuidText, contextID));
  return parameter != nullptr ? parameter->Resolved() : nullptr;
}

// On success the module is already in the list and attached, but it keeps the ContextID from its
// own file, and LoadFiles has not been called here. Both callers set the ContextID first and load
// the files after that.
CModule* CPerformance::LoadModuleFile(const char* path) {
  FileWordStream* file = OpenDeviceFile(path, "rb");
  if (file == nullptr) return nullptr;
  WordStream& stream = *file;
  uint32_t header[2] = {};
  CModule* module = nullptr;
  // A file too short for both header words fails the first test, so the magic and version are
  // compared only when they were really read.
  if (stream.ReadWords(header, 2) == 2 && header[0] == MagicWord('K', 'M', 'L') &&
      IsVersionAccepted(header[1], CModule::kFileVersion)) {
    module = AsModule(ReadObject(stream, 0));
    if (module != nullptr) {
      Modules.Add(module);
      module->AttachToPerformance(this);
    }
  }
  // Reached on success and on refusal alike, so the file is closed and freed on each path.
  stream.Close();
  delete file;
  return module;
}

// Takes the module out without deleting it; the caller then owns it, as ReplaceModule shows by
// deleting it afterwards. The performance itself is refused.
void CPerformance::RemoveModule(CModule* module) {
  if (module == nullptr || module == this) return;
  const int32_t contextID = module->ContextID();
  // The engine is told by ContextID, which is read before the module leaves the list.
  if (CMidiEngine* engine = Engine()) engine->DetachModule(contextID);
  if (Modules.Remove(module) == nullptr) return;
  // The engine must never keep a MIDI module that has left the performance.
  if (contextID == CMidiEngine::kMidiModuleContextID) {
    if (CMidiEngine* engine = Engine()) engine->AttachPerformance(this);
  }
}

// The old module is gone before the new file is tried, so a file that cannot be loaded leaves the
// place empty and gives null. The engine is informed in either case, and for the MIDI module's
// ContextID it is also attached anew, so that it picks up the new module or finds none.
CModule* CPerformance::ReplaceModule(const char* path, int32_t contextID) {
  if (CMidiEngine* engine = Engine()) engine->DetachModule(contextID);
  // ContextID 0 would find the performance itself, which must not be removed or deleted here.
  CModule* old = contextID != 0 ? ModuleByContextID(contextID) : nullptr;
  if (old != nullptr) {
    // The controller is found through the module's place in the list, so it has to be detached
    // before RemoveModule takes the module out.
    DetachController(contextID);
    RemoveModule(old);
    old->Delete();
  }
  CModule* module = LoadModuleFile(path);
  if (module != nullptr) {
    module->SetContextID(contextID);
    module->LoadFiles();
  }
  if (CMidiEngine* engine = Engine()) {
    engine->AttachModule(this, contextID);
    if (contextID == CMidiEngine::kMidiModuleContextID) engine->AttachPerformance(this);
  }
  return module;
}

// Matches by UUID alone: one controller serves modules with its UUID in any place. Controllers
// without a UUID are passed over, and the first match wins.
CModuleController* CPerformance::FindController(CModule* module) const {
  if (module == nullptr) return nullptr;
  for (int32_t i = 0; i < Controllers.GetCount(); ++i) {
    auto* controller = static_cast<CModuleController*>(Controllers.GetAt(i));
    const uint32_t* uuid = controller->GetModuleUUID();
    if (uuid != nullptr && SameUuid(module->Info.Key, uuid)) return controller;
  }
  return nullptr;
}

// Answers 0 when the place is empty or no controller fits the module.
int CPerformance::AttachController(int32_t contextID) {
  CModule* module = ModuleByContextID(contextID);
  CModuleController* controller = FindController(module);
  return controller != nullptr ? controller->Attach(module) : 0;
}

void CPerformance::DetachController(int32_t contextID) {
  CModule* module = ModuleByContextID(contextID);
  if (CModuleController* controller = FindController(module)) controller->Detach(module);
}

// The engine and the version text are tied to this performance, not to the argument. The text is
// written only when the parameter exists and already holds a string, so its kind is kept.
void CPerformance::AttachToPerformance(CPerformance* performance) {
  CModule::AttachToPerformance(performance);
  if (CMidiEngine* engine = Engine()) engine->AttachPerformance(this);
  if (CParameter* version = OwnParameter(kVersionTextUuid, 0)) {
    if (IsString(version->Value)) version->Value.SetCString(kVersionText);
  }
}

void CPerformance::Freeze(int32_t group, int32_t on) {
  CModule::Freeze(group, on);
  for (int32_t i = 0; i < Modules.GetCount(); ++i) ModuleAt(i)->Freeze(group, on);
}

uint32_t CPerformance::FileMagic() const { return MagicWord('K', 'P', 'F'); }

bool CPerformance::SaveToFile(const char* path) { return SaveWithHeader(path, kFileVersion); }

// Writes the module body, a zero word, the module count, then an info for each module, and last
// the display. ReadModules and ReadDisplay take the parts in the same order, so a change here
// needs the same change there.
void CPerformance::Write(WordStream& stream) {
  WriteModuleBody(stream);
  uint32_t word = 0;
  stream.WriteWord(&word);
  word = static_cast<uint32_t>(Modules.GetCount());
  stream.WriteWord(&word);
  for (int32_t i = 0; i < Modules.GetCount(); ++i) {
    CModule* module = ModuleAt(i);
    module->Info.Write(stream);
    // Only a module with the persistent bit is embedded after its info. For the others the info
    // alone is stored, and loading builds the path of their own file from it.
    if ((module->Info.Type & CModuleInfo::kPersistent) != 0) WriteObject(stream, module);
  }
  WriteObject(stream, Display);
}

// Reading as a plain stored object leaves out the wake-up, so stored values stay as read.
int CPerformance::Read(WordStream& stream) { return ReadBody(stream, false); }

void CPerformance::ReadModules(WordStream& stream) {
  uint32_t reserved = 0;
  uint32_t count = 0;
  stream.ReadWord(&reserved);
  stream.ReadWord(&count);
  // The count comes from the file and may be larger than what follows, so the loop also ends when
  // no words are left.
  for (uint32_t i = 0; i < count && static_cast<uint32_t>(stream.GetWordsLeft()) > 0; ++i) {
    CModuleInfo info;
    info.Read(stream);
    if ((info.Type & CModuleInfo::kPersistent) != 0) {
      if (CModule* module = AsModule(ReadObject(stream, 0))) {
        // Embedded here, so embedded again on save, whatever its own info says.
        module->Info.Type |= CModuleInfo::kPersistent;
        Modules.Add(module);
        module->LoadFiles();
      }
      continue;
    }
    Variant path;
    // A module whose path cannot be built, or whose file does not load, is skipped; the rest of
    // the performance still loads with fewer modules.
    if (!info.BuildFilePath(path, "KML", nullptr)) continue;
    char text[512];
    // The limit of 511 keeps the last of the 512 bytes free for the closing zero.
    const int length = path.Format(text, sizeof text - 1);
    text[length] = '\0';
    if (CModule* module = LoadModuleFile(text)) {
      // The place stored in the performance wins over the one in the module's file: an info with 2
      // turns a file's 9 into 2.
      module->SetContextID(KeyContextID(info.Key));
      module->LoadFiles();
    }
  }
}

void CPerformance::ReadDisplay(WordStream& stream, uint32_t version) {
  SetDisplay(nullptr);
  CPersistent* display = nullptr;
  // Files above 0x01000000 store a type word before the display, so an absent or foreign object
  // can show up here. A foreign one is deleted and reported, and the load goes on without a
  // display.
  if (version > kFirstFileVersion) {
    display = ReadOwnedObject(stream, this);
    if (display != nullptr && display->GetObjectType() != kDisplayType) {
      display->Delete();
      ReportCoreError(kErrorSerialisation);
      display = nullptr;
    }
  } else {
    // The first file version stores the display's body without its type.
    display = CreateObjectByType(kDisplayType);
    if (display != nullptr) {
      display->SetOwner(this);
      display->Read(stream);
    }
  }
  // Assigned directly because the old display was already deleted at the top.
  Display = display;
}

// Reading is complete before anything is attached, so lookups by ContextID during attaching can
// reach modules stored later in the file.
int CPerformance::ReadBody(WordStream& stream, bool wakeUp) {
  PerformanceDisplay* held = MenuDisplay();
  if (held != nullptr) held->BeginUpdate();

  ReadModuleBody(stream);
  ReadModules(stream);

  // The old display goes with its hold; the one read in its place is held
  // until the end, so that it is the one released.
  ReadDisplay(stream, stream.GetVersion());
  held = MenuDisplay();
  if (held != nullptr) held->BeginUpdate();

  {
    // While the count is raised LoadAllDsp returns at once, so nothing reached from these steps
    // loads the DSP half way through.
    NestingGuard nesting(ApplyNesting);
    // ReadModules attached the modules with files of their own on loading; they are attached again
    // here together with the embedded ones.
    for (int32_t i = 0; i < Modules.GetCount(); ++i) ModuleAt(i)->AttachToPerformance(this);
    LoadFiles();
    AttachToPerformance(this);
    if (wakeUp) WakeUp();
  }
  // The guard has ended, so the count is back to 0 unless an outer caller raised it; in that case
  // the loading is left out here.
  if (ApplyNesting == 0) LoadAllDsp();

  if (PerformanceDisplay* display = MenuDisplay()) display->Attach(this, nullptr);

  // Only the multi-mode class answers its type.
  if (CUnresolvedParameter* multi = ParameterByType(kMultiModeType, 0))
    static_cast<CParameterMultiMode*>(multi)->ShowPage(true);
  if (held != nullptr) held->EndUpdate();
  return 1;
}

// The caller owns the result. Null means the file, its header or its object type was not accepted.
CPerformance* CPerformance::LoadFile(const char* path, bool wakeUp) {
  FileWordStream* file = OpenDeviceFile(path, "rb");
  if (file == nullptr) return nullptr;
  WordStream& stream = *file;
  uint32_t header[2] = {};
  CPerformance* performance = nullptr;
  if (stream.ReadWords(header, 2) == 2 && header[0] == MagicWord('K', 'P', 'F') &&
      IsVersionAccepted(header[1], kFileVersion)) {
    CPersistent* object = CreateObjectFromStream(stream, kObjectType);
    if (object != nullptr) {
      performance = static_cast<CPerformance*>(object);
      // Must be set before ReadBody, which chooses the display's layout by the stream's version.
      stream.SetVersion(header[1]);
      // The table has to be in place before ReadBody, because LoadAllDsp at its end does nothing
      // without one.
      TakeProfileSlotTable(performance);
      performance->ReadBody(stream, wakeUp);
    }
  }
  stream.Close();
  delete file;
  return performance;
}

// Opens the KPL file named after list k and attaches it to the list. A result other than null has
// to be paired with CloseListPresetFile, as the callers here do.
CPersistent* CPerformance::OpenListPresetFile(int32_t k) {
  CPersistent* list = PresetListAt(k);
  if (PresetLists.GetCount() <= k || list == nullptr) return nullptr;
  Variant name;
  PresetListLink::Name(list, name);
  Variant path;
  if (!BuildFilePath(path, "KPL", &name)) return nullptr;
  return PresetListLink::OpenFirstFile(list, path);
}

void CPerformance::CloseListPresetFile(int32_t k) {
  if (CPersistent* list = PresetListAt(k)) PresetListLink::DeleteFirstFile(list);
}

// The counterpart of WakeUp: it saves the current values into the same two lists, into preset 0 of
// the first and into the slot named by the start preset parameter of the second.
void CPerformance::StoreCurrentPresets() {
  if (OpenListPresetFile(kStartListOfPerformance) != nullptr) {
    PresetListLink::StoreCurrentValues(PresetListAt(kStartListOfPerformance), 0);
    CloseListPresetFile(kStartListOfPerformance);
  }
  if (OpenListPresetFile(kStartListOfPreset) != nullptr) {
    CParameter* start = OwnParameter(kStartPresetUuid, 0);
    // Slot 0 and values that are not integers store nothing, so the first preset of this list is
    // never overwritten from here.
    if (start != nullptr && IsIntegerScalar(start->Value) && static_cast<int32_t>(ValueWord(start->Value)) >= 1)
      PresetListLink::StoreCurrentValues(PresetListAt(kStartListOfPreset),
                                         static_cast<int32_t>(ValueWord(start->Value)));
    CloseListPresetFile(kStartListOfPreset);
  }
}

// The steps run in a fixed order, each able to override the one before: preset 0 of one list, the
// settings value, then the chosen start preset.
void CPerformance::WakeUp() {
  if (OpenListPresetFile(kStartListOfPerformance) != nullptr) {
    PresetListLink::ApplyFirstFilePreset(PresetListAt(kStartListOfPerformance), 0);
    CloseListPresetFile(kStartListOfPerformance);
  }

  uint32_t scdt = 0;
  if (LoadSettingsValue(&scdt)) {
    if (CParameter* value = OwnParameter(kSettingsValueUuid, 0)) {
      Variant v;
      SetInteger(v, static_cast<int32_t>(scdt));
      value->SetValueAndSend(v);
    }
  }

  if (OpenListPresetFile(kStartListOfPreset) != nullptr) {
    // Read only now, so a start preset number changed by the steps above already counts. Without
    // the parameter, slot 0 is applied.
    CParameter* start = OwnParameter(kStartPresetUuid, 0);
    const int32_t slot = start != nullptr ? static_cast<int32_t>(ValueWord(start->Value)) : 0;
    PresetListLink::ApplyFirstFilePreset(PresetListAt(kStartListOfPreset), slot);
    CloseListPresetFile(kStartListOfPreset);
  }

  for (int32_t i = 0; i < Parameters.GetCount(); ++i) {
    CUnresolvedParameter* parameter = ParameterAt(i);
    // Announced last, so that these parameters act on the values left by the presets.
    if (parameter->GetObjectType() == kFreezeType) parameter->OnChanged();
  }
}

// Does nothing while ReadBody is still applying; ReadBody calls it again afterwards. As
// IsDspPresent answers false, a held slot table is what decides.
void CPerformance::LoadAllDsp() {
  // A performance given a slot table holds the DSP, as the instrument would.
  if (ApplyNesting != 0 || (SlotTable == nullptr && !IsDspPresent())) return;
  for (int32_t i = 0; i < Modules.GetCount(); ++i) ModuleAt(i)->LoadDsp();
}

// Only an integer value counts. A missing parameter, a float or a text gives 44100.
int32_t CPerformance::SampleRate() {
  CParameter* rate = OwnParameter(kSampleRateUuid, kSampleRateContextID);
  if (rate != nullptr && IsIntegerScalar(rate->Value)) return static_cast<int32_t>(ValueWord(rate->Value));
  return kDefaultSampleRate;
}

// Module links are cleared before the files are looked for, so they are gone even when the answer
// is false. The performance's own links stay unless the mapping replaces them.
bool CPerformance::LoadDSPDump() {
  const int32_t rate = SampleRate();
  for (int32_t i = 0; i < Modules.GetCount(); ++i) ModuleAt(i)->ClearDspLinks();

  std::string base;
  if (!DspMappingFile::BasePath(Info.Name, rate, &base)) return false;
  // Opened only to see that the image exists; its contents are not read here.
  FileWordStream* image = OpenDeviceFile((base + ".KDP").c_str(), "rb");
  if (image == nullptr) return false;
  image->Close();
  delete image;

  // The mapping is optional: without it the call still succeeds, with the modules' links left
  // empty.
  if (FileWordStream* mapping = OpenDeviceFile((base + ".sz").c_str(), "rb")) {
    DspMappingFile::Apply(*mapping, this);
    mapping->Close();
    delete mapping;
  }

  // These lists depend on the links, so they are rebuilt after the mapping and before the values
  // are written.
  for (int32_t i = 0; i < Modules.GetCount(); ++i) ModuleAt(i)->RebuildKind15List();
  RebuildKind15List();
  WriteAllToDsp();
  for (int32_t i = 0; i < Modules.GetCount(); ++i) ModuleAt(i)->WriteAllToDsp();
  if (CMidiEngine* engine = Engine()) engine->AttachPerformance(this);
  return true;
}

// Turns a ContextID into the index of the n-th table entry whose masked type code matches, or -1
// without a table, for other IDs, or with too few matches. The mask 0xFFF0 with 32 accepts the
// type codes 32 to 47; the other cases compare the low 16 bits exactly.
int32_t CPerformance::FindHardwareSlot(int32_t contextID) const {
  if (SlotTable == nullptr) return -1;
  uint32_t mask = 0xFFFF;
  uint32_t match = 0;
  int n = 1;
  const uint32_t code = HardwareCode;
  switch (contextID) {
    case 1: mask = 0xFFF0; match = 32; n = 1; break;
    case 2: mask = 0xFFF0; match = 32; n = 2; break;
    case 3:
      mask = 0xFFF0; match = 32;
      // The hardware code shifts the later places: ContextID 3 takes the second matching entry for
      // "BB" and "BAA", and the third for other codes.
      n = code == HardwareCodeWord("BB") || code == HardwareCodeWord("BAA") ? 2 : 3;
      break;
    case 4:
      mask = 0xFFF0; match = 32;
      if (code == HardwareCodeWord("CA")) n = 2;
      else if (code == HardwareCodeWord("BAA") || code == HardwareCodeWord("ABA") || code == HardwareCodeWord("AAB")) n = 3;
      else n = 4;
      break;
    case 102: match = 19; break;
    case 110: match = 17; break;
    case 111: match = 18; break;
    case 120: match = 16; break;
    default: return -1;
  }
  for (size_t i = 0; i < SlotTable->entries.size(); ++i) {
    // n drops only on a match, since && stops before it otherwise. With the type codes 0, 32, 16,
    // ContextID 1 gives index 1, ContextID 120 gives index 2, and ContextID 2 gives -1.
    if ((SlotTable->entries[i].typeCode & mask) == match && --n == 0) return static_cast<int32_t>(i);
  }
  return -1;
}
