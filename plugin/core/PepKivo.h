// The script class of one instrument. It wraps a CInstrument, which it does
// not own; its methods come with the instrument.
#pragma once

#include "plugin/core/Instrument.h"
#include "plugin/core/ScriptClass.h"

class PepKivo : public ScriptClass<PepKivo, PepDLLDispatch, WrapperKind::Persistent, InitVarsKind::Empty> {
 public:
  static void SetUp();

  // The instrument, or null when it has none or it was deleted.
  CInstrument* Instrument() const { return CoreObject<CInstrument>(); }
};
