#pragma once
// The choice of the master-part and effect-part parameters: which of the
// first preset lists of the multi module and the parts (ContextIDs 50, 1 to
// 4, by value 0 to 4) keep their links to the master lists active.

#include <cstdint>

class CExternalPresetList;
class CParameter;

namespace PartChoice {
// Activates the chosen links of each part's first preset list: all of them
// outside multi mode, only those of the part the parameter's value names in
// multi mode.
void Apply(CParameter* parameter, bool (*chosen)(const CExternalPresetList& link));
}  // namespace PartChoice
