/*
 * Brings the preset lists, their links and the part parameters into line with the modules a
 * performance currently holds. Update does the main work: it reads the mode, picks the current
 * preset list, switches links, resets device displays of absent parts, sends the part count and
 * finally reruns the two part choices. The other functions are lookups that it and other callers
 * share, and those returning pointers give null when something on the way is absent.
 */
#include "plugin/model/performance/PartSetup.h"

#include "plugin/core/objects/ObjectTypeIds.h"
#include "plugin/model/displays/CDisplayDirMapping.h"
#include "plugin/model/presets/CExternalPresetList.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/presets/CPresetList.h"
#include "plugin/model/presets/CurrentPresetList.h"
#include "plugin/model/parameters/SendSuspendGuard.h"
#include "plugin/model/performance/UuidKeys.h"
#include "plugin/model/parameters/ValueKinds.h"

namespace PartSetup {

namespace {

constexpr int32_t kMultiContextID = 50;
constexpr int32_t kMidiContextID = 124;

const uint32_t kPartModeUuids[4][4] = {
    {0xC733D927, 0x11D701F8, 0xA000E396, 0x74E74224},
    {0xC733D92F, 0x11D701F8, 0xA000E396, 0x74E74224},
    {0xC733D937, 0x11D701F8, 0xA000E396, 0x74E74224},
    {0xC733D93F, 0x11D701F8, 0xA000E396, 0x74E74224},
};

void ActivateAll(CPresetList* list, bool (*active)(const CExternalPresetList&)) {
  if (list == nullptr) return;
  // Writes the state of every link, so those the predicate rejects are switched off, not left
  // alone.
  for (int32_t i = 0; i < list->ExternalListCount(); ++i)
    if (CExternalPresetList* link = list->ExternalListAt(i)) link->SetActive(active(*link));
}

bool ToolOrArpeggiatorList(const CExternalPresetList& link) {
  const int32_t target = link.TargetContextID();
  // Context 95 passes with any list index, while context 124 passes with index 7 only.
  return (target >= 90 && target <= 99) || (target == kMidiContextID && link.PresetListIndex() == 7);
}

bool Always(const CExternalPresetList&) { return true; }

}  // namespace

CParameter* ParameterOfType(CPerformance* performance, uint32_t type, int32_t n) {
  if (performance == nullptr) return nullptr;
  // The casts check nothing at run time, so type must be one whose objects really are CParameter.
  // A null result stays null.
  return static_cast<CParameter*>(static_cast<CUnresolvedParameter*>(performance->ParameterByType(type, n)));
}

CPresetList* FirstPresetList(CModule* module) {
  return module != nullptr ? AsPresetList(module->PresetListAt(0)) : nullptr;
}

CPresetList* FirstPresetListAt(CPerformance* performance, int32_t contextID) {
  return performance != nullptr ? FirstPresetList(performance->ModuleByContextID(contextID)) : nullptr;
}

uint32_t MultiMode(CPerformance* performance, uint32_t withoutParameter) {
  CParameter* multi = ParameterOfType(performance, kObjectTypeParameterMultiMode);
  // The fallback matters to the caller: Update passes 1 and so takes the multi branch without the
  // parameter, while PartChoice::Apply passes 0 and activates all chosen links.
  return multi != nullptr ? multi->Value.GetValueWord() : withoutParameter;
}

CParameter* PartModeParameter(CPerformance* performance, int32_t part) {
  if (performance == nullptr || part < 1 || part > 4) return nullptr;
  CModule* midi = performance->ModuleByContextID(kMidiContextID);
  if (midi == nullptr) return nullptr;
  // Table rows count from 0 and parts from 1, so part 3 uses row 2; the range check above keeps
  // the index within the table.
  CUnresolvedParameter* found = midi->FindParameter(MakeKey(kPartModeUuids[part - 1], 0));
  return found != nullptr ? found->Resolved() : nullptr;
}

CExternalPresetList* FirstToolExternalList(CPresetList* list) {
  if (list == nullptr) return nullptr;
  for (int32_t contextID = 90; contextID <= 99; ++contextID)
    if (CExternalPresetList* link = list->ExternalListByContextID(contextID, 0)) return link;
  return nullptr;
}

int32_t PartOfGuardedList() {
  CPresetList* list = SendSuspendGuard::Owner();
  if (list == nullptr || list->Owner() == nullptr) return 0;
  const int32_t contextID = list->Owner()->ContextID();
  // 0 means no part: a list owned by the module at context 50 gives 0, as does having no guarded
  // list.
  return contextID >= 1 && contextID <= 4 ? contextID : 0;
}

void RefreshPartChoices(CPerformance* performance) {
  if (CParameter* master = ParameterOfType(performance, kObjectTypeParameterMasterPart)) master->OnChanged();
  if (CParameter* effect = ParameterOfType(performance, kObjectTypeParameterEffectPart)) effect->OnChanged();
}

void Update(CPerformance* performance) {
  if (performance == nullptr) return;
  const uint32_t multi = MultiMode(performance, 1);
  int32_t partCount = 0;
  // Cleared first so that no earlier list stays current when neither branch below finds one.
  CurrentPresetList::Set(nullptr);
  if (multi == 1) {
    CurrentPresetList::Set(FirstPresetListAt(performance, kMultiContextID));
    for (int32_t part = 1; part <= 4; ++part) {
      CModule* module = performance->ModuleByContextID(part);
      if (module == nullptr) continue;
      // Counted before the list is looked up, so a module without a preset list still counts as a
      // part.
      ++partCount;
      ActivateAll(FirstPresetList(module), &ToolOrArpeggiatorList);
    }
    for (int32_t i = 0; i < 4; ++i) {
      CParameter* device = ParameterOfType(performance, kObjectTypeParameterDevice, i);
      if (device == nullptr || device->DisplayObject == nullptr ||
          device->DisplayObject->GetObjectType() != CDisplayDirMapping::kObjectType)
        continue;
      // Device parameter i goes with part i + 1: when context 3 has no module, device 2 has its
      // display set back to 0.
      if (partCount == 0 || performance->ModuleByContextID(i + 1) == nullptr) {
        device->DisplayObject->RangedValue = 0;
        device->DisplayObject->UpdateParameterValueFromRanged(-1);
      }
    }
  } else if (CPresetList* list = FirstPresetListAt(performance, 1)) {
    CurrentPresetList::Set(list);
    // Switches on every link, including those an earlier pass in multi mode had switched off.
    ActivateAll(list, &Always);
  }
  if (CParameter* count = ParameterOfType(performance, kObjectTypeParameterPartCount)) {
    Variant value;
    // Outside the multi branch partCount is still 0, and that 0 is sent.
    ValueKinds::SetInteger(value, partCount);
    count->SetValueAndSend(value);
  }
  // Comes last so that both handlers run with the current list, link states and part count already
  // set.
  RefreshPartChoices(performance);
}

}  // namespace PartSetup
