/*
 * Passes a change of the chosen part to PartChoice::Apply, with a test that picks the master
 * links, before the base class handles it.
 */
#include "plugin/model/parameters/CParameterMasterPart.h"

#include <new>

#include "plugin/model/presets/CExternalPresetList.h"
#include "plugin/model/performance/PartChoice.h"
#include "plugin/model/parameters/ValueKinds.h"

namespace {
// Both target and list index must match: target 120 with index 7 passes, with index 0 it does not.
bool MasterList(const CExternalPresetList& link) {
  const int32_t target = link.TargetContextID();
  const uint32_t index = link.PresetListIndex();
  return (target == 120 && index == 7) || (target == 110 && index == 0) || (target == 111 && index == 0);
}
}  // namespace

CParameterMasterPart::CParameterMasterPart() { ValueKinds::SetInteger(Value, 0); }

void CParameterMasterPart::OnChanged() {
  PartChoice::Apply(this, &MasterList);
  CParameter::OnChanged();
}

CPersistent* CParameterMasterPart::Create() { return new (std::nothrow) CParameterMasterPart(); }
