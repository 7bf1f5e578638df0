/*
 * Keeps the module instance that the loader hands over and builds the settings page from it, so
 * DllMain has to run before EnumPropPages.
 */
#include "propsheet/KivoProp.h"

#include "propsheet/SettingsPage.h"

namespace {
HINSTANCE moduleInstance = nullptr;
}  // namespace

HINSTANCE KivoPropInstance() { return moduleInstance; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID) {
  // Stored for any reason, thread notices included; they carry the same instance, so the value
  // does not change.
  moduleInstance = instance;
  return 1;
}

BOOL WINAPI EnumPropPages(LPVOID, LPFNADDPROPSHEETPAGE addPage, LPARAM parameter) {
  PROPSHEETPAGEA description = {};
  description.dwSize = sizeof description;
  description.hInstance = moduleInstance;
  description.pszTemplate = MAKEINTRESOURCEA(kSettingsPageResource);
  description.pfnDlgProc = SettingsPageProcedure;
  HPROPSHEETPAGE page = CreatePropertySheetPageA(&description);
  // A page the device manager does not take is ours to destroy.
  if (page && !(addPage && addPage(page, parameter))) DestroyPropertySheetPage(page);
  return TRUE;
}
