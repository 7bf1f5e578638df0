#pragma once
#include "plugin/model/performance/CDevice.h"
#include "plugin/pepkivo/model/PepKivoModule.h"

// A module that occupies a hardware DSP slot; it saves its body alone.
class PepKivoDevice : public ScriptClass<PepKivoDevice, PepKivoModule, WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static void SetUp();
  int Save(ROCParams* args, ROCParam** result);
};
