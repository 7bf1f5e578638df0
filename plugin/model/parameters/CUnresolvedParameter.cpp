/*
 * Holds a key and a value for a parameter and carries them through Read and Write in the same
 * order. Values are plain copies: setting one stores it and calls OnChanged, and nothing is sent.
 */
#include "plugin/model/parameters/CUnresolvedParameter.h"

#include <new>

#include "plugin/model/performance/CModule.h"
#include "plugin/model/parameters/ValueKinds.h"

CUnresolvedParameter::CUnresolvedParameter() = default;
CUnresolvedParameter::~CUnresolvedParameter() = default;

CPersistent* CUnresolvedParameter::Create() { return new (std::nothrow) CUnresolvedParameter(); }

int CUnresolvedParameter::Read(WordStream& stream) {
  CPersistent::Read(stream);
  Key.Read(stream);
  Value.Read(stream);
  // A reserved value follows; it is read and dropped.
  Variant reserved;
  reserved.Read(stream);
  return 1;
}

void CUnresolvedParameter::Write(WordStream& stream) {
  CPersistent::Write(stream);
  Key.Write(stream);
  Value.Write(stream);
  // Read takes a third value after Key and Value, so a default one is written to keep the layout.
  Variant reserved;
  reserved.Write(stream);
}

void CUnresolvedParameter::SetOwner(CPersistent* owner) {
  // The cast is valid only for modules; null or any other owner leaves Owner null.
  Owner = owner != nullptr && owner->IsModule() ? static_cast<CModule*>(owner) : nullptr;
}

void CUnresolvedParameter::SetValue(const Variant& value) {
  Value.Assign(value);
  OnChanged();
}

int CUnresolvedParameter::SetValueAndSend(const Variant& value) {
  SetValue(value);
  return 0;
}

bool CUnresolvedParameter::IsEqual(const Variant& value) { return Value.Equals(value); }

Variant& CUnresolvedParameter::GetValue(Variant& out) {
  out.Assign(Value);
  return out;
}

void CUnresolvedParameter::SetFromUser(const Variant& value) {
  // Unlike SetValue, this ignores a value of another kind or an equal one, and then OnChanged is
  // not called.
  if (ValueKinds::SameKind(Value, value) && !Value.Equals(value)) {
    Value.Assign(value);
    OnChanged();
  }
}
