/*
 * Passes a change of the chosen part to PartChoice::Apply, with a test that picks the links
 * concerned, before the base class handles it.
 */
#include "plugin/model/parameters/CParameterEffectPart.h"

#include <new>

#include "plugin/model/presets/CExternalPresetList.h"
#include "plugin/model/performance/PartChoice.h"
#include "plugin/model/parameters/ValueKinds.h"

namespace {
// Targets 100 to 102 match with any list index, target 0 only with index 4.
bool EffectList(const CExternalPresetList& link) {
  const int32_t target = link.TargetContextID();
  return (target >= 100 && target <= 102) || (target == 0 && link.PresetListIndex() == 4);
}
}  // namespace

CParameterEffectPart::CParameterEffectPart() { ValueKinds::SetInteger(Value, 0); }

void CParameterEffectPart::OnChanged() {
  PartChoice::Apply(this, &EffectList);
  CParameter::OnChanged();
}

CPersistent* CParameterEffectPart::Create() { return new (std::nothrow) CParameterEffectPart(); }
