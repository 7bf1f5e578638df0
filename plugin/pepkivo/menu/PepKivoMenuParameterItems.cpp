/*
 * Gives scripts access to what three kinds of parameter item point at. The plain one holds an
 * index, from which the item finds its parameter. The performance one builds on it, so it has
 * those methods too, and adds a root key whose halves are a context id and a page id. The external
 * one has no index of its own and holds a UUID and context id instead, which the shared key rows
 * read and change in place.
 */
#include "plugin/pepkivo/menu/PepKivoMenuParameterItems.h"

#include "plugin/model/parameters/CParameter.h"
#include "plugin/pepkivo/menu/MenuKeyRows.h"
#include "plugin/pepkivo/model/ModelScriptRows.h"

void PepKivoMenuParameterItem::SetUp() {
  static const ScriptMethod<PepKivoMenuParameterItem> methods[] = {
      {"Parameter", &PepKivoMenuParameterItem::Parameter},
      {"ParameterIndex", &PepKivoMenuParameterItem::ParameterIndex},
  };
  SetUpScriptClass<PepKivoMenuParameterItem>("PepKivoMenuParameterItem", "PepKivoMenuItem", methods);
}

int PepKivoMenuParameterItem::Parameter(ROCParams*, ROCParam** result) {
  CMenuParameterItem* item = ParameterItem();
  // The parameter is looked up at the time of the call, so it follows a changed index or module.
  // An index that fits no parameter answers null.
  return AnswerObject(result, item != nullptr ? item->GetParameter() : nullptr);
}

int PepKivoMenuParameterItem::ParameterIndex(ROCParams* args, ROCParam** result) {
  CMenuParameterItem* item = ParameterItem();
  return ModelRows::IntField(args, result, "PepKivoMenuParameterItem::ParameterIndex", "NewParameterIndex",
                             item != nullptr ? item->ParameterIndex : -1, [item](int32_t index) {
                               // The index is stored as given, without a range check, so a script
                               // may set it before the module has that parameter.
                               if (item != nullptr) item->ParameterIndex = index;
                             });
}

void PepKivoMenuPerformanceParameterItem::SetUp() {
  static const ScriptMethod<PepKivoMenuPerformanceParameterItem> methods[] = {
      {"RootContextID", &PepKivoMenuPerformanceParameterItem::RootContextID},
      {"RootPageID", &PepKivoMenuPerformanceParameterItem::RootPageID},
  };
  SetUpScriptClass<PepKivoMenuPerformanceParameterItem>("PepKivoMenuPerformanceParameterItem",
                                                        "PepKivoMenuParameterItem", methods);
}

int PepKivoMenuPerformanceParameterItem::RootContextID(ROCParams* args, ROCParam** result) {
  CMenuPerformanceParameterItem* item = PerformanceItem();
  // The root key's upper half; a new value's low 16 bits go there.
  return ModelRows::IntField(args, result, "PepKivoMenuPerformanceParameterItem::RootContextID", "contextID",
                             item != nullptr ? PageKeyContextID(item->RootKey) : -1, [item](int32_t contextID) {
                               // The key is put together anew from the given context id and the
                               // page id it already has, so the lower half stays: 0x00002345 given
                               // 3 becomes 0x00032345.
                               if (item != nullptr)
                                 item->RootKey = MakePageKey(contextID, PageKeyPageId(item->RootKey));
                             });
}

int PepKivoMenuPerformanceParameterItem::RootPageID(ROCParams* args, ROCParam** result) {
  CMenuPerformanceParameterItem* item = PerformanceItem();
  // Without an item the answer is -1, which a stored id cannot give, as each half of the key reads
  // back as 0 to 65535.
  return ModelRows::IntField(args, result, "PepKivoMenuPerformanceParameterItem::RootPageID", "pageID",
                             item != nullptr ? PageKeyPageId(item->RootKey) : -1, [item](int32_t pageId) {
                               // The counterpart of RootContextID: the context id is read out of
                               // the key and put back unchanged, so the two halves can be set in
                               // either order.
                               if (item != nullptr)
                                 item->RootKey = MakePageKey(PageKeyContextID(item->RootKey), pageId);
                             });
}

void PepKivoMenuExternalParameterItem::SetUp() {
  static const ScriptMethod<PepKivoMenuExternalParameterItem> methods[] = {
      {"UUID", &PepKivoMenuExternalParameterItem::UUID},
      {"ContextID", &PepKivoMenuExternalParameterItem::ContextID},
  };
  SetUpScriptClass<PepKivoMenuExternalParameterItem>("PepKivoMenuExternalParameterItem", "PepKivoMenuItem",
                                                     methods);
}

int PepKivoMenuExternalParameterItem::UUID(ROCParams* args, ROCParam** result) {
  CMenuExternalParameterItem* item = ExternalItem();
  // The row works on the item's ParameterKey directly. Without an item it gets a null key, not an
  // address formed from a null item.
  return MenuKeyRows::Uuid(args, result, "PepKivoMenuExternalParameterItem::UUID", "NewUuid",
                           item != nullptr ? &item->ParameterKey : nullptr);
}

int PepKivoMenuExternalParameterItem::ContextID(ROCParams* args, ROCParam** result) {
  CMenuExternalParameterItem* item = ExternalItem();
  // The same key as in UUID is passed, and the context id is changed apart from the UUID, so
  // setting one keeps the other.
  return MenuKeyRows::ContextID(args, result, "PepKivoMenuExternalParameterItem::ContextID", "NewContextID",
                                item != nullptr ? &item->ParameterKey : nullptr);
}
