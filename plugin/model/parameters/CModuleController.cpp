/*
 * Ties a controller to a module's callback parameters by walking a binding table up to the row
 * without a handler. Binding stores controller and handler in the parameter, whose OnChanged then
 * comes back through InvokeCallback. Unbinding clears the controller alone, which is enough to
 * silence the parameter.
 */
#include "plugin/model/parameters/CModuleController.h"

#include <new>

#include "plugin/model/parameters/BindingTable.h"
#include "plugin/model/parameters/CCallbackParameter.h"
#include "plugin/model/performance/CModule.h"

namespace {

// The object type is checked before the cast, since the UUID may belong to a plain parameter. A
// null module makes the row count as not found.
CCallbackParameter* CallbackParameterOf(CModule* module, const BindingRow& row) {
  CUnresolvedParameter* parameter = module != nullptr ? module->ParameterByUUID(row.uuid) : nullptr;
  if (parameter == nullptr || parameter->GetObjectType() != CCallbackParameter::kObjectType) return nullptr;
  return static_cast<CCallbackParameter*>(parameter);
}

}  // namespace

int CModuleController::InvokeCallback(CParameter* parameter, ControllerHandler handler) {
  if (handler == nullptr) return 0;
  return (this->*handler)(parameter);
}

CModuleController* CModuleController::Create() { return new (std::nothrow) CModuleController(); }

int CModuleController::BindCallbackParameters(CModule* module, const BindingRow* table, bool callNow) {
  int unbound = 0;
  for (const BindingRow* row = table; row != nullptr && row->handler != nullptr; ++row) {
    CCallbackParameter* parameter = CallbackParameterOf(module, *row);
    if (parameter == nullptr) {
      ++unbound;
      continue;
    }
    parameter->Controller = this;
    parameter->Handler = row->handler;
    // Both fields are set by now, so a handler that changes its own parameter is called again
    // through OnChanged.
    if (callNow) InvokeCallback(parameter, row->handler);
  }
  return unbound;
}

int CModuleController::UnbindCallbackParameters(CModule* module, const BindingRow* table) {
  int missing = 0;
  for (const BindingRow* row = table; row != nullptr && row->handler != nullptr; ++row) {
    CCallbackParameter* parameter = CallbackParameterOf(module, *row);
    if (parameter == nullptr) {
      ++missing;
      continue;
    }
    parameter->Controller = nullptr;
  }
  return missing;
}
