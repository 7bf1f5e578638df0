/*
 * Finds a module's dialogs and icon groups by scanning the table that the module exports, up to
 * the row of id 0.
 */
#include "platform/win32/Resources.h"

#include "platform/win32/Loader.h"

const win32::ResourceEntry* win32::ResourceTable(HINSTANCE module) {
  HMODULE where = module ? module : ProgramModule();
  return reinterpret_cast<const ResourceEntry*>(GetProcAddress(where, kResourceTableSymbol));
}

const win32::DialogTemplate* win32::FindDialogResource(HINSTANCE module, WORD id) {
  // A row with this id but no dialog is passed over, so an icon group may share the id. A null
  // table ends the loop at once.
  for (const ResourceEntry* row = ResourceTable(module); row && row->id != 0; ++row)
    if (row->id == id && row->dialog) return row->dialog;
  return nullptr;
}

const win32::IconGroup* win32::FindIconGroupResource(HINSTANCE module, WORD id) {
  for (const ResourceEntry* row = ResourceTable(module); row && row->id != 0; ++row)
    if (row->id == id && row->icons) return row->icons;
  return nullptr;
}
