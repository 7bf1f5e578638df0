#pragma once
#include "platform/kivodrv/KivoUSBAckBuffer.h"

class CInstrument;
class CUnresolvedParameter;

// Sends a parameter of the model to the instrument (command 152): its key,
// carrying the ContextID of the module that owns it (a parameter without a
// module keeps the ContextID of its own key), and its current value; false
// without a connection.
bool SendParameterToInstrument(CInstrument& instrument, CUnresolvedParameter& parameter, KivoUSBAckBuffer* reply);
