/*
 * Passes a parameter and its module to a script as object arguments, giving up quietly as soon as
 * the instrument or its script object turns out to be null.
 */
#include "plugin/model/parameters/CallbackInstrument.h"

#include "platform/base/objects/PepDispatch.h"
#include "platform/base/objects/ROCParam.h"
#include "platform/base/objects/ScriptObject.h"
#include "plugin/core/instrument/Instrument.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/parameters/CParameter.h"

void CallSetParameterOnCallbackInstrument(CParameter* parameter, CModule* module) {
  CInstrument* instrument = CInstrument::CallbackInstrument();
  if (instrument == nullptr) return;
  PepDispatch* script = Dispatcher(instrument);
  if (script == nullptr) return;
  ROCParams args;
  // List order is argument order, so the parameter goes in before the module.
  args.AddTail(newROCParam(static_cast<RIOObject*>(parameter)));
  args.AddTail(newROCParam(static_cast<RIOObject*>(module)));
  PepCallVirtualMethodVoidIfExists(script, "CBSetParameter", &args);
}
