#include "plugin/model/CallbackInstrument.h"

// The callback instrument is kept by the instrument, which is not part of
// this build yet: until it is, there is no callback instrument.
void CallSetParameterOnCallbackInstrument(CParameter*, CModule*) {}
