/*
 * Loads a fresh settings object and leaves *scdt untouched on failure.
 */
#include "plugin/model/performance/WakeUpSettings.h"

#include "plugin/core/settings/Settings.h"

bool LoadSettingsValue(uint32_t* scdt) {
  CSettings settings;
  if (!settings.Load()) return false;
  *scdt = settings.scdt;
  return true;
}
