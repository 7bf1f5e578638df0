/*
 * Sends a parameter's key and value to the instrument, putting the owner's ContextID into a copy
 * of the key so that the parameter's own key stays unchanged.
 */
#include "plugin/model/parameters/InstrumentParameter.h"

#include "plugin/core/instrument/Instrument.h"
#include "plugin/core/values/Variant.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/parameters/CUnresolvedParameter.h"

bool SendParameterToInstrument(CInstrument& instrument, CUnresolvedParameter& parameter, KivoUSBAckBuffer* reply) {
    UuidRef key = parameter.Key;
    if (parameter.Owner) key.contextId = static_cast<uint32_t>(parameter.Owner->ContextID());
    Variant value;
    parameter.GetValue(value);
    return instrument.SendParameterValue(key, value, reply);
}
