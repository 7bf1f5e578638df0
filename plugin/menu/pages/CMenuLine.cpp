/*
 * Lays out one display row of menu items, moves the focus among them and passes events and
 * commands on to them. A focus move finds a selectable item, adjusts Scroll to bring it into view
 * and goes through the page's SetCursor, which writes Focused and sends the focus events. Render
 * then uses Scroll to place the items in the row. An event goes to the focused item first, then to
 * the line's own handlers, then to the other items.
 */
#include "plugin/menu/pages/CMenuLine.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "plugin/core/objects/CoreError.h"
#include "plugin/core/objects/ObjectTypeTable.h"
#include "plugin/core/streams/WordStream.h"
#include "plugin/menu/commands/CMenuCommand.h"
#include "plugin/menu/items/CMenuItem.h"
#include "plugin/menu/pages/CMenuPage.h"
#include "plugin/menu/display/DisplayLines.h"
#include "plugin/menu/commands/MenuCodes.h"

namespace {

// The widest field an item can have: columns 0 to 255.
constexpr int kMaxField = 256;

}  // namespace

CMenuLine::~CMenuLine() { DeleteItems(); }

// Read asks this before it creates an object, so an id missing here ends the item list with a
// serialisation error. A new item class needs its id added.
bool CMenuLine::IsItemType(uint32_t type) {
  switch (type) {
    case kObjectTypeMenuItem:
    case kObjectTypeMenuParameterItem:
    case kObjectTypeMenuPresetBankItem:
    case kObjectTypeMenuPresetItem:
    case kObjectTypeMenuTextItem:
    case kObjectTypeMenuModuleItem:
    case kObjectTypeMenuExternalParameterItem:
    case kObjectTypeMenuPerformanceParameterItem:
      return true;
    default:
      return false;
  }
}

CPersistent* CMenuLine::Create() { return new (std::nothrow) CMenuLine(); }

void CMenuLine::DeleteItems() { DeleteChildren<CMenuItem>(Items); }

CMenuItem* CMenuLine::ItemAt(int32_t index) const { return ChildAt<CMenuItem>(Items, index); }

void CMenuLine::AddItem(CMenuItem* item) { AddChild(Items, item); }

// Items read before a failure stay in the line. The answer 0 only tells the page that the stream
// position can no longer be relied on.
int CMenuLine::Read(WordStream& stream) {
  CMenuCommandTarget::Read(stream);
  DeleteItems();
  uint32_t count = 0;
  stream.ReadWord(&count);
  // The count is checked against the words left: with 9 words left at most 4 items are accepted. A
  // count of 5 leaves the line empty but still answers 1.
  int answer = 1;
  // An item takes two words at least (its type id and a body).
  if (count != 0 && count <= static_cast<uint32_t>(std::max<int32_t>(stream.GetWordsLeft(), 0)) / 2) {
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t type = 0;
      if (stream.ReadWord(&type) == 0) {
        answer = 0;
        break;
      }
      if (!IsItemType(type)) {
        ReportCoreError(kErrorSerialisation);
        answer = 0;
        break;
      }
      CPersistent* object = CreateObjectByType(type);
      if (object == nullptr) {
        // A type id of no item class: nothing after it can be placed.
        answer = 0;
        break;
      }
      CMenuItem* item = dynamic_cast<CMenuItem*>(object);
      if (item == nullptr || Items.Add(item) < 0) {
        // The object did not get into Items, so DeleteItems would not reach it and it has to be
        // deleted here.
        object->Delete();
        ReportCoreError(item == nullptr ? kErrorSerialisation : kErrorOutOfMemory);
        answer = 0;
        break;
      }
      item->Parent = this;
      item->Read(stream);
    }
  }
  // Focus starts on the first selectable item. If there is none, Focused keeps its value, which is
  // -1 on a new line.
  for (int32_t i = 0; i < Items.GetCount(); ++i) {
    if (IsSelectable(i)) {
      Focused = i;
      break;
    }
  }
  return answer;
}

// Each item's type id goes ahead of its body, because Read needs it to choose the class to create.
void CMenuLine::Write(WordStream& stream) {
  CMenuCommandTarget::Write(stream);
  const uint32_t count = static_cast<uint32_t>(Items.GetCount());
  stream.WriteWord(&count);
  for (int32_t i = 0; i < Items.GetCount(); ++i) {
    const uint32_t type = ItemAt(i)->GetObjectType();
    stream.WriteWord(&type);
    ItemAt(i)->Write(stream);
  }
}

void CMenuLine::Attach(CModule* module, CMenuCommandTarget* parent) {
  AttachWithChildren<CMenuItem>(Items, module, parent);
}

CMenuPage* CMenuLine::Page() const { return dynamic_cast<CMenuPage*>(Parent); }

// True for the line in the page's cursor row, whether or not the display is showing that page.
bool CMenuLine::HasFocus() {
  CMenuPage* page = Page();
  return page != nullptr && page->IsCursorLine(this);
}

bool CMenuLine::IsSelectable(int32_t index) const {
  const CMenuItem* item = ItemAt(index);
  return item != nullptr && item->IsSelectable();
}

CMenuItem* CMenuLine::FirstSelectableItem() const {
  for (int32_t i = 0; i < Items.GetCount(); ++i)
    if (IsSelectable(i)) return ItemAt(i);
  return nullptr;
}

// Focused alone is not enough: SetCursor stores an index without asking whether its item is
// selectable.
bool CMenuLine::IsItemFocused(const CMenuItem* item) {
  return item != nullptr && FocusedItem() == item && HasFocus() && item->IsSelectable();
}

// Only row 0 is compared. A line that is in neither row, or has no page, counts as row 1, and a
// line in both rows counts as row 0.
int32_t CMenuLine::Row() const {
  CMenuPage* page = Page();
  if (page == nullptr) return 1;
  const CMenuLine* row0 = page->GetRowLine(0);
  return row0 != this || row0 == nullptr ? 1 : 0;
}

int32_t CMenuLine::FocusAt(int32_t index, bool send) {
  // The page holds the cursor: without one the move only answers the index.
  if (CMenuPage* page = Page()) page->SetCursor(Row(), index, send);
  return index;
}

// Scroll is only raised here, just enough to show the item's end: in a 40-character row an EndPos
// of 50 needs at least 10, and a Scroll of 15 would stay.
int32_t CMenuLine::FocusFirstSelectable(bool send) {
  for (int32_t i = 0; i < Items.GetCount(); ++i) {
    if (!IsSelectable(i)) continue;
    Scroll = std::max(Scroll, ItemAt(i)->EndPos() - DisplayLines::kWidth);
    return FocusAt(i, send);
  }
  return -1;
}

// Scroll is only lowered here: a StartPos of 12 brings a Scroll of 20 down to 12 and leaves one of
// 5 alone.
int32_t CMenuLine::FocusLastSelectable(bool send) {
  for (int32_t i = Items.GetCount() - 1; i >= 0; --i) {
    if (!IsSelectable(i)) continue;
    Scroll = std::min(Scroll, ItemAt(i)->StartPos());
    return FocusAt(i, send);
  }
  return -1;
}

// Steps come from stored commands: indexes are summed wide, so any step
// only ends the search.
int32_t CMenuLine::FocusNext(int32_t step, bool send) {
  // With Focused 1, step 2 and six items, the search tries 3 and 5 and then answers -1. From
  // Focused -1 a step of 1 starts at item 0.
  int64_t index = static_cast<int64_t>(Focused) + step;
  if (index < 0) return -1;
  const int32_t count = Items.GetCount();
  while (index < count) {
    const int32_t at = static_cast<int32_t>(index);
    if (IsSelectable(at)) {
      Scroll = std::max(Scroll, ItemAt(at)->EndPos() - DisplayLines::kWidth);
      return FocusAt(at, send);
    }
    // A zero step would test the same item for ever. A negative step walks down, and the loop
    // condition checks only the upper end.
    if (step == 0 || index + step < 0) break;
    index += step;
  }
  return -1;
}

int32_t CMenuLine::FocusPrevious(int32_t step, bool send) {
  // With Focused 4 and step 2 the search tries 2 and 0, then gives up. A negative step walks up,
  // so the loop checks both ends.
  int64_t index = static_cast<int64_t>(Focused) - step;
  const int32_t count = Items.GetCount();
  while (index >= 0 && index < count) {
    const int32_t at = static_cast<int32_t>(index);
    if (IsSelectable(at)) {
      Scroll = std::min(Scroll, ItemAt(at)->StartPos());
      return FocusAt(at, send);
    }
    if (step == 0) break;
    index -= step;
  }
  return -1;
}

void CMenuLine::Render(char* buffer) {
  for (int32_t i = 0; i < Items.GetCount(); ++i) {
    CMenuItem* item = ItemAt(i);
    // The scroll offset may be any word a script added up: no overflow here.
    const int64_t start = static_cast<int64_t>(item->StartPos()) - Scroll;
    // The right edge cuts the field: an item from 35 to 45 with no scroll gets a width of 5.
    const int64_t end = std::min<int64_t>(static_cast<int64_t>(item->EndPos()) - Scroll, DisplayLines::kWidth);
    const int64_t width = end - start;
    if (width <= 0 || !item->IsVisible()) continue;
    if (start >= 0) {
      item->Render(buffer + start, static_cast<int>(width));
      continue;
    }
    // Scrolled past column 0: the item draws its whole field aside and only
    // the part from column 0 on is shown.
    if (end <= 0 || width > kMaxField) continue;
    char field[kMaxField];
    std::memset(field, ' ', sizeof field);
    const size_t hidden = static_cast<size_t>(-start);
    // Row characters are copied in first, so that places the item does not draw keep their
    // content. With Scroll 10, an item from 6 to 16 has start -4 and end 6: it draws 10
    // characters, and the last 6 go to column 0 on.
    std::memcpy(field + hidden, buffer, static_cast<size_t>(end));
    item->Render(field, static_cast<int>(width));
    std::memcpy(buffer, field + hidden, static_cast<size_t>(end));
  }
}

void CMenuLine::Show() {
  for (int32_t i = 0; i < Items.GetCount(); ++i) ItemAt(i)->Show();
}

void CMenuLine::Hide() {
  for (int32_t i = 0; i < Items.GetCount(); ++i) ItemAt(i)->Hide();
}

void CMenuLine::NotifyPresetRestored(CPersistent* presetList) {
  for (int32_t i = 0; i < Items.GetCount(); ++i) ItemAt(i)->NotifyPresetRestored(presetList);
}

bool CMenuLine::HandleEvent(CMenuEvent* event) {
  EventNesting nesting;
  if (!nesting.Allowed() || event == nullptr) return false;
  // An item's command may delete this line (with its module): then the
  // event ends as handled.
  const MenuObjectWatch self(this);
  CMenuItem* focused = FocusedItem();
  if (focused != nullptr && focused->HandleEvent(event)) return true;
  // Gone is asked first, because an item can delete this line and still answer that it did not
  // handle the event.
  if (self.Gone() || OfferToHandlers(event)) return true;
  for (int32_t i = 0; i < Items.GetCount(); ++i) {
    CMenuItem* item = ItemAt(i);
    if (item != focused && item->HandleEvent(event)) return true;
    if (self.Gone()) return true;
  }
  return false;
}

// Answers 1 for a command carried out here, unless it is marked as not handled. Such a command
// goes on like an unknown one: to every item if it is a broadcast, otherwise to the base class.
int CMenuLine::Execute(CMenuCommand* command, CMenuEvent* event) {
  if (command == nullptr) return 0;
  bool handled = true;
  switch (command->Code()) {
    case MenuCode::kNextItem:
    case MenuCode::kPreviousItem: {
      const int32_t step = command->ArgumentCount() == 0 ? 1 : command->IntArgument(0);
      if (command->Code() == MenuCode::kNextItem)
        FocusNext(step, true);
      else
        FocusPrevious(step, true);
      break;
    }
    case MenuCode::kScrollLine:
      // The sum is made unsigned because signed overflow is undefined in C++; a large argument
      // wraps instead.
      Scroll = static_cast<int32_t>(static_cast<uint32_t>(Scroll) + static_cast<uint32_t>(command->IntArgument(0)));
      break;
    case MenuCode::kPutCursor: {
      // A second argument names a row, which is for the page's own kPutCursor to read.
      if (command->ArgumentCount() > 1) return 0;
      CMenuPage* page = Page();
      if (page != nullptr) page->SetCursor(page->GetRowLine(0) != this ? 1 : 0, command->IntArgument(0), true);
      break;
    }
    default:
      handled = false;
  }
  if (handled && !command->IsNotHandled()) return 1;
  if (command->IsBroadcast()) {
    int sum = 0;
    for (int32_t i = 0; i < Items.GetCount(); ++i) sum += ItemAt(i)->Execute(command, event);
    return sum;
  }
  return CMenuCommandTarget::Execute(command, event);
}
