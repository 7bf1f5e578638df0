#pragma once
// A preset list: the parameters whose values make up a preset of a module,
// the preset files of that parameter set, the last restored preset with its
// place, the compare buffer of the front panel, and the external lists that
// tie the presets of other modules' lists to its own.

#include <cstdint>

#include "plugin/core/objects/CPersistent.h"
#include "plugin/core/values/PtrArray.h"
#include "plugin/core/values/Variant.h"
#include "plugin/model/presets/CPreset.h"

class CExternalPresetList;
class CModule;
class CPresetFile;
class CUnresolvedParameter;

class CPresetList : public CPersistent {
 public:
  static constexpr uint32_t kObjectType = kObjectTypePresetList;
  // Bits of the flags word.
  static constexpr uint32_t kVersionMask = 0xFFFF;
  static constexpr uint32_t kPublic = 1u << 16;
  static constexpr uint32_t kFreezeGroupShift = 20;
  static constexpr uint32_t kFreezeGroupMask = 0xFu << kFreezeGroupShift;
  static constexpr int32_t kDefaultFixedCount = 128;

  explicit CPresetList(CModule* owner = nullptr);
  ~CPresetList() override;

  uint32_t GetObjectType() const override { return kObjectType; }
  const char* GetTempDispatchName() const override { return "PepKivoPresetList"; }
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;
  // Keeps modules only; a module gives its name to a list without one.
  void SetOwner(CPersistent* object) override;

  CModule* Owner() const { return owner_; }
  void Clear();

  // Parameters: module parameters (not owned) or unresolved keys (owned).
  int32_t ParameterCount() const { return parameters_.GetCount(); }
  CUnresolvedParameter* ParameterAt(int32_t index) const;
  // Takes the key: the owner's parameter it names when found, else the key.
  void AddParameter(CUnresolvedParameter* key);
  void ClearParameters();
  void ReplaceParameter(CUnresolvedParameter* old, CUnresolvedParameter* replacement);
  // Drops the references to a parameter that its module deletes.
  void RemoveParameter(CUnresolvedParameter* parameter);
  // The first element that is this very object, or -1; taking it out
  // removes that element only and destroys nothing.
  int32_t ParameterIndex(const CUnresolvedParameter* parameter) const;
  bool TakeParameter(CUnresolvedParameter* parameter);
  int32_t ParameterIndexByUUID(const uint32_t* uuid) const;
  CUnresolvedParameter* ParameterByUUID(const uint32_t* uuid) const;

  // Presets.
  void ApplyPreset(CPreset* preset);
  void RememberRestored(CPresetFile* file, CPreset* preset, int32_t bank, int32_t presetIndex);
  void RestorePreset(CPresetFile* file, CPreset* preset, int32_t bank, int32_t presetIndex);
  void SetLastRestoredPosition(CPresetFile* file, CPreset* preset, int32_t bank, int32_t presetIndex);
  void StoreComparePreset();
  void RestoreLastRestored();
  void RestoreCompare();
  // The front panel's compare command: capture and play the last restored
  // preset, or play the captured values back.
  void ToggleCompare();
  // A new preset that the caller owns, holding the current values.
  CPreset* CreatePresetFromCurrentValues();
  void Freeze(int32_t group, bool on);

  // External lists.
  int32_t ExternalListCount() const { return externals_.GetCount(); }
  CExternalPresetList* ExternalListAt(int32_t index) const;
  // The index of this very link, or -1.
  int32_t ExternalListPosition(const CExternalPresetList* link) const;
  // New links (constructor values) fill the new entries; dropped ones are
  // deleted. A count outside 0..0x1FFFFFFF changes nothing.
  void SetExternalListCount(int32_t count);
  CExternalPresetList* InsertExternalList(int32_t index, CPresetList* list);
  void SetExternalList(int32_t index, CPresetList* list);
  int32_t ExternalListIndex(const CPresetList* list) const;
  CExternalPresetList* ExternalListFor(const CPresetList* list) const;
  CExternalPresetList* ExternalListByContextID(int32_t contextID, int32_t index) const;
  void DeleteExternalList(const CPresetList* list);
  CPresetList* ExternalPresetListByIndex(int32_t index);

  // Files.
  int32_t FileCount() const { return files_.GetCount(); }
  CPresetFile* FileAt(int32_t index) const;
  CPresetFile* OpenFileAt(const char* path, int32_t index);
  CPresetFile* AddFile();
  CPresetFile* DeleteFile(CPresetFile* file);
  // Dropped files are deleted (the last restored one among them is
  // forgotten); new slots get new files as the object type table makes
  // them, not attached to the list.
  void SetFileCount(int32_t count);

  uint32_t Version() const { return Flags & kVersionMask; }
  int32_t FreezeGroup() const { return static_cast<int32_t>((Flags & kFreezeGroupMask) >> kFreezeGroupShift); }

  static CPersistent* Create();

  Variant Name;
  uint32_t Flags = kPublic;
  int32_t FixedBankCount = kDefaultFixedCount;
  int32_t FixedBankPresetCount = kDefaultFixedCount;
  CPreset ComparePreset;
  CPreset LastRestoredPreset;
  int32_t LastRestoredBank = 0;
  int32_t LastRestoredPresetIndex = 0;
  CPresetFile* LastRestoredFile = nullptr;
  bool Comparing = false;

 private:
  void DestroyExternalLists();
  void DestroyFiles();

  PtrArray parameters_{1};
  PtrArray externals_{1};
  PtrArray files_{1};
  CModule* owner_ = nullptr;
};

// A module's preset list as the list it is (null for anything else).
CPresetList* AsPresetList(CPersistent* object);
