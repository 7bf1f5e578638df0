#pragma once

class CModule;
class CParameter;

// The parameter callback road: calls "CBSetParameter" with the parameter and
// its module on the script object of the callback instrument (the instrument
// whose script last called KivoCallBack); nothing without one or without that
// method.
void CallSetParameterOnCallbackInstrument(CParameter* parameter, CModule* module);
