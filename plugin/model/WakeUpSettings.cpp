/*
 * Fetches one stored setting; a failed load leaves the caller's value untouched.
 */
#include "plugin/model/WakeUpSettings.h"

#include "plugin/core/Settings.h"

bool LoadSettingsValue(uint32_t* scdt) {
  CSettings settings;
  if (!settings.Load()) return false;
  *scdt = settings.scdt;
  return true;
}
