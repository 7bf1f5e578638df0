/*
 * Passes a change to the bound controller's handler first, then to the watching display through
 * CParameter.
 */
#include "plugin/model/parameters/CCallbackParameter.h"

#include <new>

void CCallbackParameter::OnChanged() {
  if (Controller != nullptr) Controller->InvokeCallback(this, Handler);
  CParameter::OnChanged();
}

CPersistent* CCallbackParameter::Create() { return new (std::nothrow) CCallbackParameter(); }
