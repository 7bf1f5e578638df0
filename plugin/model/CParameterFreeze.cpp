/*
 * A parameter that passes each change of its value on to the owning performance as a freeze
 * setting for one group. The group number is stored as one word straight after the base
 * parameter's data.
 */
#include "plugin/model/CParameterFreeze.h"

#include <new>

#include "plugin/core/WordStream.h"
#include "plugin/model/CPerformance.h"
#include "plugin/model/ValueKinds.h"

CParameterFreeze::CParameterFreeze() { ValueKinds::SetInteger(Value, 0); }

int CParameterFreeze::Read(WordStream& stream) {
  const int result = CParameter::Read(stream);
  uint32_t word = 0;
  stream.ReadWord(&word);
  FreezeGroup = static_cast<int32_t>(word);
  // This is the base class's result alone; how the group word's read went does not show in it.
  return result;
}

void CParameterFreeze::Write(WordStream& stream) {
  CParameter::Write(stream);
  const uint32_t word = static_cast<uint32_t>(FreezeGroup);
  stream.WriteWord(&word);
}

void CParameterFreeze::OnChanged() {
  CParameter::OnChanged();
  if (CPerformance* performance = OwnerPerformance())
    performance->Freeze(FreezeGroup, static_cast<int32_t>(Value.GetValueWord()));
}

CPersistent* CParameterFreeze::Create() { return new (std::nothrow) CParameterFreeze(); }
