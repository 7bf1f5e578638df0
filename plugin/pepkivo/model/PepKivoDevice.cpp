#include "plugin/pepkivo/model/PepKivoDevice.h"

void PepKivoDevice::SetUp() {
  static const ScriptMethod<PepKivoDevice> methods[] = {
      {"Save", &PepKivoDevice::Save},
  };
  SetUpScriptClass<PepKivoDevice>("PepKivoDevice", "PepKivoModule", methods);
}

// Written without its type id: what reads it back knows it is a device.
int PepKivoDevice::Save(ROCParams* args, ROCParam** result) {
  return SaveWith(args, result, "PepKivoDevice::Save", false);
}
