#pragma once
#include "plugin/model/presets/CBasicPreset.h"
#include "plugin/pepkivo/model/PepKivoBase.h"

// The values of a preset or an external preset: by index, as text and as
// device values (a preset of another device's preset file).
class PepKivoBasicPreset
    : public ScriptClass<PepKivoBasicPreset, PepKivoBase, WrapperKind::Temporary, InitVarsKind::Host> {
 public:
  static void SetUp();
  CBasicPreset* Preset() const { return CoreObject<CBasicPreset>(); }

  int ValueCount(ROCParams* args, ROCParam** result);
  int ValueByIndex(ROCParams* args, ROCParam** result);
  int StringValueByIndex(ROCParams* args, ROCParam** result);
  int GetDeviceValueByIndex(ROCParams* args, ROCParam** result);
  int SetDeviceValueByIndex(ROCParams* args, ROCParam** result);
};

// A preset's values for one external list; every method is its base's.
class PepKivoExternalPreset
    : public ScriptClass<PepKivoExternalPreset, PepKivoBasicPreset, WrapperKind::Temporary, InitVarsKind::Host> {
 public:
  static void SetUp();
};
