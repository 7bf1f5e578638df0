/*
 * Reads, writes and finds module parameters as plain integers. The writers differ in how much they
 * set off: two wrap the integer in a Variant and go through the parameter's own methods, the third
 * touches only the stored value. Both finders end in Resolved(), so callers get the CParameter
 * behind an entry, or null.
 */
#include "plugin/midi/ParameterValues.h"

#include "plugin/model/performance/CModule.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/UuidKeys.h"
#include "plugin/model/parameters/ValueKinds.h"

namespace ParameterValues {

uint32_t Word(const CParameter* parameter) { return ValueKinds::ValueWord(parameter->Value); }

// The same 32 bits read as signed: 0xFFFFFFFF gives -1.
int32_t Int(const CParameter* parameter) { return static_cast<int32_t>(Word(parameter)); }

void SetAndSend(CParameter* parameter, int32_t value) {
  Variant v;
  ValueKinds::SetInteger(v, value);
  parameter->SetValueAndSend(v);
}

void Post(CParameter* parameter, int32_t value) {
  Variant v;
  ValueKinds::SetInteger(v, value);
  parameter->PostValue(v);
}

void StoreDirectly(CParameter* parameter, int32_t value) {
  // Bypasses the parameter's methods, so no change handling runs.
  ValueKinds::SetInteger(parameter->Value, value);
}

CParameter* Own(const CModule* module, const uint32_t* uuid) {
  if (module == nullptr) return nullptr;
  CUnresolvedParameter* parameter = module->ParameterByUUID(uuid);
  return parameter != nullptr ? parameter->Resolved() : nullptr;
}

CParameter* Find(CModule* module, const uint32_t* uuid) {
  if (module == nullptr) return nullptr;
  CUnresolvedParameter* parameter = module->FindParameter(MakeKey(uuid, 0));
  return parameter != nullptr ? parameter->Resolved() : nullptr;
}

}  // namespace ParameterValues
