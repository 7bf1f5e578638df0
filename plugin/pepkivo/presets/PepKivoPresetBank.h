#pragma once
#include "plugin/model/presets/CPresetBank.h"
#include "plugin/pepkivo/model/PepKivoBase.h"

// A bank of a preset file: its name, its slots and its write protection.
class PepKivoPresetBank
    : public ScriptClass<PepKivoPresetBank, PepKivoBase, WrapperKind::Temporary, InitVarsKind::Host> {
 public:
  static void SetUp();
  CPresetBank* Bank() const { return CoreObject<CPresetBank>(); }

  int Name(ROCParams* args, ROCParam** result);
  int PresetCount(ROCParams* args, ROCParam** result);
  int PresetByIndex(ROCParams* args, ROCParam** result);
  int PresetIndex(ROCParams* args, ROCParam** result);
  int WriteProtected(ROCParams* args, ROCParam** result);
};
