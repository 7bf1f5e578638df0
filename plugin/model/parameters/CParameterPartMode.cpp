/*
 * Translates between the short mode that a part's presets store and the wider number in the
 * part-mode parameter. GetValue derives its answer from that parameter, while SetFromUser writes
 * to it and points the part's tool link at the matching ContextID. The part comes from the list
 * guarded at that moment, so results depend on the guard.
 */
#include "plugin/model/parameters/CParameterPartMode.h"

#include <new>

#include "plugin/model/presets/CExternalPresetList.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/presets/CPresetList.h"
#include "plugin/model/performance/PartSetup.h"
#include "plugin/model/parameters/SendSuspendGuard.h"
#include "plugin/model/parameters/ValueKinds.h"

namespace {
constexpr int32_t kArpeggiator = 1;
constexpr int32_t kStepSequencer = 5;
}  // namespace

CParameterPartMode::CParameterPartMode() { ValueKinds::SetInteger(Value, 0); }

// Gives 0 unless a part's list is guarded, has a tool link and its mode is an integer. Modes 1 to
// 4 read as 1 and 5 to 8 as 5, so mode 6 gives 5.
Variant& CParameterPartMode::GetValue(Variant& out) {
  ValueKinds::SetInteger(out, 0);
  const int32_t part = PartSetup::PartOfGuardedList();
  if (part == 0 || PartSetup::FirstToolExternalList(SendSuspendGuard::Owner()) == nullptr) return out;
  CParameter* mode = PartSetup::PartModeParameter(OwnerPerformance(), part);
  if (mode == nullptr || !ValueKinds::IsIntegerScalar(mode->Value)) return out;
  const int32_t m = mode->Value.GetInteger();
  if (m >= 1 && m <= 4) ValueKinds::SetInteger(out, kArpeggiator);
  if (m >= 5 && m <= 8) ValueKinds::SetInteger(out, kStepSequencer);
  return out;
}

void CParameterPartMode::SetFromUser(const Variant& value) {
  const int32_t part = PartSetup::PartOfGuardedList();
  CParameter* mode = PartSetup::PartModeParameter(OwnerPerformance(), part);
  CExternalPresetList* tool = PartSetup::FirstToolExternalList(PartSetup::FirstPresetList(Owner));
  if (mode != nullptr && tool != nullptr) {
    const int32_t v = ValueKinds::IsIntegerScalar(value) ? value.GetInteger() : -1;
    Variant handOver;
    if (v == kArpeggiator) {
      // For part 2 the arpeggiator gives ContextID 92 and mode 2, the step sequencer ContextID 96
      // and mode 6. Other values hand over 0 and leave the link's target alone.
      tool->Target.contextId = static_cast<uint32_t>(90 + part);
      ValueKinds::SetInteger(handOver, part);
    } else if (v == kStepSequencer) {
      tool->Target.contextId = static_cast<uint32_t>(94 + part);
      ValueKinds::SetInteger(handOver, part + 4);
    } else {
      ValueKinds::SetInteger(handOver, 0);
    }
    mode->SetFromUser(handOver);
  }
  CParameter::SetFromUser(value);
}

bool CParameterPartMode::IsEqual(const Variant& value) {
  // Without a guarded part GetValue would answer 0 whatever is stored, so the base class compares
  // instead.
  if (PartSetup::PartOfGuardedList() == 0) return CParameter::IsEqual(value);
  Variant current;
  return GetValue(current).Equals(value);
}

CPersistent* CParameterPartMode::Create() { return new (std::nothrow) CParameterPartMode(); }
