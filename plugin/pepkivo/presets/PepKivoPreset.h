#pragma once
#include "plugin/model/presets/CPreset.h"
#include "plugin/pepkivo/presets/PepKivoBasicPreset.h"

// A preset of a bank: name, category, recall into a preset list, emptying,
// and its external presets.
class PepKivoPreset
    : public ScriptClass<PepKivoPreset, PepKivoBasicPreset, WrapperKind::Temporary, InitVarsKind::Host> {
 public:
  static void SetUp();
  CPreset* FullPreset() const { return CoreObject<CPreset>(); }

  int Name(ROCParams* args, ROCParam** result);
  int Category(ROCParams* args, ROCParam** result);
  int Restore(ROCParams* args, ROCParam** result);
  int Delete(ROCParams* args, ROCParam** result);
  int ExternalPresetCount(ROCParams* args, ROCParam** result);
  int ExternalPresetByIndex(ROCParams* args, ROCParam** result);
};
