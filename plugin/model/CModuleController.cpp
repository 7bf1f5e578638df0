/*
 * Calls a handler given as a member pointer on this controller, answering 0 for a null one.
 */
#include "plugin/model/CModuleController.h"

#include <new>

int CModuleController::InvokeCallback(CParameter* parameter, ControllerHandler handler) {
  if (handler == nullptr) return 0;
  return (this->*handler)(parameter);
}

CModuleController* CModuleController::Create() { return new (std::nothrow) CModuleController(); }
