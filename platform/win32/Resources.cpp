#include "platform/win32/Resources.h"

#include "platform/win32/Loader.h"

const win32::DialogTemplate* win32::FindDialogResource(HINSTANCE module, WORD id) {
  HMODULE where = module ? module : ProgramModule();
  auto* table = reinterpret_cast<const ResourceEntry*>(GetProcAddress(where, kResourceTableSymbol));
  for (; table && table->id != 0; ++table)
    if (table->id == id) return table->dialog;
  return nullptr;
}
