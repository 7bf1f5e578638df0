/*
 * Keeps the key of a parameter instead of a pointer and looks it up in the owner's performance on
 * each request, so the answer follows the performance as it stands. Without an owner module or a
 * performance the item has no parameter. The kTakeOver command is handled here and can replace the
 * key by that of the page's focused parameter item; other codes go to ExecuteShared.
 */
#include "plugin/menu/items/CMenuExternalParameterItem.h"

#include <new>

#include "plugin/core/streams/WordStream.h"
#include "plugin/menu/commands/CMenuCommand.h"
#include "plugin/menu/commands/MenuCodes.h"
#include "plugin/menu/pages/CMenuPage.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/CPerformance.h"

CPersistent* CMenuExternalParameterItem::Create() { return new (std::nothrow) CMenuExternalParameterItem(); }

int CMenuExternalParameterItem::Read(WordStream& stream) {
  CMenuItem::Read(stream);
  uint32_t mode = 0;
  stream.ReadWord(&mode);
  DisplayMode = static_cast<int32_t>(mode);
  ParameterKey.Read(stream);
  return 1;
}

void CMenuExternalParameterItem::Write(WordStream& stream) {
  CMenuItem::Write(stream);
  const uint32_t mode = static_cast<uint32_t>(DisplayMode);
  stream.WriteWord(&mode);
  ParameterKey.Write(stream);
}

CParameter* CMenuExternalParameterItem::GetParameter() {
  CPerformance* performance = OwnerModule != nullptr ? OwnerModule->OwnerPerformance() : nullptr;
  if (performance == nullptr) return nullptr;
  CUnresolvedParameter* parameter = performance->FindParameter(ParameterKey);
  return parameter != nullptr ? parameter->Resolved() : nullptr;
}

int CMenuExternalParameterItem::Execute(CMenuCommand* command, CMenuEvent* event) {
  if (command == nullptr) return 0;
  if (command->Code() != MenuCode::kTakeOver) return ExecuteShared(command, event);
  EndNameEdit();
  // Other arguments count as handled and leave the key alone, though the name edit has already
  // ended.
  if (command->IntArgument(0) != 1) return 1;
  CMenuPage* page = Page();
  CMenuItem* focused = page != nullptr ? page->GetFocusedItem() : nullptr;
  auto* item = focused != nullptr && focused->IsParameterItem() ? dynamic_cast<ParameterItemBase*>(focused) : nullptr;
  CParameter* parameter = item != nullptr ? item->GetParameter() : nullptr;
  if (parameter == nullptr) return 1;
  UuidRef key = parameter->Key;
  // The context id comes from the parameter's present owner, not from its stored key; without an
  // owner it is 0.
  key.contextId = parameter->Owner != nullptr ? static_cast<uint32_t>(parameter->Owner->ContextID()) : 0;
  ParameterKey = key;
  return 1;
}
