/*
 * Lets a parameter choose a preset from bank 0 of a preset list. SetParameter finds the list
 * through a module, and stepping, showing and applying all depend on that pointer, so a parameter
 * must be set first. The parameter's value word is the preset index.
 */
#include "plugin/model/displays/CDisplayPresetListMapping.h"

#include <new>

#include "plugin/core/streams/WordStream.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/presets/PresetListLink.h"
#include "plugin/model/parameters/ValueKinds.h"

using namespace ValueKinds;

CPersistent* CDisplayPresetListMapping::Create() { return new (std::nothrow) CDisplayPresetListMapping(); }

int CDisplayPresetListMapping::Read(WordStream& stream) {
  // Calls CDisplayBase directly, so the stored form holds nothing that CDisplayValue would add;
  // Write must skip it too.
  CDisplayBase::Read(stream);
  ModuleKey.Read(stream);
  // One word carries two indexes: 0x00020005 means list 5 and list parameter 2.
  stream.ReadWord(&IndexWord);
  DestinationParameterUUID.Read(stream);
  return 1;
}

void CDisplayPresetListMapping::Write(WordStream& stream) {
  CDisplayBase::Write(stream);
  ModuleKey.Write(stream);
  stream.WriteWord(&IndexWord);
  DestinationParameterUUID.Write(stream);
}

void CDisplayPresetListMapping::SetParameter(CParameter* parameter) {
  if (parameter != nullptr) {
    CModule* module = nullptr;
    if (IsZeroKey(ModuleKey)) {
      module = parameter->Owner;
    } else if (CPerformance* performance = parameter->OwnerPerformance()) {
      module = performance->ModuleByUUID(ModuleKey);
    }
    // Without the module the list cannot be told; never keep a stale one.
    PresetList = module != nullptr ? module->PresetListAt(static_cast<int32_t>(PresetListIndex())) : nullptr;
  }
  // The base returns early for an unchanged parameter, but the list has been looked up again by
  // then.
  CDisplayBase::SetParameter(parameter);
}

bool CDisplayPresetListMapping::UpdateRangedValueFromParameter(int32_t) {
  if (parameter_ == nullptr) return false;
  const int32_t old = RangedValue;
  RangedValue = static_cast<int32_t>(ValueWord(parameter_->Value));
  return RangedValue != old;
}

bool CDisplayPresetListMapping::UpdateParameterValueFromRanged(int32_t) {
  CParameter* parameter = parameter_;
  if (PresetList == nullptr || PresetListLink::FirstFile(PresetList) == nullptr || parameter == nullptr)
    return false;
  if (IsIntegerScalar(parameter->Value)) {
    // Written without comparing, so choosing the same preset again still notifies, sends and
    // applies it.
    SetValueWord(parameter->Value, static_cast<uint32_t>(RangedValue));
    parameter->OnChanged();
  }
  parameter->Send();
  // The answer is that of applying the preset; the value has already been sent by then, even if
  // this gives false.
  return PresetListLink::ApplyChosenPreset(PresetList, RangedValue, PresetListParameterIndex(), parameter,
                                           DestinationParameterUUID);
}

bool CDisplayPresetListMapping::Step(int32_t ticks, float speed, int32_t) {
  ClearOnReversal(ticks);
  const int32_t n = PresetList != nullptr ? PresetListLink::Bank0PresetCount(PresetList) : -1;
  // -1 marks a missing list; a list with 0 presets goes on to the clamp.
  if (n < 0) {
    RangedValue = -1;
    return false;
  }
  Accumulate(ticks, speed, n, true);
  return TakePosition(ClampChoicePosition(Target(), n, GetRangeMin(), GetRangeMax()));
}

int CDisplayPresetListMapping::FormatDisplayValue(char* buffer, int size) {
  if (PresetList == nullptr) return 0;
  return PresetListLink::NameOfBank0Preset(PresetList, RangedValue, buffer, size);
}
