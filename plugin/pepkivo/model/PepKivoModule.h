#pragma once
#include "plugin/model/performance/CModule.h"
#include "plugin/pepkivo/model/PepKivoBase.h"

class ModulePages;

// A module of a performance: its name, key and type, its parameters and
// preset lists, its menu pages and its files.
class PepKivoModule : public ScriptClass<PepKivoModule, PepKivoBase, WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static constexpr unsigned kMethodCount = 36;
  static void SetUp();

  CModule* Module() const { return dynamic_cast<CModule*>(GetObject()); }

#define PEPKIVOMODULE_METHOD(name) int name(ROCParams* args, ROCParam** result);
  PEPKIVOMODULE_METHOD(Name)
  PEPKIVOMODULE_METHOD(AddPresetList)
  PEPKIVOMODULE_METHOD(DeletePresetList)
  PEPKIVOMODULE_METHOD(PresetListCount)
  PEPKIVOMODULE_METHOD(PresetListByIndex)
  PEPKIVOMODULE_METHOD(PresetListIndex)
  PEPKIVOMODULE_METHOD(AddPCParameters)
  PEPKIVOMODULE_METHOD(ParameterCount)
  PEPKIVOMODULE_METHOD(ParameterArray)
  PEPKIVOMODULE_METHOD(ParameterByIndex)
  PEPKIVOMODULE_METHOD(ParameterIndex)
  PEPKIVOMODULE_METHOD(ParameterIndexByUUID)
  PEPKIVOMODULE_METHOD(ParameterByUUID)
  PEPKIVOMODULE_METHOD(AddParameter)
  PEPKIVOMODULE_METHOD(AddSpecialParameter)
  PEPKIVOMODULE_METHOD(DeleteParameter)
  PEPKIVOMODULE_METHOD(ConvertToCBParameter)
  PEPKIVOMODULE_METHOD(UUID)
  PEPKIVOMODULE_METHOD(Type)
  PEPKIVOMODULE_METHOD(Persistent)
  PEPKIVOMODULE_METHOD(ContextID)
  PEPKIVOMODULE_METHOD(PageCount)
  PEPKIVOMODULE_METHOD(PageByIndex)
  PEPKIVOMODULE_METHOD(PageByID)
  PEPKIVOMODULE_METHOD(PageIndex)
  PEPKIVOMODULE_METHOD(LoadPage)
  PEPKIVOMODULE_METHOD(LoadPages)
  PEPKIVOMODULE_METHOD(SavePages)
  PEPKIVOMODULE_METHOD(AddPage)
  PEPKIVOMODULE_METHOD(RemovePage)
  PEPKIVOMODULE_METHOD(ExportFile)
  PEPKIVOMODULE_METHOD(WriteReferences)
  PEPKIVOMODULE_METHOD(ReadReferences)
  PEPKIVOMODULE_METHOD(Performance)
  PEPKIVOMODULE_METHOD(SendMIDIData)
#undef PEPKIVOMODULE_METHOD

 private:
  // A parameter argument of class PepKivoParameter at position 1: 0 with
  // *parameter set (null for an object argument without object), or the
  // exception's answer.
  int ParameterArgument(ROCParams* args, ROCParam** result, const char* label, CParameter** parameter);
};
