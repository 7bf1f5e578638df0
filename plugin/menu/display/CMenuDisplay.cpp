/*
 * Shows a menu page as two text lines and carries out menu commands. Events go to the current page
 * first and then to the display's own handlers, under a hold that merges redraw requests into one.
 * A redraw lets the page fill the shared line buffers and passes them to the script wrapper's
 * CBRedrawDisplay. The current page is found from OwnerModule and PageId, so navigation sets these
 * before it enters a page. Rendering rebuilds the watch list, through which changed parameters
 * reach the items that show them.
 */
#include "plugin/menu/display/CMenuDisplay.h"

#include <cstring>
#include <new>

#include "platform/base/objects/PepDispatch.h"
#include "platform/base/objects/ROCParam.h"
#include "platform/base/objects/ScriptObject.h"
#include "plugin/core/streams/WordStream.h"
#include "plugin/menu/commands/CMenuCommand.h"
#include "plugin/menu/commands/CMenuEvent.h"
#include "plugin/menu/items/CMenuItem.h"
#include "plugin/menu/items/ParameterItemBase.h"
#include "plugin/menu/pages/CMenuLine.h"
#include "plugin/menu/pages/CMenuPage.h"
#include "plugin/menu/pages/CMenuPageCollection.h"
#include "plugin/menu/display/DisplayLines.h"
#include "plugin/menu/commands/MenuCodes.h"
#include "plugin/menu/display/PanelHooks.h"
#include "plugin/menu/display/ParameterWatcher.h"
#include "plugin/midi/CMidiEngine.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/presets/CPresetFile.h"
#include "plugin/model/presets/CPresetList.h"
#include "plugin/model/presets/CurrentPresetList.h"

namespace {
constexpr uint32_t kMultiModeType = 51;
constexpr uint32_t kTextMode = 1;
constexpr uint32_t kBarMode = 2;
}  // namespace

CMenuDisplay::~CMenuDisplay() {
  // Going down from the last entry makes ClearWatch shrink the count each time, and a parameter
  // watched twice loses its flag with its last entry.
  for (int32_t i = watchCount_ - 1; i >= 0; --i) ClearWatch(i);
}

CPersistent* CMenuDisplay::Create() { return new (std::nothrow) CMenuDisplay(); }

int CMenuDisplay::Read(WordStream& stream) {
  CMenuCommandTarget::Read(stream);
  uint32_t word = 0;
  // The word must still be read, or whatever follows in the stream would start one word early.
  stream.ReadWord(&word);
  // The stored page is not taken: the next redraw shows the start page.
  PageId = -1;
  return 1;
}

void CMenuDisplay::Write(WordStream& stream) {
  CMenuCommandTarget::Write(stream);
  // A page id of -1 is stored as 0xFFFFFFFF.
  const uint32_t word = static_cast<uint32_t>(PageId);
  stream.WriteWord(&word);
}

CPerformance* CMenuDisplay::Performance() const {
  return OwnerModule != nullptr ? OwnerModule->OwnerPerformance() : nullptr;
}

CMenuPage* CMenuDisplay::CurrentPage() const {
  CMenuPageCollection* pages = CMenuPageCollection::Of(OwnerModule);
  // No page pointer is kept: each call looks the id up again, so the answer follows every change
  // of OwnerModule or PageId.
  return pages != nullptr ? pages->FindPage(PageId) : nullptr;
}

bool CMenuDisplay::HandleEvent(CMenuEvent* event) {
  EventNesting nesting;
  // This return stands before BeginUpdate, so a refused event leaves the hold count balanced.
  if (!nesting.Allowed() || event == nullptr) return false;
  BeginUpdate();
  bool handled = false;
  if (CMenuPage* page = CurrentPage()) handled = page->HandleEvent(event);
  if (!handled) handled = OfferToHandlers(event);
  EndUpdate();
  return handled;
}

void CMenuDisplay::Attach(CModule* module, CMenuCommandTarget* parent) {
  SetPanelEnabled(1);
  OwnerModule = module;
  Parent = parent;
  // CharacterMode starts at 0, so the first attach reaches the panel; a later one in text mode
  // does not.
  SetCharacterMode(kTextMode);
}

void CMenuDisplay::Attach(CPerformance* performance, CPersistent*) {
  // The casts select the module overload; the performance serves as its own module, and the
  // display has no parent.
  Attach(static_cast<CModule*>(performance), static_cast<CMenuCommandTarget*>(nullptr));
}

void CMenuDisplay::NotifyPresetRestored(CPersistent* presetList) {
  CMenuPage* page = CurrentPage();
  if (page == nullptr) return;
  CMenuPage::BusyHold busy(page);
  page->NotifyPresetRestored(presetList);
}

void CMenuDisplay::BeginUpdate() { ++HoldCount; }

void CMenuDisplay::EndUpdate() {
  --HoldCount;
  // With two holds and a pending request, the first release leaves the count at 1 and draws
  // nothing; the second reaches 0 and draws once.
  if (HoldCount == 0 && RedrawPending) RequestRedraw();
}

void CMenuDisplay::RequestRedraw() {
  if (HoldCount == 0) {
    // Cleared before drawing, so that a request noted during the redraw is not wiped out
    // afterwards.
    RedrawPending = false;
    Redraw();
  } else {
    RedrawPending = true;
  }
}

// Draws at once, whatever the hold count, and leaves RedrawPending alone; callers that should
// respect a hold use RequestRedraw.
void CMenuDisplay::Redraw() {
  DisplayLines::Clear();
  char* line1 = DisplayLines::Line1();
  char* line2 = DisplayLines::Line2();
  CMenuPage* page = CurrentPage();
  if (page == nullptr) {
    ShowStartPage();
    // ShowStartPage returns nothing and may not have reached a page, so the lookup is repeated.
    page = CurrentPage();
  }
  if (page != nullptr) {
    // The render adds its watches from entry 0. Older entries stay in the array past the count,
    // where the loops here do not look.
    watchCount_ = 0;
    page->Render(line1, line2);
  } else {
    // Copied without its terminator, so the 22 characters are followed by the 18 blanks that Clear
    // left.
    std::memcpy(line1, kInvalidPage, std::strlen(kInvalidPage));
  }
  // Items may leave zeros in a line, which would cut the string short for the script. Only the one
  // at index 40 is put back as the terminator.
  for (char* line : {line1, line2}) {
    for (int i = 0; i < DisplayLines::kWidth; ++i)
      if (line[i] == '\0') line[i] = ' ';
    line[DisplayLines::kWidth] = '\0';
  }
  PepDispatch* wrapper = Dispatcher(this);
  if (wrapper == nullptr) return;
  ROCParams args;
  args.AddTail(newROCParam(line1));
  args.AddTail(newROCParam(line2));
  PepCallVirtualMethodVoidIfExists(wrapper, "CBRedrawDisplay", &args);
}

// If the performance has the type 51 parameter, its OnChanged is left to bring up a page, and
// nothing here sets PageId. Otherwise page 0 of the current module is tried.
void CMenuDisplay::ShowStartPage() {
  CPerformance* performance = Performance();
  if (performance != nullptr) {
    if (CUnresolvedParameter* multi = performance->ParameterByType(kMultiModeType, 0)) {
      multi->OnChanged();
      return;
    }
  }
  GoToPage(0, -1, 0);
}

void CMenuDisplay::ModuleCleared(CModule* module) {
  if (module == nullptr) return;
  // Items that took the module over from others, or browse its pages, drop it.
  ParameterItemBase::ForgetModuleEverywhere(module);
  // This display found its watching items through their modules. An item a
  // script attached to this module from elsewhere outlives it and will find
  // another display, which alone it unwatches when it goes: it leaves this
  // list now (a render watches it again where it is shown).
  for (int32_t i = watchCount_ - 1; i >= 0; --i)
    if (watches_[i].item != nullptr && watches_[i].item->OwnerModule == module) ClearWatch(i);
  if (OwnerModule != module) return;
  // This may already move the display to another module, hence the second comparison below.
  ShowStartPage();
  // The module's pages are going: the display must not keep showing them.
  if (OwnerModule == module) {
    CPerformance* performance = module->OwnerPerformance();
    // When the performance itself is cleared there is nothing to fall back on, and OwnerModule
    // becomes null.
    OwnerModule = performance != module ? performance : nullptr;
    PageId = -1;
  }
}

// Both fields change before Leave and Enter run, so CurrentPage already answers the new page in
// them. Unlike GoToPage, this stores no return key.
void CMenuDisplay::SwitchTo(CMenuPage* from, CMenuPage* to) {
  OwnerModule = to->OwnerModule;
  PageId = to->PageId();
  if (from != nullptr) from->Leave();
  to->Enter();
}

// A positive contextID selects that module, 0 the performance, and a negative one keeps the
// current module. Flags choose where the old page's key goes: 0 puts it in ReturnKey1, 1 in
// ReturnKey2, and 3 stores none.
void CMenuDisplay::GoToPage(int32_t pageId, int32_t contextID, uint32_t flags) {
  CMenuPage* old = CurrentPage();
  const int32_t oldId = PageId;
  if (contextID > 0) {
    CPerformance* performance = Performance();
    CModule* module = performance != nullptr ? performance->ModuleByContextID(contextID) : nullptr;
    if (module == nullptr) return;
    OwnerModule = module;
  } else if (contextID == 0) {
    if (CPerformance* performance = Performance()) OwnerModule = performance;
  }
  PageId = pageId;
  CMenuPageCollection* pages = CMenuPageCollection::Of(OwnerModule);
  CMenuPage* page = pages != nullptr ? pages->FindPage(pageId) : nullptr;
  if (page == nullptr || page == old) {
    // Only the page id is put back; a module chosen above stays current. Asking for the page
    // already shown also ends here, without Leave or Enter.
    PageId = oldId;
    return;
  }
  if (old != nullptr) old->Leave();
  // Page 4 of the module with context id 2 gives the key 0x00020004.
  const uint32_t key = CMenuPage::MakePageKey(old);
  if ((flags & 1) == 0)
    page->ReturnKey1 = key;
  else if ((flags & 2) == 0)
    page->ReturnKey2 = key;
  page->Enter();
}

// Follows ReturnKey1 and notes the page left in the target's ReturnKey2, so that kReturnPage2 can
// go forward again.
void CMenuDisplay::ReturnToPage(CMenuPage* page) {
  if (page == nullptr) return;
  CMenuPage* target = page->FindPageByKey(page->ReturnKey1);
  if (target == nullptr) return;
  SwitchTo(page, target);
  if (target != page) target->ReturnKey2 = CMenuPage::MakePageKey(page);
}

int32_t CMenuDisplay::SelectControllerModule(int32_t contextID) {
  CPerformance* performance = Performance();
  if (performance == nullptr) {
    ControllerContextID = contextID;
    return contextID;
  }
  // Detaching needs the old id, so it comes before the assignment.
  performance->DetachController(ControllerContextID);
  ControllerContextID = contextID;
  return performance->AttachController(contextID);
}

CModule* CMenuDisplay::ControllerModule() const {
  CPerformance* performance = Performance();
  return performance != nullptr ? performance->ModuleByContextID(ControllerContextID) : nullptr;
}

void CMenuDisplay::SetCharacterMode(uint32_t mode) {
  // The panel is told only of changes. A mode other than text or bar is stored without a panel
  // call.
  if (mode == CharacterMode) return;
  CharacterMode = mode;
  if (mode == kTextMode) SetTextCharacters();
  else if (mode == kBarMode) SetBarCharacters();
}

void CMenuDisplay::WatchParameter(CParameter* parameter, CMenuItem* item) {
  // Once 32 entries are in use, further watches are dropped and the parameter is not marked.
  if (parameter == nullptr || watchCount_ >= kMaxWatches) return;
  watches_[watchCount_++] = WatchEntry{parameter, item};
  parameter->SetWatched(item);
}

// Empties an entry without moving the others, so indexes stay valid in the callers' loops. The
// count falls only for the last entry; clearing entry 0 of two leaves a hole and a count of 2.
void CMenuDisplay::ClearWatch(int32_t index) {
  WatchEntry& entry = watches_[index];
  CParameter* parameter = entry.parameter;
  entry = WatchEntry{};
  if (index == watchCount_ - 1) --watchCount_;
  // A parameter that another entry still watches keeps its flag, so that
  // its destructor still takes that entry off the list.
  if (parameter == nullptr) return;
  for (int32_t i = 0; i < watchCount_; ++i)
    if (watches_[i].parameter == parameter) return;
  parameter->Flags &= ~CParameter::kWatched;
}

void CMenuDisplay::UnwatchParameter(CParameter* parameter) {
  // Holes in the list have a null parameter, so null must not be searched for.
  if (parameter == nullptr) return;
  // Going down lets the count shrink: two matching entries leave 0, while going up would leave 1.
  for (int32_t i = watchCount_ - 1; i >= 0; --i)
    if (watches_[i].parameter == parameter) ClearWatch(i);
}

void CMenuDisplay::UnwatchItem(CMenuItem* item) {
  // An entry may watch without an item; a null argument would clear those too.
  if (item == nullptr) return;
  for (int32_t i = watchCount_ - 1; i >= 0; --i)
    if (watches_[i].item == item) ClearWatch(i);
}

void CMenuDisplay::NotifyParameterChanged(CParameter* parameter) {
  for (int32_t i = 0; i < watchCount_; ++i) {
    if (watches_[i].parameter != parameter) continue;
    // The cast gives null for an empty item and for items that are no ParameterWatcher, which are
    // skipped.
    if (auto* watcher = dynamic_cast<ParameterWatcher*>(watches_[i].item)) watcher->OnParameterChanged(parameter);
  }
}

// Both events go to CurrentPage, not to the argument, so PageId must already name the entered
// page. Each has its own hold and can cause its own redraw.
void CMenuDisplay::OnPageEntered(CMenuPage*) {
  CMenuEvent entered(MenuEvent::kPageEntered, 1);
  HandleEvent(&entered);
  CMenuEvent changed(MenuEvent::kDisplayChanged, 1);
  HandleEvent(&changed);
}

void CMenuDisplay::MoveRowLine(CMenuCommand* command) {
  CMenuPage* page = CurrentPage();
  const int32_t row = command->IntArgument(0);
  if (page == nullptr || (row != 0 && row != 1) || !command->HasIntArgument(1)) return;
  const int32_t delta = command->IntArgument(1);
  const bool follow = command->HasIntArgument(3) && command->IntArgument(3) != 0;
  // 64 bits keep the sum with delta from overflowing.
  int64_t index = page->GetRowLineIndex(row);
  // With follow set and the row not the cursor's, nothing scrolls: a forward step goes on to the
  // cursor part with the line the row already shows, and a backward step ends.
  if (!(follow && row != page->CursorRow())) {
    index += delta;
    const int32_t target = CMenuPage::LimitIndex(index, command->IntArgument(2, 0),
                                                 command->IntArgument(4, page->LineCount()));
    page->SetRowLine(row, target, true);
    page->SetCursor(row, -1, true);
  } else if (delta < 0) {
    return;
  }
  if (!follow) return;
  // The cursor follows to the line reached when it has something to focus.
  CMenuLine* line = index >= 0 && index < page->LineCount() ? page->LineAt(static_cast<int32_t>(index)) : nullptr;
  if (line != nullptr && line != page->GetRowLine(page->CursorRow()) && line->FirstSelectableItem() != nullptr)
    page->SetCursor(static_cast<int32_t>(index), -1, true);
}

int CMenuDisplay::Execute(CMenuCommand* command, CMenuEvent* event) {
  if (command == nullptr) return 0;
  bool handled = true;
  switch (command->Code()) {
    case MenuCode::kRedraw:
      if (command->IntArgument(0) == 1)
        Redraw();
      else
        RedrawPending = true;
      break;
    case MenuCode::kGoToPage:
      GoToPage(command->IntArgument(0), command->IntArgument(1),
               command->HasIntArgument(2) && (command->IntArgument(2) & 1) != 0 ? 1 : 0);
      break;
    case MenuCode::kGoBack: {
      CMenuPage* page = CurrentPage();
      if (page == nullptr) break;
      // Takes all steps but the last, which ReturnToPage makes: an argument of 3 follows two keys
      // here. If the chain ends early, ReturnToPage meets the same missing key and nothing
      // changes.
      for (int32_t i = 1; i < command->IntArgument(0); ++i) {
        CMenuPage* back = page->FindPageByKey(page->ReturnKey1);
        if (back == nullptr) break;
        page = back;
      }
      ReturnToPage(page);
      break;
    }
    case MenuCode::kReturnPage2: {
      CMenuPage* page = CurrentPage();
      CMenuPage* target = page != nullptr ? page->FindPageByKey(page->ReturnKey2) : nullptr;
      if (target != nullptr) SwitchTo(page, target);
      break;
    }
    case MenuCode::kMoveRowLine:
      MoveRowLine(command);
      break;
    case MenuCode::kMidiFile: {
      CMidiEngine* engine = CMidiEngine::Global();
      // The command works as a toggle: a playing file is stopped, and only otherwise is one
      // started from the current list's first file.
      if (engine != nullptr && engine->playing != 0) {
        engine->StopMidiFile();
      } else if (CPresetList* list = CurrentPresetList::Get()) {
        if (CPresetFile* file = list->FileAt(0)) file->PlayCategoryMidiFile(command->IntArgument(1) == 1 ? 1 : 0);
      }
      break;
    }
    case MenuCode::kCompare:
      if (CPresetList* list = CurrentPresetList::Get()) {
        if (!list->Comparing) {
          list->StoreComparePreset();
          list->RestoreLastRestored();
        } else {
          list->RestoreCompare();
        }
      }
      break;
    case MenuCode::kStorePresets:
      if (CPerformance* performance = Performance()) performance->StoreCurrentPresets();
      break;
    case MenuCode::kPanelSpecial:
      PanelSpecialCommand();
      break;
    case MenuCode::kPanelCommand:
      PanelCommand(static_cast<uint32_t>(command->IntArgument(0)), static_cast<uint32_t>(command->IntArgument(1, 1)));
      break;
    default:
      handled = false;
  }
  // A command marked IsNotHandled has had its effect above but still travels on, to the current
  // page if it is a broadcast, else to the base class.
  if (handled && !command->IsNotHandled()) return 1;
  if (command->IsBroadcast()) {
    if (CMenuPage* page = CurrentPage()) return page->Execute(command, event);
  }
  return CMenuCommandTarget::Execute(command, event);
}

// The leading colons reach the panel hook; without them the method would call itself.
void CMenuDisplay::SetPanelEnabled(uint32_t flag) { ::SetPanelEnabled(flag); }

uint32_t CMenuDisplay::IsPanelEnabled() { return ::IsPanelEnabled(); }
