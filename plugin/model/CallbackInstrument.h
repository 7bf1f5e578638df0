#pragma once

class CModule;
class CParameter;
class RIOObject;

// The instrument whose script last registered for parameter callbacks
// (PepKivo's KivoCallBack): one global host value, made empty at load and
// released once at unload. The parameter callbacks of every performance go
// to it.
namespace CallbackInstrument {

void Reset();
void Release();
void Set(RIOObject* instrument);
RIOObject* Get();
// For an instrument that goes away, so that the value never holds it.
void Forget(RIOObject* instrument);

// Calls "CBSetParameter" with the parameter and its module on the callback
// instrument's script object; nothing without one or without that method.
void CallSetParameter(CParameter* parameter, CModule* module);

}  // namespace CallbackInstrument
