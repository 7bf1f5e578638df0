/*
 * Finds its parameter by ParameterIndex in the owner module and looks it up again on each request,
 * so a new index or module takes effect at once. Three command codes change the index: set, step
 * and take over; the rest go to ExecuteShared. Reading and writing the body are separate methods
 * so that a derived item can put its own word in front.
 */
#include "plugin/menu/items/CMenuParameterItem.h"

#include <new>

#include "plugin/core/streams/WordStream.h"
#include "plugin/menu/commands/CMenuCommand.h"
#include "plugin/menu/commands/MenuCodes.h"
#include "plugin/menu/pages/CMenuPage.h"
#include "plugin/model/displays/CDisplayBase.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/CModule.h"

CPersistent* CMenuParameterItem::Create() { return new (std::nothrow) CMenuParameterItem(); }

uint32_t CMenuParameterItem::PackWord(int32_t parameterIndex, int32_t displayMode) {
  // Index 3 with mode 10 gives 0x0003000A. An index of -1 gives 0xFFFF000A, and the signed shift
  // in UnpackWord turns it back into -1; a mode comes back as 0 to 65535.
  return static_cast<uint32_t>(parameterIndex) << 16 | (static_cast<uint32_t>(displayMode) & 0xFFFF);
}

void CMenuParameterItem::UnpackWord(uint32_t word, int32_t* parameterIndex, int32_t* displayMode) {
  *parameterIndex = static_cast<int32_t>(word) >> 16;
  *displayMode = static_cast<int32_t>(word & 0xFFFF);
}

int CMenuParameterItem::ReadParameterBody(WordStream& stream) {
  CMenuItem::Read(stream);
  uint32_t word = 0;
  stream.ReadWord(&word);
  UnpackWord(word, &ParameterIndex, &DisplayMode);
  return 1;
}

void CMenuParameterItem::WriteParameterBody(WordStream& stream) {
  CMenuItem::Write(stream);
  const uint32_t word = PackWord(ParameterIndex, DisplayMode);
  stream.WriteWord(&word);
}

int CMenuParameterItem::Read(WordStream& stream) { return ReadParameterBody(stream); }

void CMenuParameterItem::Write(WordStream& stream) { WriteParameterBody(stream); }

CParameter* CMenuParameterItem::IndexedParameter() const {
  if (OwnerModule == nullptr) return nullptr;
  CUnresolvedParameter* parameter = OwnerModule->ParameterAt(ParameterIndex);
  return parameter != nullptr ? parameter->Resolved() : nullptr;
}

CParameter* CMenuParameterItem::GetParameter() { return IndexedParameter(); }

// Source 1 copies module and index from the page's focused item, source 2 from that of the return
// page. Source 3 takes the focused item's module but derives the index from its parameter's
// display. If no parameter item is found, nothing but the name edit changes.
void CMenuParameterItem::TakeOver(CMenuCommand* command) {
  EndNameEdit();
  const int32_t source = command->IntArgument(0);
  CMenuPage* page = Page();
  CMenuItem* from = nullptr;
  if (source == 1 || source == 3) {
    from = page != nullptr ? page->GetFocusedItem() : nullptr;
  } else if (source == 2) {
    CMenuPage* back = page != nullptr ? page->FindPageByKey(page->ReturnKey1) : nullptr;
    from = back != nullptr ? back->GetFocusedItem() : nullptr;
  }
  auto* item = from != nullptr && from->IsParameterItem() ? dynamic_cast<ParameterItemBase*>(from) : nullptr;
  if (item == nullptr) return;
  // The module may be another module's: it is dropped here when it is
  // cleared (ForgetModule).
  OwnerModule = item->GetModule();
  if (source != 3) {
    // An item that has no index hands over its module alone, and ParameterIndex keeps its value.
    if (auto* indexed = dynamic_cast<CMenuParameterItem*>(item)) ParameterIndex = indexed->ParameterIndex;
    return;
  }
  CParameter* parameter = item->GetParameter();
  CDisplayBase* display = parameter != nullptr ? parameter->DisplayObject : nullptr;
  if (display == nullptr) return;
  // OwnerModule is already the new module here, so the default counts that module's parameters.
  const int32_t max = NumberArgument(command, 2, OwnerModule != nullptr ? OwnerModule->ParameterCount() : 0);
  // Without argument 1 the ranged value is the index. With it, the index changes only on a match:
  // for arguments 5 and 12, a ranged value of 5 gives index 12 and a value of 4 changes nothing.
  if (!HasNumberArgument(command, 1))
    ParameterIndex = display->RangedValue;
  else if (NumberArgument(command, 1, 0) == display->RangedValue)
    ParameterIndex = max;
}

int CMenuParameterItem::OwnCodes(CMenuCommand* command, CMenuEvent*, bool* handled) {
  *handled = true;
  const int32_t min = NumberArgument(command, 1, 0);
  const int32_t max = NumberArgument(command, 2, OwnerModule != nullptr ? OwnerModule->ParameterCount() : 0);
  switch (command->Code()) {
    case MenuCode::kSetIndex:
      ParameterIndex = CMenuPage::LimitIndex(command->IntArgument(0), min, max);
      return 1;
    case MenuCode::kStepIndex:
      // Added in 64 bits, so that a large step reaches LimitIndex without overflow.
      ParameterIndex = CMenuPage::LimitIndex(static_cast<int64_t>(ParameterIndex) + command->IntArgument(0), min, max);
      return 1;
    case MenuCode::kTakeOver:
      TakeOver(command);
      return 1;
    default:
      *handled = false;
      return 0;
  }
}

int CMenuParameterItem::Execute(CMenuCommand* command, CMenuEvent* event) {
  if (command == nullptr) return 0;
  bool handled = false;
  const int answer = OwnCodes(command, event, &handled);
  if (handled) return answer;
  return ExecuteShared(command, event);
}
