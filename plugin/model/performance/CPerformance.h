#pragma once
#include <cstdint>

#include "plugin/model/performance/CModule.h"

class CInstrument;
class CModuleController;
class PerformanceDisplay;
struct DspSlotTable;

// What the instrument plays: modules in their places (ContextIDs), the
// performance's own parameters, preset lists and menu pages, and the
// front-panel display. A performance is itself the module of ContextID 0 and
// its own owner. It owns its modules and display and attaches the global MIDI
// engine to itself.
class CPerformance : public CModule {
 public:
  static constexpr uint32_t kObjectType = 6;
  static constexpr uint32_t kFileVersion = 0x01010000;
  static constexpr uint32_t kFirstFileVersion = 0x01000000;
  static constexpr uint32_t kDisplayType = 7;
  static constexpr uint32_t kMultiModeType = 51;
  static constexpr uint32_t kFreezeType = 41;
  static constexpr int32_t kDefaultSampleRate = 44100;

  CPerformance();
  ~CPerformance() override;

  uint32_t GetObjectType() const override { return kObjectType; }
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;
  const char* GetTempDispatchName() const override { return "PepKivoPerformance"; }
  CUnresolvedParameter* FindParameter(const UuidRef& key) override;
  void AttachToPerformance(CPerformance* performance) override;
  bool SaveToFile(const char* path) override;
  bool IsPerformance() const override { return true; }
  void Freeze(int32_t group, int32_t on) override;
  uint32_t FileMagic() const override;

  void Clear();
  // Reads a performance file; null when it cannot be read.
  static CPerformance* LoadFile(const char* path, bool wakeUp);
  // Reads the body with or without the wake-up step.
  int ReadBody(WordStream& stream, bool wakeUp);

  int32_t ModuleCount() const { return Modules.GetCount(); }
  CModule* ModuleAt(int32_t index) const;
  void AppendModule(CModule* module);
  CModule* ModuleByContextID(int32_t contextID);
  CModule* ModuleByUUID(const UuidRef& key);
  CModule* LoadModuleFile(const char* path);
  void RemoveModule(CModule* module);
  CModule* ReplaceModule(const char* path, int32_t contextID);

  CModuleController* FindController(CModule* module) const;
  int AttachController(int32_t contextID);
  void DetachController(int32_t contextID);

  CPersistent* OpenListPresetFile(int32_t k);
  void CloseListPresetFile(int32_t k);
  void StoreCurrentPresets();
  void WakeUp();
  void LoadAllDsp();
  bool LoadDSPDump();
  int32_t SampleRate();

  int32_t FindHardwareSlot(int32_t contextID) const;

  // The display as the model uses it: a menu display (type 7), else null.
  PerformanceDisplay* MenuDisplay() const;
  // Replaces the display (deleting the old one).
  void SetDisplay(CPersistent* display);
  // Takes the slot table (not owned: the plug-in's one static table); the
  // table it held before has its programs unloaded.
  void SetSlotTable(DspSlotTable* table);

  static CPersistent* Create();

  // The performance's own parameter with a well-known UUID, or null.
  CParameter* OwnParameter(const char* uuidText, int32_t contextID);

  DspSlotTable* SlotTable = nullptr;
  PtrArray Modules{32};
  CPersistent* Display = nullptr;
  uint32_t HardwareCode = 0;
  CInstrument* Instrument = nullptr;
  int32_t ApplyNesting = 0;
  PtrArray Controllers{1};

 private:
  void ClearContents();
  void ReadModules(WordStream& stream);
  void ReadDisplay(WordStream& stream, uint32_t version);
};
