/*
 * Visits five fixed contexts and, in the first preset list of each, switches just the links that
 * the caller's predicate picks; other links keep their state.
 */
#include "plugin/model/performance/PartChoice.h"

#include "plugin/model/presets/CExternalPresetList.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/presets/CPresetList.h"
#include "plugin/model/performance/PartSetup.h"

namespace PartChoice {

void Apply(CParameter* parameter, bool (*chosen)(const CExternalPresetList& link)) {
  CPerformance* performance = parameter->OwnerPerformance();
  if (performance == nullptr) return;
  const uint32_t multi = PartSetup::MultiMode(performance, 0);
  const int32_t contextIDs[5] = {50, 1, 2, 3, 4};
  for (uint32_t i = 0; i < 5; ++i) {
    CPresetList* list = PartSetup::FirstPresetListAt(performance, contextIDs[i]);
    if (list == nullptr) continue;
    // In multi mode, value 3 switches on the links at context 3 and off at the other four; a value
    // above 4 switches all five off.
    const bool active = multi == 0 || parameter->Value.GetValueWord() == i;
    for (int32_t j = 0; j < list->ExternalListCount(); ++j) {
      CExternalPresetList* link = list->ExternalListAt(j);
      if (link != nullptr && chosen(*link)) link->SetActive(active);
    }
  }
}

}  // namespace PartChoice
