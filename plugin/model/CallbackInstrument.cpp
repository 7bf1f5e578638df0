/*
 * Hands a parameter and its module to the script of the current callback instrument, and quietly
 * does nothing when there is no instrument or no script object for it.
 */
#include "plugin/model/CallbackInstrument.h"

#include "platform/base/PepDispatch.h"
#include "platform/base/ROCParam.h"
#include "platform/base/ScriptObject.h"
#include "plugin/core/Instrument.h"
#include "plugin/model/CModule.h"
#include "plugin/model/CParameter.h"

void CallSetParameterOnCallbackInstrument(CParameter* parameter, CModule* module) {
  CInstrument* instrument = CInstrument::CallbackInstrument();
  if (instrument == nullptr) return;
  PepDispatch* script = Dispatcher(instrument);
  if (script == nullptr) return;
  ROCParams args;
  // The script receives its arguments in this order, parameter before module.
  args.AddTail(newROCParam(static_cast<RIOObject*>(parameter)));
  args.AddTail(newROCParam(static_cast<RIOObject*>(module)));
  PepCallVirtualMethodVoidIfExists(script, "CBSetParameter", &args);
}
