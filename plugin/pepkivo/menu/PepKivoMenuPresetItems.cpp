/*
 * Lets scripts read and change which preset list of which module a menu item chooses banks in.
 * Each row fetches the core item behind the wrapper and hands its value or key to a shared helper,
 * which deals with the optional argument and the answer. A wrapper without a core item takes the
 * same path, with -1 or a null key in place of the item's data. The preset item registers no rows
 * of its own and names the bank item's class as its base.
 */
#include "plugin/pepkivo/menu/PepKivoMenuPresetItems.h"

#include "plugin/pepkivo/menu/MenuKeyRows.h"
#include "plugin/pepkivo/model/ModelScriptRows.h"

void PepKivoMenuPresetBankItem::SetUp() {
  static const ScriptMethod<PepKivoMenuPresetBankItem> methods[] = {
      {"PresetListIndex", &PepKivoMenuPresetBankItem::PresetListIndex},
      {"UUID", &PepKivoMenuPresetBankItem::UUID},
      {"ContextID", &PepKivoMenuPresetBankItem::ContextID},
  };
  SetUpScriptClass<PepKivoMenuPresetBankItem>("PepKivoMenuPresetBankItem", "PepKivoMenuItem", methods);
}

int PepKivoMenuPresetBankItem::PresetListIndex(ROCParams* args, ROCParam** result) {
  CMenuPresetBankItem* item = BankItem();
  // The selection word's upper half; the bank index below stays.
  return ModelRows::IntField(args, result, "PepKivoMenuPresetBankItem::PresetListIndex", "NewIndex",
                             item != nullptr ? item->PresetListIndex() : -1, [item](int32_t index) {
                               // IntField runs this whenever an index was given, whether or not
                               // there is an item, hence the test.
                               if (item != nullptr) item->SetPresetListIndex(index);
                             });
}

int PepKivoMenuPresetBankItem::UUID(ROCParams* args, ROCParam** result) {
  CMenuPresetBankItem* item = BankItem();
  return MenuKeyRows::Uuid(args, result, "PepKivoMenuPresetBankItem::UUID", "NewUuid",
                           item != nullptr ? &item->ModuleKey : nullptr);
}

int PepKivoMenuPresetBankItem::ContextID(ROCParams* args, ROCParam** result) {
  CMenuPresetBankItem* item = BankItem();
  return MenuKeyRows::ContextID(args, result, "PepKivoMenuPresetBankItem::ContextID", "NewContextID",
                                item != nullptr ? &item->ModuleKey : nullptr);
}

void PepKivoMenuPresetItem::SetUp() {
  SetUpScriptClass<PepKivoMenuPresetItem>("PepKivoMenuPresetItem", "PepKivoMenuPresetBankItem");
}
