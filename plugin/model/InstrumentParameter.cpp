/*
 * Sends a parameter's current value to an instrument under a copy of its key. The owner's context
 * id replaces the one in the copy, so the parameter's own key stays as it was.
 */
#include "plugin/model/InstrumentParameter.h"

#include "plugin/core/Instrument.h"
#include "plugin/core/Variant.h"
#include "plugin/model/CModule.h"
#include "plugin/model/CUnresolvedParameter.h"

bool SendParameterToInstrument(CInstrument& instrument, CUnresolvedParameter& parameter, KivoUSBAckBuffer* reply) {
    UuidRef key = parameter.Key;
    if (parameter.Owner) key.contextId = static_cast<uint32_t>(parameter.Owner->ContextID());
    Variant value;
    parameter.GetValue(value);
    return instrument.SendParameterValue(key, value, reply);
}
