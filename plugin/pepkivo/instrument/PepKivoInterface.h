// The script class through which a script finds the attached instruments.
// Each wrapper holds its own instrument list, built when the wrapper is made.
#pragma once

#include "plugin/core/instrument/InstrumentList.h"
#include "plugin/core/script/ScriptClass.h"

class PepKivoInterface
    : public ScriptClass<PepKivoInterface, PepDLLDispatch, WrapperKind::Persistent, InitVarsKind::Empty> {
 public:
  static void SetUp();

  int KivoCount(ROCParams* args, ROCParam** result);
  int KivoByIndex(ROCParams* args, ROCParam** result);
  int AdjustModule(ROCParams* args, ROCParam** result);

  CInstrumentList& Instruments() { return m_instruments; }

 private:
  CInstrumentList m_instruments;
};
