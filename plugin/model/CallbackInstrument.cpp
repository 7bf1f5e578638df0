#include "plugin/model/CallbackInstrument.h"

#include "platform/base/PepDispatch.h"
#include "platform/base/ROCParam.h"
#include "platform/base/ScriptObject.h"
#include "plugin/model/CModule.h"
#include "plugin/model/CParameter.h"

namespace {
ROCParam* g_value = nullptr;
}

namespace CallbackInstrument {

void Reset() {
  if (g_value == nullptr) g_value = newROCParam();
  else g_value->SetNone();
}

void Release() {
  deleteROCParam(g_value);
  g_value = nullptr;
}

void Set(RIOObject* instrument) {
  if (g_value == nullptr) g_value = newROCParam();
  g_value->SetRIOPtr(instrument);
}

RIOObject* Get() { return g_value != nullptr ? g_value->Object() : nullptr; }

void Forget(RIOObject* instrument) {
  if (instrument != nullptr && Get() == instrument) g_value->SetNone();
}

void CallSetParameter(CParameter* parameter, CModule* module) {
  RIOObject* instrument = Get();
  if (instrument == nullptr) return;
  PepDispatch* script = Dispatcher(instrument);
  if (script == nullptr) return;
  ROCParams args;
  args.AddTail(newROCParam(static_cast<RIOObject*>(parameter)));
  args.AddTail(newROCParam(static_cast<RIOObject*>(module)));
  PepCallVirtualMethodVoidIfExists(script, "CBSetParameter", &args);
}

}  // namespace CallbackInstrument
