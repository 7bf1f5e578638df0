#pragma once
#include "plugin/model/performance/CPerformance.h"
#include "plugin/pepkivo/model/PepKivoModule.h"

// A performance: its modules, its display, its instrument and the DSP
// mapping file that ties its parameters to the host project's DSP addresses.
class PepKivoPerformance
    : public ScriptClass<PepKivoPerformance, PepKivoModule, WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static constexpr unsigned kMethodCount = 12;
  // At most this many address records are written for one parameter.
  static constexpr int kMaxAddressRecords = 512;
  static void SetUp();

  CPerformance* Perf() const { return dynamic_cast<CPerformance*>(GetObject()); }

  int CreateModule(ROCParams* args, ROCParam** result);
  int LoadModule(ROCParams* args, ROCParam** result);
  int CreateDevice(ROCParams* args, ROCParam** result);
  int ModuleCount(ROCParams* args, ROCParam** result);
  int ModuleByIndex(ROCParams* args, ROCParam** result);
  int ModuleByUUID(ROCParams* args, ROCParam** result);
  int ModuleByContextID(ROCParams* args, ROCParam** result);
  int DeleteModule(ROCParams* args, ROCParam** result);
  int Display(ROCParams* args, ROCParam** result);
  int LoadDisplay(ROCParams* args, ROCParam** result);
  int CreateDSPMapping(ROCParams* args, ROCParam** result);
  int Kivo(ROCParams* args, ROCParam** result);
};
