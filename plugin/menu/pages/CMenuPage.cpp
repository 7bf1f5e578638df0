/*
 * Keeps a page's lines, decides which two are in the display rows and where the cursor is, and
 * passes drawing, events and commands to them. State packs this together: the line indexes of rows
 * 0 and 1 in the two low bytes, the busy count in the third, and the release and cursor flags in
 * the top two bits. Enter loads the lines and sets a focus, Render draws them, and Leave hides and
 * releases them. Lines may be dropped because LoadLines can read them again from the collection's
 * page file, so code that runs handlers must hold the page busy meanwhile.
 */
#include "plugin/menu/pages/CMenuPage.h"
#include "plugin/menu/items/ParameterItemBase.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "plugin/core/objects/CoreError.h"
#include "plugin/core/streams/WordStream.h"
#include "plugin/menu/commands/CMenuCommand.h"
#include "plugin/menu/display/CMenuDisplay.h"
#include "plugin/menu/commands/CMenuEvent.h"
#include "plugin/menu/items/CMenuItem.h"
#include "plugin/menu/pages/CMenuLine.h"
#include "plugin/menu/pages/CMenuPageCollection.h"
#include "plugin/menu/commands/MenuCodes.h"
#include "plugin/menu/display/PanelHooks.h"
#include "plugin/model/performance/CPerformance.h"

namespace {
// A line body takes three words at least: the chunk list's end tag, the
// handler count and the item count.
constexpr int32_t kMinLineWords = 3;
}  // namespace

// The display and the pickers are told while the lines still exist; the lines go last.
CMenuPage::~CMenuPage() {
  if (CMenuDisplay* display = GetDisplay()) display->OnPageDeleted(this);
  // A picker browsing this page lets it go.
  ParameterItemBase::ForgetPageEverywhere(this);
  DeleteLines();
}

CPersistent* CMenuPage::Create() { return new (std::nothrow) CMenuPage(); }

void CMenuPage::DeleteLines() { DeleteChildren<CMenuLine>(Lines); }

CMenuLine* CMenuPage::LineAt(int32_t index) const { return ChildAt<CMenuLine>(Lines, index); }

void CMenuPage::AddLine(CMenuLine* line) { AddChild(Lines, line); }

// Answers 1 even when the body is cut short. The lines read so far stay, including the one that
// stopped the reading.
int CMenuPage::Read(WordStream& stream) {
  CMenuCommandTarget::Read(stream);
  DeleteLines();
  uint32_t count = 0;
  stream.ReadWord(&count);
  // With 10 words left at most 3 lines fit, and a larger count leaves the page without lines.
  const uint32_t fits = static_cast<uint32_t>(std::max<int32_t>(stream.GetWordsLeft(), 0)) / kMinLineWords;
  if (count == 0 || count > fits) return 1;
  for (uint32_t i = 0; i < count; ++i) {
    CMenuLine* line = static_cast<CMenuLine*>(CMenuLine::Create());
    if (line == nullptr || Lines.Add(line) < 0) {
      if (line != nullptr) line->Delete();
      ReportCoreError(kErrorOutOfMemory);
      break;
    }
    line->Parent = this;
    // A line that met something other than an item ends the page body.
    if (line->Read(stream) == 0) break;
  }
  return 1;
}

// Lines are written without a type id, unlike items, because Read creates nothing but CMenuLine
// here.
void CMenuPage::Write(WordStream& stream) {
  CMenuCommandTarget::Write(stream);
  const uint32_t count = static_cast<uint32_t>(Lines.GetCount());
  stream.WriteWord(&count);
  for (int32_t i = 0; i < Lines.GetCount(); ++i) LineAt(i)->Write(stream);
}

void CMenuPage::Attach(CModule* module, CMenuCommandTarget* parent) {
  AttachWithChildren<CMenuLine>(Lines, module, parent);
}

CPerformance* CMenuPage::Performance() const {
  return OwnerModule != nullptr ? OwnerModule->OwnerPerformance() : nullptr;
}

// The page has the focus when it is the current page of its performance's display. A missing
// module, performance or display answers false.
bool CMenuPage::HasFocus() {
  CPerformance* performance = Performance();
  CPersistent* display = performance != nullptr ? performance->Display : nullptr;
  if (display == nullptr || display->GetObjectType() != kObjectTypeMenuDisplay) return false;
  auto* menuDisplay = dynamic_cast<CMenuDisplay*>(display);
  return menuDisplay != nullptr && menuDisplay->CurrentPage() == this;
}

// Callers must be ready for null: SetRowLine stores an index without comparing it with the line
// count, and the lines may be released.
CMenuLine* CMenuPage::GetRowLine(int32_t row) const {
  const int32_t index = GetRowLineIndex(row);
  return index >= 0 ? LineAt(index) : nullptr;
}

int32_t CMenuPage::GetRowLineIndex(int32_t row) const {
  if (row == 0) return static_cast<int32_t>(State & 0xFF);
  if (row == 1) return static_cast<int32_t>((State >> 8) & 0xFF);
  return -1;
}

CMenuItem* CMenuPage::GetFocusedItem() const {
  CMenuLine* line = GetRowLine(CursorRow());
  return line != nullptr ? line->FocusedItem() : nullptr;
}

bool CMenuPage::IsCursorLine(const CMenuLine* line) const {
  return line != nullptr && GetRowLine(CursorRow()) == line;
}

// The count stops at 255, since one more would carry into the bits above its byte.
void CMenuPage::RaiseBusy() {
  if (BusyDepth() < kMaxBusyDepth) State += 1u << 16;
}

// The end of the last hold carries out a release that was put off while the page was busy.
void CMenuPage::LowerBusy() {
  if (BusyDepth() > 0) State -= 1u << 16;
  if ((State & kReleasePending) != 0 && BusyDepth() == 0) ReleaseLines();
}

void CMenuPage::ReleaseLines() {
  if (BusyDepth() > 0) {
    State |= kReleasePending;
    return;
  }
  State &= ~kReleasePending;
  CMenuPageCollection* pages = CMenuPageCollection::Of(OwnerModule);
  // Lines are dropped only while they can be read again from the page file.
  if (pages != nullptr && pages->PageFile() != nullptr) DeleteLines();
}

// Loading cancels a pending release, as the page is wanted again. Lines already present are kept,
// so Render can call this each time.
void CMenuPage::LoadLines() {
  State &= ~kReleasePending;
  CMenuPageCollection* pages = CMenuPageCollection::Of(OwnerModule);
  WordStream* file = pages != nullptr ? pages->PageFile() : nullptr;
  if (Lines.GetCount() != 0 || file == nullptr) return;
  if (!file->Reopen()) return;
  if (file->Seek(FilePosition, 0) == 0) {
    Read(*file);
    // Read sets only each line's Parent; Attach is what gives the new lines their module.
    for (int32_t i = 0; i < Lines.GetCount(); ++i) LineAt(i)->Attach(OwnerModule, this);
  }
  file->Close();
}

void CMenuPage::SetRowLine(int32_t row, int32_t index, bool send) {
  // A row holds its line's index in one byte; an index that does not fit
  // changes nothing.
  if ((row != 0 && row != 1) || index < 0 || index > 255) return;
  CMenuLine* before[2] = {GetRowLine(0), GetRowLine(1)};
  CMenuItem* focused = GetFocusedItem();
  const uint32_t shift = row == 0 ? 0 : 8;
  // Only the row's own byte changes: index 5 for row 1 turns 0x80000100 into 0x80000500.
  State = (State & ~(0xFFu << shift)) | (static_cast<uint32_t>(index) << shift);
  CMenuLine* after[2] = {GetRowLine(0), GetRowLine(1)};
  for (int i = 0; i < 2; ++i) {
    CMenuLine* line = before[i];
    if (line == nullptr || (i == 1 && line == before[0])) continue;
    if (line != after[0] && line != after[1]) line->Hide();
  }
  for (int i = 0; i < 2; ++i) {
    CMenuLine* line = after[i];
    if (line == nullptr || (i == 1 && line == after[0])) continue;
    if (line != before[0] && line != before[1]) line->Show();
  }
  // A new line in the cursor row brings its own focused item, so the focus can change without a
  // call to SetCursor.
  if (send) SendFocusEvents(focused, GetFocusedItem());
}

// Any row other than 0 counts as row 1. A negative item keeps the line's own Focused, which is how
// the cursor changes rows without choosing an item.
void CMenuPage::SetCursor(int32_t row, int32_t item, bool send) {
  CMenuItem* focused = GetFocusedItem();
  if (row != 0)
    State |= kCursorRow1;
  else
    State &= ~kCursorRow1;
  if (CMenuLine* line = GetRowLine(CursorRow())) {
    if (item >= 0) line->Focused = item;
    if (CMenuItem* now = line->FocusedItem()) {
      if (send) SendFocusEvents(focused, now);
      return;
    }
  }
  if (send) SendFocusEvents(focused, nullptr);
}

// The old item loses the focus before the new one gets it, and the display hears of the change
// last. If both are the same item, nothing is sent.
void CMenuPage::SendFocusEvents(CMenuItem* oldItem, CMenuItem* newItem) {
  if (oldItem == newItem) return;
  if (oldItem != nullptr) {
    CMenuEvent lost(MenuEvent::kFocusLost, 1);
    oldItem->HandleEvent(&lost);
  }
  if (newItem != nullptr) {
    CMenuEvent got(MenuEvent::kFocusGot, 1);
    newItem->HandleEvent(&got);
  }
  if (CMenuDisplay* display = GetDisplay()) {
    CMenuEvent changed(MenuEvent::kDisplayChanged, 1);
    display->HandleEvent(&changed);
  }
}

PageKey CMenuPage::MakePageKey(const CMenuPage* page) {
  if (page == nullptr) return 0;
  const int32_t contextID = page->OwnerModule != nullptr ? page->OwnerModule->ContextID() : 0;
  return ::MakePageKey(contextID, page->PageId());
}

CMenuPage* CMenuPage::FindPageByKey(PageKey key) const {
  CPerformance* performance = Performance();
  if (performance == nullptr) return nullptr;
  // Context id 0 means the performance itself, matching MakePageKey, which uses 0 for a page
  // without a module.
  CModule* module = PageKeyContextID(key) != 0 ? performance->ModuleByContextID(PageKeyContextID(key)) : performance;
  CMenuPageCollection* pages = CMenuPageCollection::Of(module);
  return pages != nullptr ? pages->FindPage(PageKeyPageId(key)) : nullptr;
}

// The lines must be loaded before the focus is looked up. A first focus is set without events, and
// the lines are shown only after the display knows of the page.
void CMenuPage::Enter() {
  LoadLines();
  if (GetFocusedItem() == nullptr) {
    if (CMenuLine* line = GetRowLine(CursorRow()))
      line->FocusFirstSelectable(false);
    else
      SetCursor(1, -1, false);
  }
  if (CMenuDisplay* display = GetDisplay()) display->OnPageEntered(this);
  for (int32_t row = 0; row < 2; ++row)
    if (CMenuLine* line = GetRowLine(row)) line->Show();
}

// ReleaseLines comes last because it may delete the lines that are hidden here. If the page is
// busy, the deletion waits for the last hold to end.
void CMenuPage::Leave() {
  for (int32_t row = 0; row < 2; ++row)
    if (CMenuLine* line = GetRowLine(row)) line->Hide();
  if (CMenuDisplay* display = GetDisplay()) display->OnPageLeft(this);
  ReleaseLines();
}

void CMenuPage::Render(char* line1, char* line2) {
  LoadLines();
  if (CMenuLine* line = GetRowLine(0)) line->Render(line1);
  if (CMenuLine* line = GetRowLine(1)) line->Render(line2);
  if (CMenuItem* item = GetFocusedItem()) SetPanelCursor(CursorRow(), item->StartPos() + item->CursorPos());
}

void CMenuPage::NotifyPresetRestored(CPersistent* presetList) {
  // The hold keeps the lines from being released while their items react.
  BusyHold busy(this);
  if (CMenuLine* line = GetRowLine(0)) line->NotifyPresetRestored(presetList);
  if (CMenuLine* line = GetRowLine(1)) line->NotifyPresetRestored(presetList);
}

bool CMenuPage::HandleEvent(CMenuEvent* event) {
  EventNesting nesting;
  if (!nesting.Allowed() || event == nullptr) return false;
  // A command run by an item may leave this page. The hold keeps cursorLine and the other lines
  // from being released until the event is done.
  BusyHold busy(this);
  const MenuObjectWatch self(this);
  CMenuLine* cursorLine = GetRowLine(CursorRow());
  if (cursorLine != nullptr && cursorLine->HandleEvent(event)) return true;
  if (self.Gone() || OfferToHandlers(event)) return true;
  for (int32_t row = 0; row < 2; ++row) {
    CMenuLine* line = GetRowLine(row);
    // The comparison uses the line remembered from before the event, as a handler may have moved
    // the cursor; the same line is not offered the event twice.
    if (line != nullptr && line != cursorLine && line->HandleEvent(event)) return true;
    if (self.Gone()) return true;
  }
  return false;
}

// With lowest 0 and limit 4, index 5 gives 3 and index -2 gives 0. With no lines the limit is 0
// and index 0 gives -1, which SetRowLine refuses.
int32_t CMenuPage::LimitIndex(int64_t index, int64_t lowest, int64_t limit) {
  // Line index plus a stored delta is summed wide: any delta ends at a limit,
  // never wraps. What does not fit a row's byte is refused by SetRowLine.
  const int64_t limited = index >= limit ? limit - 1 : index < lowest ? lowest : index;
  return limited >= INT32_MIN && limited <= INT32_MAX ? static_cast<int32_t>(limited) : -1;
}

void CMenuPage::FocusCursorLineIfNone() {
  if (GetFocusedItem() != nullptr) return;
  if (CMenuLine* line = GetRowLine(CursorRow())) line->FocusFirstSelectable(false);
}

void CMenuPage::ScrollUp(int32_t top) {
  const int32_t row0 = GetRowLineIndex(0);
  const int32_t row1 = GetRowLineIndex(1);
  if (row0 > top) SetRowLine(0, row0 - 1, true);
  if (row1 > top + 1) SetRowLine(1, row1 - 1, true);
  FocusCursorLineIfNone();
}

void CMenuPage::ScrollDown(int32_t bottom) {
  const int32_t row0 = GetRowLineIndex(0);
  const int32_t row1 = GetRowLineIndex(1);
  if (row0 < bottom - 1) SetRowLine(0, row0 + 1, true);
  if (row1 < bottom) SetRowLine(1, row1 + 1, true);
  FocusCursorLineIfNone();
}

int CMenuPage::Execute(CMenuCommand* command, CMenuEvent* event) {
  if (command == nullptr) return 0;
  bool handled = true;
  switch (command->Code()) {
    case MenuCode::kNextItem:
    case MenuCode::kPreviousItem:
      if (CMenuLine* line = GetRowLine(CursorRow())) line->Execute(command, event);
      break;
    case MenuCode::kCursorUp:
      // The cursor first moves to the other row; the lines scroll only when it is already there.
      if (CursorRow() == 1)
        SetCursor(0, -1, true);
      else
        ScrollUp(command->IntArgument(1, 0));
      break;
    case MenuCode::kCursorDown:
      if (CursorRow() == 0)
        SetCursor(1, -1, true);
      else
        ScrollDown(command->IntArgument(1, LineCount() - 1));
      break;
    case MenuCode::kMoveRowLine: {
      const int32_t row = command->IntArgument(0);
      // A wrong row or a missing delta moves nothing, yet the command still counts as handled.
      if ((row != 0 && row != 1) || !command->HasIntArgument(1)) break;
      const int32_t target = LimitIndex(static_cast<int64_t>(GetRowLineIndex(row)) + command->IntArgument(1),
                                        command->IntArgument(2, 0),
                                        command->IntArgument(3, LineCount()));
      // The cursor stays on its row while that row's line moves.
      if (row == CursorRow()) SetCursor(row, -1, true);
      SetRowLine(row, target, true);
      break;
    }
    case MenuCode::kPutCursor:
      SetCursor(command->IntArgument(1, CursorRow()), command->IntArgument(0), true);
      break;
    default:
      handled = false;
  }
  if (handled && !command->IsNotHandled()) return 1;
  if (command->IsBroadcast()) {
    int sum = 0;
    // A broadcast reaches every line of the page, not just the two in the rows, and the answers
    // are added up.
    for (int32_t i = 0; i < Lines.GetCount(); ++i) sum += LineAt(i)->Execute(command, event);
    return sum;
  }
  return CMenuCommandTarget::Execute(command, event);
}
