#pragma once
#include "plugin/menu/items/CMenuPresetBankItem.h"
#include "plugin/menu/items/CMenuPresetItem.h"
#include "plugin/pepkivo/menu/PepKivoMenuItem.h"

// A preset bank item (and through its subclass a preset item): which preset
// list of which module it chooses banks in.
class PepKivoMenuPresetBankItem
    : public ScriptClass<PepKivoMenuPresetBankItem, PepKivoMenuItem, WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static void SetUp();

  CMenuPresetBankItem* BankItem() const { return CoreObject<CMenuPresetBankItem>(); }

  int PresetListIndex(ROCParams* args, ROCParam** result);
  int UUID(ROCParams* args, ROCParam** result);
  int ContextID(ROCParams* args, ROCParam** result);
};

// A preset item: the bank item's rows, none of its own.
class PepKivoMenuPresetItem : public ScriptClass<PepKivoMenuPresetItem, PepKivoMenuPresetBankItem,
                                                 WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static void SetUp();
};
