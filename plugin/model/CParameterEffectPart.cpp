/*
 * A parameter starting at 0 that, on each change, applies its part choice with EffectList as the
 * filter before the base class's change handling.
 */
#include "plugin/model/CParameterEffectPart.h"

#include <new>

#include "plugin/model/CExternalPresetList.h"
#include "plugin/model/PartChoice.h"
#include "plugin/model/ValueKinds.h"

namespace {
bool EffectList(const CExternalPresetList& link) {
  // Targets 100 to 102 pass whatever their list index; target 0 passes only with index 4.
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
