#pragma once
// The engine's few ways of reading, writing and finding module parameters.
#include <cstdint>

class CModule;
class CParameter;

namespace ParameterValues {

// The integer in the parameter's value word.
uint32_t Word(const CParameter* parameter);
int32_t Int(const CParameter* parameter);
// Stores an integer value and sends it (CParameter::SetValueAndSend).
void SetAndSend(CParameter* parameter, int32_t value);
// Stores an integer value, writes the DSP links and queues the change.
void Post(CParameter* parameter, int32_t value);
// Only the stored value word, nothing else.
void StoreDirectly(CParameter* parameter, int32_t value);
// The module's own parameter with the UUID (no ContextID involved), or null.
CParameter* Own(const CModule* module, const uint32_t* uuid);
// The parameter of key {UUID, 0} as the module finds it, or null.
CParameter* Find(CModule* module, const uint32_t* uuid);

}  // namespace ParameterValues
