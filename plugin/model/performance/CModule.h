#pragma once
#include <cstdint>

#include "plugin/core/objects/CPersistent.h"
#include "plugin/core/values/PtrArray.h"
#include "plugin/core/values/UuidRef.h"
#include "plugin/core/values/Variant.h"
#include "plugin/model/performance/CModuleInfo.h"
#include "plugin/model/performance/UuidKeys.h"

class CParameter;
class CPerformance;
class CUnresolvedParameter;
class ModulePages;

// One unit of the instrument's sound engine as the model sees it: a DSP
// program with its parameters, preset lists and menu pages. A performance is
// itself a module (ContextID 0) and holds the others by ContextID.
class CModule : public CPersistent {
 public:
  static constexpr uint32_t kObjectType = 20;
  static constexpr uint32_t kFileVersion = 0x01000000;

  CModule();
  ~CModule() override;

  // Told of every module as it is deleted, once its own pages have gone: the
  // menus let go of it wherever a script attached a menu object to it.
  using DeletedHook = void (*)(CModule* module);
  static void SetDeletedHook(DeletedHook hook);

  uint32_t GetObjectType() const override { return kObjectType; }
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;
  bool IsModule() const override { return true; }
  const char* GetTempDispatchName() const override { return "PepKivoModule"; }

  virtual CUnresolvedParameter* FindParameter(const UuidRef& key);
  virtual void AttachToPerformance(CPerformance* performance);
  virtual void LoadDsp() {}
  virtual void LoadFiles();
  virtual void SaveFiles();
  virtual bool SaveToFile(const char* path);
  virtual bool IsDevice() const { return false; }
  virtual bool IsPerformance() const { return false; }
  virtual void Freeze(int32_t group, int32_t on);
  virtual void NotifyPresetRestored(CPersistent*) {}
  virtual void BeginUpdate(CPersistent* presetList);
  virtual void EndUpdate(CPersistent* presetList);
  virtual uint32_t FileMagic() const;

  void Clear();

  int32_t ContextID() const { return KeyContextID(Info.Key); }
  void SetContextID(int32_t contextID) { Info.Key.contextId = static_cast<uint32_t>(contextID); }
  // The performance this module belongs to (a performance answers itself).
  CPerformance* OwnerPerformance() const { return Owner; }

  int32_t ParameterCount() const { return Parameters.GetCount(); }
  CUnresolvedParameter* ParameterAt(int32_t index) const;
  // Appends a parameter that the module takes over (and owns from then on).
  void AddParameter(CUnresolvedParameter* parameter);
  int32_t ParameterIndexByUUID(const uint32_t* uuid) const;
  CUnresolvedParameter* ParameterByUUID(const uint32_t* uuid) const;
  CUnresolvedParameter* FindLinkParameter(const uint32_t* uuid) const;
  CUnresolvedParameter* ParameterByType(uint32_t type, int32_t n) const;
  void DeleteParameter(CUnresolvedParameter* parameter);

  CPersistent* AddPresetList();
  int32_t PresetListCount() const { return PresetLists.GetCount(); }
  CPersistent* PresetListAt(int32_t index) const;
  int32_t PresetListIndex(const CPersistent* list) const;
  CPersistent* FirstFileOfPresetList(int32_t index) const;

  ModulePages* PageCollection() const;
  int32_t PageIndex(const void* page) const;

  bool BuildFilePath(Variant& out, const char* extension, const Variant* fileName) const {
    return Info.BuildFilePath(out, extension, fileName);
  }

  void ClearDspLinks();
  void ClearSlotLinks();
  void WriteAllToDsp();
  void RebuildKind15List();
  int32_t Kind15Count() const { return Kind15Parameters.GetCount(); }

  static CPersistent* Create();

  CPerformance* Owner = nullptr;
  PtrArray PresetLists{1};
  PtrArray Parameters{1};
  PtrArray Kind15Parameters{1};
  CPersistent* Pages = nullptr;
  CModuleInfo Info;

 protected:
  // Module body steps 1 to 4; a device adds its slot after them.
  int ReadModuleBody(WordStream& stream);
  void WriteModuleBody(WordStream& stream);
  void DeletePresetLists();
  void DeletePages();
  void DeleteParameters();
  // Every preset list of the performance drops its references to the
  // parameter: a list may hold parameters of other modules.
  void ForgetInPresetLists(CUnresolvedParameter* parameter);
  // Writes magic, version and this module as a typed object.
  bool SaveWithHeader(const char* path, uint32_t version);
};

// Whether a stored object may stand in a module's parameter list.
bool IsParameterType(uint32_t type);

// The magic word of three letters and a zero byte.
constexpr uint32_t MagicWord(char a, char b, char c) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16;
}

// Accepts a file version word against the reader's own: equal major version,
// minor version not above the reader's.
bool IsVersionAccepted(uint32_t fileVersion, uint32_t readerVersion);
