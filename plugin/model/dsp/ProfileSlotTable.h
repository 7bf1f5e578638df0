#pragma once
// A slot table described by the host profile, for hosts that stand in for
// the instrument's DSPs: section "DspSlots", keys "Slot1" to "Slot9" up to
// the first missing one, each "TYPE,DSPS". Entry 0 is of type 0; DSP ids
// count from 0 over the entries; bases, maps and records stay 0.
#include "plugin/model/dsp/DspSlotTable.h"

// False (the table untouched) without the section's first key, with a value
// that is not two numbers, or with more DSPs than memory maps.
bool FillSlotTableFromProfile(DspSlotTable& table);
