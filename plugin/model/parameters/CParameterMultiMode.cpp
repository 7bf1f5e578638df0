/*
 * Rebuilds the performance when the mode value changes. A value other than 0 lets the slot at
 * ContextID 1 be empty and loads the multi module; 0 removes that module and the part modules,
 * empties their slots and applies a first preset. Both ways then meet: the part setup is
 * recomputed from the resulting slots, the page is shown, and the base class handles the change
 * last.
 */
#include "plugin/model/parameters/CParameterMultiMode.h"

#include <new>

#include "plugin/core/objects/ObjectTypeIds.h"
#include "plugin/model/displays/CDisplayValue.h"
#include "plugin/model/parameters/CParameterDevice.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/presets/CPreset.h"
#include "plugin/model/presets/CPresetFile.h"
#include "plugin/model/presets/CPresetList.h"
#include "plugin/model/performance/PartSetup.h"
#include "plugin/model/displays/PerformanceDisplay.h"
#include "plugin/model/parameters/ValueKinds.h"

namespace {

constexpr int32_t kMultiContextID = 50;
constexpr int32_t kSinglePresetList = 5;
constexpr const char* kMultiModulePath = "TOOLS/Multi/Multi.KML";

// Gives the device parameter at position n, or null past the last one, which is what ends the
// loops in OnChanged.
CParameterDevice* DeviceAt(CPerformance* performance, int32_t n) {
  return static_cast<CParameterDevice*>(PartSetup::ParameterOfType(performance, kObjectTypeParameterDevice, n));
}

// The type check must come before the cast, since RangeMin is reached through CDisplayValue and
// other displays give null.
CDisplayValue* ValueDisplay(CParameter* parameter) {
  CDisplayBase* display = parameter->DisplayObject;
  if (display == nullptr) return nullptr;
  const uint32_t type = display->GetObjectType();
  // Every display with a range of its own derives from the numeric display.
  return type == kDisplayValueType || type == kDisplayStringType || type == kPresetListMappingType ||
                 type == kDirMappingType
             ? static_cast<CDisplayValue*>(display)
             : nullptr;
}

void RemoveAndDelete(CPerformance* performance, int32_t contextID) {
  // The module is taken out of the performance before it is deleted, so the performance is not
  // left holding it. An unoccupied ContextID is skipped.
  if (CModule* module = performance->ModuleByContextID(contextID)) {
    performance->RemoveModule(module);
    module->Delete();
  }
}

void Empty(CDisplayBase* display) {
  if (display == nullptr) return;
  // Position 0 is the empty choice; the second call carries it over to the parameter.
  display->RangedValue = 0;
  display->UpdateParameterValueFromRanged(-1);
}

}  // namespace

CParameterMultiMode::CParameterMultiMode() { ValueKinds::SetInteger(Value, 0); }

void CParameterMultiMode::ShowPage(bool reset) {
  CPerformance* performance = OwnerPerformance();
  PerformanceDisplay* display = performance != nullptr ? performance->MenuDisplay() : nullptr;
  if (display == nullptr) return;
  if (reset) display->ResetCurrentPage();
  display->GoToPage(Value.GetValueWord() > 0 ? 10 : 0, 0, 0);
}

void CParameterMultiMode::OnChanged() {
  CPerformance* performance = OwnerPerformance();
  if (performance == nullptr) {
    CParameter::OnChanged();
    return;
  }
  if (Value.GetValueWord() != 0) {
    for (int32_t i = 0; CParameterDevice* device = DeviceAt(performance, i); ++i) {
      if (device->DeviceContextID != 1) continue;
      // Position 0 becomes selectable in multi mode; the other branch raises the minimum to 1
      // again.
      if (CDisplayValue* display = ValueDisplay(device)) display->RangeMin = 0;
      break;
    }
    performance->ReplaceModule(kMultiModulePath, kMultiContextID);
  } else {
    int handled = 0;
    // Stops once three slots with ContextIDs 2 to 4 are emptied, or when the devices run out.
    for (int32_t i = 0; handled < 3; ++i) {
      CParameterDevice* device = DeviceAt(performance, i);
      if (device == nullptr) break;
      if (device->DeviceContextID == 1) {
        if (CDisplayValue* display = ValueDisplay(device)) {
          display->RangeMin = 1;
          // With the minimum back at 1, a slot standing at 0 is out of range and moves to 1; a
          // slot at 3 stays there.
          if (display->RangedValue == 0) {
            display->RangedValue = 1;
            display->UpdateParameterValueFromRanged(-1);
          }
        }
      } else if (device->DeviceContextID >= 2 && device->DeviceContextID <= 4) {
        ++handled;
        RemoveAndDelete(performance, device->DeviceContextID);
        Empty(device->DisplayObject);
      }
    }
    RemoveAndDelete(performance, kMultiContextID);
    // The list file is open only inside this block, and the close call pairs with a successful
    // open.
    if (CPresetFile* file = static_cast<CPresetFile*>(performance->OpenListPresetFile(kSinglePresetList))) {
      file->SelectBank(0);
      CPreset* preset = file->SelectPreset(0, 0);
      if (preset != nullptr && file->Owner() != nullptr) file->Owner()->ApplyPreset(preset);
      performance->CloseListPresetFile(kSinglePresetList);
    }
  }
  // Any device parameter would do, as the setup covers the whole performance; the first is taken.
  if (CParameterDevice* device = DeviceAt(performance, 0)) device->UpdatePartSetup();
  ShowPage(false);
  CParameter::OnChanged();
}

CPersistent* CParameterMultiMode::Create() { return new (std::nothrow) CParameterMultiMode(); }
