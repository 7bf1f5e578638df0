#pragma once
// The preset list of the part in focus, which the front panel's compare and
// category MIDI file commands act on. Null at load; the part setup sets it,
// and a list that is cleared or destroyed takes itself out of it.

class CPresetList;

namespace CurrentPresetList {
CPresetList* Get();
void Set(CPresetList* list);
// Sets null when the list is the current one.
void Forget(const CPresetList* list);
}  // namespace CurrentPresetList
