#pragma once
#include "plugin/menu/items/CMenuTextItem.h"
#include "plugin/pepkivo/menu/PepKivoMenuItem.h"

// A text item: its text, whole or as its first character.
class PepKivoMenuTextItem
    : public ScriptClass<PepKivoMenuTextItem, PepKivoMenuItem, WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static void SetUp();

  CMenuTextItem* TextItem() const { return CoreObject<CMenuTextItem>(); }

  int Text(ROCParams* args, ROCParam** result);
  int AppendText(ROCParams* args, ROCParam** result);
  int Character(ROCParams* args, ROCParam** result);
};
