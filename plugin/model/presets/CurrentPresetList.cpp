/*
 * Keeps one unowned pointer for the whole process; Forget leaves it alone when another list is
 * held.
 */
#include "plugin/model/presets/CurrentPresetList.h"

namespace {
CPresetList* g_current = nullptr;
}  // namespace

namespace CurrentPresetList {
CPresetList* Get() { return g_current; }
void Set(CPresetList* list) { g_current = list; }
void Forget(const CPresetList* list) {
  if (g_current == list) g_current = nullptr;
}
}  // namespace CurrentPresetList
