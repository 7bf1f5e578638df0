#pragma once
#include "plugin/model/presets/CExternalPresetList.h"
#include "plugin/model/presets/CPresetList.h"
#include "plugin/pepkivo/model/PepKivoBase.h"

class RODModule;

// A preset list: the parameters it covers (module parameters or host
// parameters), its external lists, its preset files, its compare functions
// and its stored settings.
class PepKivoPresetList
    : public ScriptClass<PepKivoPresetList, PepKivoBase, WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static constexpr unsigned kMethodCount = 38;
  static void SetUp();
  CPresetList* List() const { return CoreObject<CPresetList>(); }

#define PEPKIVOPRESETLIST_METHOD(name) int name(ROCParams* args, ROCParam** result);
  PEPKIVOPRESETLIST_METHOD(AddPCParameter)
  PEPKIVOPRESETLIST_METHOD(AddPCParameters)
  PEPKIVOPRESETLIST_METHOD(AddParameter)
  PEPKIVOPRESETLIST_METHOD(DeleteParameter)
  PEPKIVOPRESETLIST_METHOD(AddParameterByModule)
  PEPKIVOPRESETLIST_METHOD(ParameterCount)
  PEPKIVOPRESETLIST_METHOD(ParameterByIndex)
  PEPKIVOPRESETLIST_METHOD(ParameterByUUID)
  PEPKIVOPRESETLIST_METHOD(ParameterIndex)
  PEPKIVOPRESETLIST_METHOD(Owner)
  PEPKIVOPRESETLIST_METHOD(OwnerUUID)
  PEPKIVOPRESETLIST_METHOD(OwnerContextID)
  PEPKIVOPRESETLIST_METHOD(OwnerVersion)
  PEPKIVOPRESETLIST_METHOD(RestoreCompare)
  PEPKIVOPRESETLIST_METHOD(RestoreLastRestored)
  PEPKIVOPRESETLIST_METHOD(StoreComparePreset)
  PEPKIVOPRESETLIST_METHOD(AddExternalList)
  PEPKIVOPRESETLIST_METHOD(InsertExternalList)
  PEPKIVOPRESETLIST_METHOD(DeleteExternalList)
  PEPKIVOPRESETLIST_METHOD(ExternalListCount)
  PEPKIVOPRESETLIST_METHOD(ExternalListByIndex)
  PEPKIVOPRESETLIST_METHOD(ExternalListIndex)
  PEPKIVOPRESETLIST_METHOD(ExternalPresetListByIndex)
  PEPKIVOPRESETLIST_METHOD(FixedBankPresetCount)
  PEPKIVOPRESETLIST_METHOD(FixedBankCount)
  PEPKIVOPRESETLIST_METHOD(CompareCurrentValuesWithLastRestored)
  PEPKIVOPRESETLIST_METHOD(ComparePresetWithCurrentValues)
  PEPKIVOPRESETLIST_METHOD(LastRestoredPreset)
  PEPKIVOPRESETLIST_METHOD(Comparing)
  PEPKIVOPRESETLIST_METHOD(AddFile)
  PEPKIVOPRESETLIST_METHOD(DeleteFile)
  PEPKIVOPRESETLIST_METHOD(FileCount)
  PEPKIVOPRESETLIST_METHOD(FileByIndex)
  PEPKIVOPRESETLIST_METHOD(CheckFileHeader)
  PEPKIVOPRESETLIST_METHOD(Name)
  PEPKIVOPRESETLIST_METHOD(Public)
  PEPKIVOPRESETLIST_METHOD(Version)
  PEPKIVOPRESETLIST_METHOD(FreezeGroup)
#undef PEPKIVOPRESETLIST_METHOD

 private:
  // The host parameter made into a key, handed to the list.
  int AddHostParameters(ROCParams* args, ROCParam** result, const char* label, bool array);
};

// The link from a preset list to a preset list of another module.
class PepKivoExternalPresetList
    : public ScriptClass<PepKivoExternalPresetList, PepKivoBase, WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static constexpr unsigned kMethodCount = 6;
  static void SetUp();
  CExternalPresetList* Link() const { return CoreObject<CExternalPresetList>(); }

  int PresetList(ROCParams* args, ROCParam** result);
  int PresetListIndex(ROCParams* args, ROCParam** result);
  int AsReference(ROCParams* args, ROCParam** result);
  int OwnerUUID(ROCParams* args, ROCParam** result);
  int OwnerContextID(ROCParams* args, ROCParam** result);
  int FreezeGroup(ROCParams* args, ROCParam** result);
};

// A key for a host parameter (its UUID, the context id of the host module
// that holds it unless that is the root, its current value); the caller
// owns it.
CUnresolvedParameter* KeyOfHostParameter(RIOObject* hostParameter, RODModule* root);
