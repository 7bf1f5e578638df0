/*
 * Lets scripts read and set the context id and UUID of a module item's key, by handing the key's
 * address to the shared key rows, which change it in place.
 */
#include "plugin/pepkivo/menu/PepKivoMenuModuleItem.h"

#include "plugin/pepkivo/menu/MenuKeyRows.h"

#define LABEL(method) "PepKivoMenuModuleItem::" #method

void PepKivoMenuModuleItem::SetUp() {
  static const ScriptMethod<PepKivoMenuModuleItem> methods[] = {
      {"ContextID", &PepKivoMenuModuleItem::ContextID},
      {"UUID", &PepKivoMenuModuleItem::UUID},
  };
  SetUpScriptClass<PepKivoMenuModuleItem>("PepKivoMenuModuleItem", "PepKivoMenuItem", methods);
}

int PepKivoMenuModuleItem::ContextID(ROCParams* args, ROCParam** result) {
  CMenuModuleItem* item = ModuleItem();
  // Without an item the row gets a null key, not an address formed from a null item.
  return MenuKeyRows::ContextID(args, result, LABEL(ContextID), "NewContextID", item ? &item->ModuleKey : nullptr);
}

int PepKivoMenuModuleItem::UUID(ROCParams* args, ROCParam** result) {
  CMenuModuleItem* item = ModuleItem();
  return MenuKeyRows::Uuid(args, result, LABEL(UUID), "NewUuid", item ? &item->ModuleKey : nullptr);
}
