#pragma once
#include "plugin/menu/items/CMenuModuleItem.h"
#include "plugin/pepkivo/menu/PepKivoMenuItem.h"

// A module item: the key of the module it shows.
class PepKivoMenuModuleItem
    : public ScriptClass<PepKivoMenuModuleItem, PepKivoMenuItem, WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static void SetUp();

  CMenuModuleItem* ModuleItem() const { return CoreObject<CMenuModuleItem>(); }

  int ContextID(ROCParams* args, ROCParam** result);
  int UUID(ROCParams* args, ROCParam** result);
};
