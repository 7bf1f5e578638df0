/*
 * Turns a change of value into a Freeze call on the owning performance, passing the stored group
 * and the value word; without a performance only the base class acts.
 */
#include "plugin/model/parameters/CParameterFreeze.h"

#include <new>

#include "plugin/model/performance/SignedWords.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/parameters/ValueKinds.h"

CParameterFreeze::CParameterFreeze() { ValueKinds::SetInteger(Value, 0); }

int CParameterFreeze::Read(WordStream& stream) {
  const int result = CParameter::Read(stream);
  // The group follows the base data in the stream, the same order Write uses.
  FreezeGroup = ReadSignedWord(stream);
  return result;
}

void CParameterFreeze::Write(WordStream& stream) {
  CParameter::Write(stream);
  WriteSignedWord(stream, FreezeGroup);
}

void CParameterFreeze::OnChanged() {
  CParameter::OnChanged();
  if (CPerformance* performance = OwnerPerformance())
    performance->Freeze(FreezeGroup, static_cast<int32_t>(Value.GetValueWord()));
}

CPersistent* CParameterFreeze::Create() { return new (std::nothrow) CParameterFreeze(); }
