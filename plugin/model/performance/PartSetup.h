#pragma once
// What the parameter subtypes ask of a performance: its parameters of one
// subtype, the first preset list of its modules, the part-mode parameters of
// the MIDI module, and the part setup that follows every change of multi
// mode and slots.

#include <cstdint>

class CExternalPresetList;
class CModule;
class CParameter;
class CPerformance;
class CPresetList;

namespace PartSetup {

// The n-th (from 0) of the performance's own parameters of that object type.
CParameter* ParameterOfType(CPerformance* performance, uint32_t type, int32_t n = 0);
// The module's first preset list, or null.
CPresetList* FirstPresetList(CModule* module);
// The first preset list of the performance's module at a ContextID.
CPresetList* FirstPresetListAt(CPerformance* performance, int32_t contextID);
// The value word of the performance's first multi-mode parameter, or the
// given answer when it has none.
uint32_t MultiMode(CPerformance* performance, uint32_t withoutParameter);

// The part-mode parameter of part 1 to 4 in the MIDI module (ContextID 124).
CParameter* PartModeParameter(CPerformance* performance, int32_t part);
// The first external list aimed at a tool (ContextID 90 to 99, tried in
// order) with list index 0.
CExternalPresetList* FirstToolExternalList(CPresetList* list);

// The part (1 to 4) whose preset list is being stored, recalled or
// compared, or 0 outside such an operation.
int32_t PartOfGuardedList();

// Recomputes which external lists are active, the part count and the
// current preset list.
void Update(CPerformance* performance);
// Runs the OnChanged of the performance's first master-part and effect-part
// parameters.
void RefreshPartChoices(CPerformance* performance);

}  // namespace PartSetup
