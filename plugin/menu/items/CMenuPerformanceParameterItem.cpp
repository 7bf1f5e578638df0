/*
 * Shows and edits a parameter at one remove: the value of the parameter at ParameterIndex is the
 * key of the one meant. As a picker it holds a root page, moves that page's cursor on kStepIndex,
 * draws the page's focused item in its own field, and on kApplyValue stores the key of the focused
 * parameter or enters a subpage. The item raises the busy count of the page in rootPage_ once, and
 * ReleaseRootPage lowers it, so a page must not be put there without RaiseBusy.
 */
#include "plugin/menu/items/CMenuPerformanceParameterItem.h"

#include <cstdlib>
#include <new>

#include "plugin/core/streams/WordStream.h"
#include "plugin/core/values/UuidRef.h"
#include "plugin/core/values/Variant.h"
#include "plugin/menu/commands/CMenuCommand.h"
#include "plugin/menu/commands/CMenuControlHandler.h"
#include "plugin/menu/commands/CMenuEvent.h"
#include "plugin/menu/commands/MenuCodes.h"
#include "plugin/menu/display/CMenuDisplay.h"
#include "plugin/menu/pages/CMenuLine.h"
#include "plugin/menu/pages/CMenuPage.h"
#include "plugin/menu/pages/CMenuPageCollection.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/CPerformance.h"

namespace {

constexpr int32_t kSelectHandler = 20;
constexpr int32_t kOtherSelectHandlers[] = {354, 355, 356, 357};
constexpr int32_t kPickerRenderMode = 10;

// A module of the performance: 0 the performance itself, above 0 the module
// of that ContextID; null for anything else.
CModule* ModuleOf(CPerformance* performance, int32_t contextID) {
  if (performance == nullptr || contextID < 0) return nullptr;
  return contextID == 0 ? performance : performance->ModuleByContextID(contextID);
}

CMenuPage* PageOf(CModule* module, int32_t pageId) {
  CMenuPageCollection* pages = CMenuPageCollection::Of(module);
  return pages != nullptr ? pages->FindPage(pageId) : nullptr;
}

bool HasSelectable(const CMenuLine* line) { return line != nullptr && line->FirstSelectableItem() != nullptr; }

}  // namespace

CPersistent* CMenuPerformanceParameterItem::Create() { return new (std::nothrow) CMenuPerformanceParameterItem(); }

// Gives back the busy count, which would otherwise stay raised on the page after the item is gone.
CMenuPerformanceParameterItem::~CMenuPerformanceParameterItem() { ReleaseRootPage(); }

int CMenuPerformanceParameterItem::Read(WordStream& stream) {
  // RootKey stands before the shared body, so Read and Write must keep this order together.
  stream.ReadWord(&RootKey);
  return ReadParameterBody(stream);
}

void CMenuPerformanceParameterItem::Write(WordStream& stream) {
  stream.WriteWord(&RootKey);
  WriteParameterBody(stream);
}

CParameter* CMenuPerformanceParameterItem::GetParameter() {
  CParameter* indexed = IndexedParameter();
  // The value is read as a key on each call, so the item follows when another parameter is picked.
  return indexed != nullptr ? ParameterOfKey(indexed->Value, OwnerModule) : nullptr;
}

void CMenuPerformanceParameterItem::ForgetModule(CModule* module) {
  // The module's pages go with it: the root page is only forgotten.
  if (rootPage_ != nullptr && rootPage_->OwnerModule == module) rootPage_ = nullptr;
  CMenuParameterItem::ForgetModule(module);
}

void CMenuPerformanceParameterItem::ForgetPage(CMenuPage* page) {
  // Drops the pointer without calling the page; ReleaseRootPage would still lower its count and
  // perhaps release its lines.
  if (rootPage_ == page) rootPage_ = nullptr;
}

bool CMenuPerformanceParameterItem::IsPickable(CMenuItem* item) {
  // An item with kSubMenuClk is refused even if it has a parameter, so that Pick tries to enter
  // its subpage.
  if (item == nullptr || (item->Layout & kSubMenuClk) != 0 || !item->IsParameterItem()) return false;
  auto* parameterItem = dynamic_cast<ParameterItemBase*>(item);
  return parameterItem != nullptr && parameterItem->GetParameter() != nullptr;
}

void CMenuPerformanceParameterItem::ReleaseRootPage() {
  CMenuPage* page = rootPage_;
  // Cleared before the page is touched, so a call that comes back to this item during the release
  // finds no root page.
  rootPage_ = nullptr;
  if (page == nullptr) return;
  page->LowerBusy();
  // The lines of a page on screen (or of the page this item is on) stay:
  // releasing them would delete what is shown, this item among it.
  CMenuDisplay* display = GetDisplay();
  const bool shown = page == Page() || (display != nullptr && page == display->CurrentPage());
  // A count above 0 means that another holder still needs the lines.
  if (page->BusyDepth() == 0 && !shown) page->ReleaseLines();
}

void CMenuPerformanceParameterItem::SetRootPage(CMenuPage* page) {
  // Releasing and loading the same page again could drop the lines that the picker is standing on.
  if (page == rootPage_) return;
  ReleaseRootPage();
  if (page == nullptr) return;
  rootPage_ = page;
  page->RaiseBusy();
  page->LoadLines();
}

void CMenuPerformanceParameterItem::FindRootPage() {
  // Runs before each picker command and draw; a page already held must stay, or an entered subpage
  // would be replaced by the root again.
  if (rootPage_ != nullptr) return;
  CPerformance* performance = OwnerModule != nullptr ? OwnerModule->OwnerPerformance() : nullptr;
  CMenuPage* page = PageOf(ModuleOf(performance, PageKeyContextID(RootKey)), PageKeyPageId(RootKey));
  if (page == nullptr) return;
  SetRootPage(page);
  page->SetCursor(1, 0, true);
}

void CMenuPerformanceParameterItem::StepInRoot(int32_t step) {
  CMenuPage* page = rootPage_;
  CMenuLine* line = page->GetRowLine(page->CursorRow());
  if (line != nullptr) {
    // Negated in 64 bits and capped, because the lowest step, -2147483648, has no positive 32-bit
    // counterpart.
    const int32_t moved = step < 0 ? line->FocusPrevious(static_cast<int32_t>(-static_cast<int64_t>(step) > INT32_MAX
                                                                                  ? INT32_MAX
                                                                                  : -static_cast<int64_t>(step)),
                                                         false)
                                   : line->FocusNext(step, false);
    if (moved >= 0) return;
  }
  const int32_t count = page->LineCount();
  if (count == 0) return;
  int32_t index = page->GetRowLineIndex(1);
  if (step < 0) {
    index -= 1;
    if (index < 1) index = count - 1;
    if (!HasSelectable(page->LineAt(index))) {
      index -= 1;
      if (index < 1) index = count - 1;
    }
    page->SetRowLine(1, index, false);
    // Going back enters the line at its last selectable item and going forward at its first, so
    // the items follow one another in both directions.
    if (CMenuLine* now = page->GetRowLine(page->CursorRow())) now->FocusLastSelectable(false);
  } else {
    index += 1;
    if (index >= count || !HasSelectable(page->LineAt(index))) index = 1;
    page->SetRowLine(1, index, false);
    if (CMenuLine* now = page->GetRowLine(page->CursorRow())) now->FocusFirstSelectable(false);
  }
}

void CMenuPerformanceParameterItem::Pick(CMenuEvent* event) {
  (void)event;
  CMenuItem* focused = rootPage_->GetFocusedItem();
  if (focused == nullptr) return;
  if (!IsPickable(focused)) {
    EnterSubPage(focused);
    return;
  }
  // IsPickable has just proved both the cast and the parameter, so neither is tested again.
  CParameter* picked = dynamic_cast<ParameterItemBase*>(focused)->GetParameter();
  // OnChanged can lead to the deletion of this item; the watch tells, and after that no member may
  // be used.
  const MenuObjectWatch self(this);
  CParameter* indexed = IndexedParameter();
  if (indexed != nullptr && indexed->Value.IsObjectKey()) {
    UuidRef key;
    indexed->Value.GetObjectKey(key);
    // Only a key that already has a UUID is replaced; otherwise the value stays, and the picker
    // ends all the same.
    if ((key.uuid[0] | key.uuid[1] | key.uuid[2] | key.uuid[3]) != 0) {
      UuidRef now = picked->Key;
      now.contextId = picked->Owner != nullptr ? static_cast<uint32_t>(picked->Owner->ContextID()) : 0;
      indexed->Value.SetObjectKey(now);
      indexed->OnChanged();
      if (self.Gone()) return;
    }
  }
  DisplayMode -= kIndirectModes;
  ReleaseRootPage();
  // Sent last, so that handlers find the new mode in place and the root page released.
  CMenuEvent picked3(MenuEvent::kParameterPicked, 1);
  HandleEvent(&picked3);
}

// The item's own handlers come first, kSelectHandler before the other ids in their order; then the
// next item on the line may supply one, but with kSelectHandler alone.
CMenuControlHandler* CMenuPerformanceParameterItem::SelectHandler(CMenuItem* item) {
  if (CMenuControlHandler* handler = item->FindControlHandler(kSelectHandler)) return handler;
  for (int32_t id : kOtherSelectHandlers)
    if (CMenuControlHandler* handler = item->FindControlHandler(id)) return handler;
  CMenuLine* line = item->Line();
  CMenuItem* next = line != nullptr ? line->ItemAt(line->ItemIndex(item) + 1) : nullptr;
  return next != nullptr ? next->FindControlHandler(kSelectHandler) : nullptr;
}

// Reads the target page from the arguments of the command that the item's handler holds, without
// running that command. The page then becomes the new rootPage_, with a return key to the old one.
// Without a handler, a fitting command or a page, the picker stays where it is.
void CMenuPerformanceParameterItem::EnterSubPage(CMenuItem* focused) {
  CMenuControlHandler* handler = SelectHandler(focused);
  if (handler == nullptr) return;
  CModule* module = focused->GetModule();
  CPerformance* performance = module != nullptr ? module->OwnerPerformance() : nullptr;
  if (performance == nullptr && OwnerModule != nullptr) performance = OwnerModule->OwnerPerformance();
  int64_t pageId = 0;
  if (CMenuCommand* go = handler->FindCommand(MenuCode::kGoToPage)) {
    pageId = go->IntArgument(0);
    // Without a second argument the page is sought in the focused item's module.
    if (go->HasIntArgument(1)) module = ModuleOf(performance, go->IntArgument(1));
  } else if (CMenuCommand* jump = handler->FindCommand(MenuCode::kParameterPage)) {
    auto* item = focused->IsParameterItem() ? dynamic_cast<ParameterItemBase*>(focused) : nullptr;
    if (item == nullptr) return;
    CParameter* parameter = item->GetShownParameter();
    if (jump->HasIntArgument(3)) {
      CMenuLine* line = focused->Line();
      CMenuItem* other = line != nullptr ? line->ItemAt(jump->IntArgument(3)) : nullptr;
      auto* named = other != nullptr && other->IsParameterItem() ? dynamic_cast<ParameterItemBase*>(other) : nullptr;
      // Argument 3 names another item on the same line whose parameter supplies the value; if that
      // is no parameter item, the focused one's parameter stays.
      if (named != nullptr) parameter = named->GetShownParameter();
    }
    const int32_t flags = jump->IntArgument(0);
    const int64_t value = parameter != nullptr && parameter->Value.IsInteger() ? parameter->Value.GetInteger() : 0;
    // Bit 0 of the flags adds the parameter's value to the page id, bit 1 adds it to the context
    // id. With flags 1, a page argument of 100 and a value of 7, the page is 107. A value that is
    // not an integer counts as 0.
    pageId = static_cast<int64_t>(NumberArgument(jump, 1, -1)) + ((flags & 1) != 0 ? value : 0);
    if (HasNumberArgument(jump, 2)) {
      const int64_t contextID = static_cast<int64_t>(NumberArgument(jump, 2, -1)) + ((flags & 2) != 0 ? value : 0);
      if (contextID >= 0 && contextID <= INT32_MAX) module = ModuleOf(performance, static_cast<int32_t>(contextID));
    }
  } else {
    return;
  }
  // The sum was formed in 64 bits and is checked before the cast, which would otherwise turn it
  // into some other page's id.
  if (pageId < INT32_MIN || pageId > INT32_MAX) return;
  CMenuPage* page = PageOf(module, static_cast<int32_t>(pageId));
  if (page == nullptr) return;
  page->LoadLines();
  // Must come before rootPage_ changes: kGoBack follows this key to return to the page left here.
  page->ReturnKey1 = CMenuPage::MakePageKey(rootPage_);
  page->SetRowLine(1, 1, false);
  page->SetCursor(1, -1, true);
  CMenuLine* line = page->GetRowLine(page->CursorRow());
  if (line == nullptr || page == rootPage_) return;
  // The new page is held before the old one is released. SetRootPage is not used, since the lines
  // are loaded and the cursor is placed already.
  page->RaiseBusy();
  line->FocusFirstSelectable(false);
  ReleaseRootPage();
  rootPage_ = page;
}

int CMenuPerformanceParameterItem::PickerCodes(CMenuCommand* command, CMenuEvent* event, bool* handled) {
  *handled = true;
  switch (command->Code()) {
    case MenuCode::kGoBack: {
      if (rootPage_ == nullptr) break;
      CMenuPage* keyPage = nullptr;
      CPerformance* performance = OwnerModule != nullptr ? OwnerModule->OwnerPerformance() : nullptr;
      keyPage = PageOf(ModuleOf(performance, PageKeyContextID(RootKey)), PageKeyPageId(RootKey));
      CMenuPage* back = rootPage_->FindPageByKey(rootPage_->ReturnKey1);
      // The page of RootKey is the top: from there, or without a return page, kGoBack does nothing
      // but still counts as handled.
      if (rootPage_ == keyPage || back == nullptr) break;
      SetRootPage(back);
      break;
    }
    case MenuCode::kStepIndex:
      if (rootPage_ != nullptr) StepInRoot(command->IntArgument(0));
      break;
    case MenuCode::kApplyValue:
      if (rootPage_ != nullptr) Pick(event);
      break;
    case MenuCode::kTakeOver: {
      CPerformance* performance = OwnerModule != nullptr ? OwnerModule->OwnerPerformance() : nullptr;
      CModule* module = command->HasIntArgument(1) ? ModuleOf(performance, command->IntArgument(1)) : nullptr;
      // FindRootPage keeps a page that is held, so the old one has to go before the new key can
      // take effect. Without a valid module RootKey stays, and the next command or draw looks up
      // its page again.
      ReleaseRootPage();
      if (module == nullptr) break;
      RootKey = MakePageKey(command->IntArgument(1), command->IntArgument(0));
      FindRootPage();
      break;
    }
    default:
      *handled = false;
      return 0;
  }
  return 1;
}

int CMenuPerformanceParameterItem::Execute(CMenuCommand* command, CMenuEvent* event) {
  if (command == nullptr) return 0;
  if (!IsPicker()) {
    // Outside the picker there is no page to leave, so the code is swallowed here.
    if (command->Code() == MenuCode::kGoBack) return 1;
    return CMenuParameterItem::Execute(command, event);
  }
  // The picker codes do their work on rootPage_, so it is looked up before they run.
  FindRootPage();
  bool handled = false;
  const int answer = PickerCodes(command, event, &handled);
  if (handled) return answer;
  return CMenuParameterItem::Execute(command, event);
}

void CMenuPerformanceParameterItem::Render(char* buffer, int width) {
  if (DisplayMode != kPickerRenderMode || IsEditing()) {
    ParameterItemBase::Render(buffer, width);
    return;
  }
  FindRootPage();
  CMenuItem* focused = rootPage_ != nullptr ? rootPage_->GetFocusedItem() : nullptr;
  // The root page may be the one this item is on; drawing itself would recurse without end.
  if (focused == nullptr || focused == this) return;
  const bool relay = IsPickable(focused);
  const uint32_t layout = focused->Layout;
  if (relay) focused->Layout |= kRelayMark;
  focused->Render(buffer, width);
  // Puts back just the relay bit as it was, so that other changes Render made to the layout
  // survive.
  focused->Layout = relay ? (focused->Layout & ~kRelayMark) | (layout & kRelayMark) : focused->Layout;
}
