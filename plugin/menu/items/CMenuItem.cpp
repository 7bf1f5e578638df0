/*
 * Draws a field of a menu line and keeps its state in two words: Layout holds the columns,
 * alignment and flags, EditWord the cursor column and the editing bit. Bit 31 is kSubMenuClk in
 * Layout but kEditing in EditWord, so the two words must not be mixed up. A name edit begins at
 * the first StepNameCharacter, keeps its text in the static NameEditBuffer and not in the item, is
 * drawn by Render and ends with FinishNameEdit or CancelNameEdit.
 */
#include "plugin/menu/items/CMenuItem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "plugin/core/values/TextAlign.h"
#include "plugin/core/values/Variant.h"
#include "plugin/core/streams/WordStream.h"
#include "plugin/menu/commands/CMenuCommand.h"
#include "plugin/menu/display/CMenuDisplay.h"
#include "plugin/menu/pages/CMenuLine.h"
#include "plugin/menu/pages/CMenuPage.h"
#include "plugin/menu/display/DisplayLines.h"
#include "plugin/menu/commands/MenuCodes.h"
#include "plugin/menu/items/NameEditBuffer.h"
#include "plugin/menu/display/PanelHooks.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/performance/UuidKeys.h"

namespace {
constexpr char kRelayCharacter = 15;
constexpr char kSubMenuCharacter = 8;
constexpr char kSubMenuClkCharacter = 12;
constexpr uint32_t kTextCharacters = 1;
}  // namespace

CMenuItem::~CMenuItem() {
  // No watch entry may outlive the item.
  if (CMenuDisplay* display = GetDisplay()) display->UnwatchItem(this);
}

CPersistent* CMenuItem::Create() { return new (std::nothrow) CMenuItem(); }

int CMenuItem::Read(WordStream& stream) {
  CMenuCommandTarget::Read(stream);
  stream.ReadWord(&Layout);
  return 1;
}

void CMenuItem::Write(WordStream& stream) {
  CMenuCommandTarget::Write(stream);
  stream.WriteWord(&Layout);
}

void CMenuItem::SetColumns(int32_t start, int32_t end) {
  // Each column is cut to one byte and the upper half with the flags stays: columns 5 and 20 turn
  // the default layout 0x31000000 into 0x31001405.
  Layout = (Layout & ~0xFFFFu) | (static_cast<uint32_t>(start) & 0xFF) | (static_cast<uint32_t>(end) & 0xFF) << 8;
}

void CMenuItem::SetAlignment(uint32_t alignment) {
  // The mask after the shift keeps a value above 15 from spilling into kSelectable and the flags
  // above it.
  Layout = (Layout & ~kAlignmentMask) | ((alignment << kAlignmentShift) & kAlignmentMask);
}

CModule* CMenuItem::ModuleOfKey(const UuidRef& key) const {
  // Tested before the performance is looked up, so an empty key finds the owner module even when
  // that module has no performance.
  if (IsZeroKey(key)) return OwnerModule;
  CPerformance* performance = OwnerModule != nullptr ? OwnerModule->OwnerPerformance() : nullptr;
  if (performance == nullptr) return nullptr;
  if (IsZeroUuid(key)) return performance->ModuleByContextID(static_cast<int32_t>(key.contextId));
  return performance->ModuleByUUID(key);
}

CMenuLine* CMenuItem::Line() const { return dynamic_cast<CMenuLine*>(Parent); }

CMenuPage* CMenuItem::Page() const {
  CMenuLine* line = Line();
  return line != nullptr ? line->Page() : nullptr;
}

bool CMenuItem::HasFocus() {
  CMenuLine* line = Line();
  return line != nullptr && line->IsItemFocused(this);
}

void CMenuItem::Render(char* buffer, int width) {
  if (!IsEditing() || buffer == nullptr) return;
  // Copies raw characters without a terminator; a negative width copies nothing.
  std::memcpy(buffer, NameEditBuffer::Text(), static_cast<size_t>(std::clamp(width, 0, NameEditBuffer::kLength)));
}

int CMenuItem::Align(char* buffer, int length, int width) {
  switch (GetAlignment()) {
    case kRight: return AlignTextRight(buffer, length, width);
    // Zero fill falls to the default and is not shifted here; RenderNumber treats it before it
    // calls Align.
    case kCentre: return AlignTextCenter(buffer, length, width);
    default: return 0;
  }
}

void CMenuItem::RenderText(const Variant& text, char* buffer, int width) {
  if (buffer == nullptr || width <= 0) return;
  int length = 0;
  if ((Layout & (kSubMenu | kSubMenuClk | kRelayMark)) == 0) {
    length = text.Format(buffer, width);
  } else {
    CMenuDisplay* display = GetDisplay();
    if (display != nullptr && display->CharacterMode != kTextCharacters)
      display->SetCharacterMode(kTextCharacters);
    else
      SetTextCharacters();
    // One column holds one mark, so the relay mark wins over the submenu marks; the performance
    // parameter item sets it for a single draw.
    const char mark = (Layout & kRelayMark) != 0 ? kRelayCharacter
                      : (Layout & kSubMenu) != 0  ? kSubMenuCharacter
                                                  : kSubMenuClkCharacter;
    buffer[0] = mark;
    length = 1;
    // Text that is not a string is left out and the mark stands alone. In 8 columns a string gets
    // the 7 after the mark.
    if (text.IsString() && width > 1) length += text.Format(buffer + 1, width - 1);
    else if (width > 1) buffer[1] = '\0';
  }
  SetCursorPos(Align(buffer, length, width));
}

void CMenuItem::RenderText(const char* text, char* buffer, int width) {
  Variant value;
  value.SetCString(text);
  RenderText(value, buffer, width);
}

void CMenuItem::RenderNumber(int32_t value, char* buffer, int width) {
  if (buffer == nullptr || width <= 0) return;
  char text[16];
  // The longest value, -2147483648, takes 11 characters and a terminator, so 16 are enough and the
  // result is the true length.
  const int full = std::snprintf(text, sizeof text, "%d", value);
  // Only the field's columns are written: a number longer than the field
  // shows its first digits.
  const int length = std::min(full, width);
  std::memcpy(buffer, text, static_cast<size_t>(length));
  // A number that fills the field gets no terminator, as that would land in the column after it.
  if (length < width) buffer[length] = '\0';
  const uint32_t alignment = GetAlignment();
  // The digits move to the right end and zeros fill the gap: 42 in five columns becomes 00042.
  if (alignment == kZeroFill) {
    const int shift = AlignTextRight(buffer, length, width);
    if (shift > 0) std::memset(buffer, '0', static_cast<size_t>(shift));
    SetCursorPos(0);
    return;
  }
  const int shift = Align(buffer, length, width);
  SetCursorPos(alignment == kRight || alignment == kCentre ? shift : 0);
}

// Starts the edit on the first step, then moves the character under the cursor by delta within 32
// to 126. Beyond '~' it wraps to the space. Below 32, a character above the space becomes 'z';
// otherwise the first change of an edit gives 'A', later a space becomes '~' and an empty column
// repeats the last character set. So a space stepped by -1 gives 'A' at first and '~' afterwards.
void CMenuItem::StepNameCharacter(const Variant& text, int32_t delta) {
  char* name = NameEditBuffer::Text();
  char& last = NameEditBuffer::LastCharacter();
  if (!IsEditing()) {
    EditWord |= kEditing;
    NameEditBuffer::Clear();
    text.Format(name, NameEditBuffer::kLength);
    last = 0;
  }
  const int32_t p = CursorPos();
  // The buffer has 40 characters: the cursor edits only within them.
  if (p >= EndPos() || p >= NameEditBuffer::kLength) return;
  // Read as signed, a byte above 127 is negative and takes the branch below 32 unless delta lifts
  // it out.
  const int32_t c = static_cast<signed char>(name[p]);
  const int32_t n = c + delta;
  char now;
  if (n < 32) {
    if (c > 32) now = 'z';
    else if (last == 0) now = 'A';
    else if (c != 0) now = '~';
    else now = last;
  } else {
    now = static_cast<char>(n > 126 ? 32 : n);
  }
  name[p] = now;
  last = now;
}

void CMenuItem::StepNameCharacter(const char* text, int32_t delta) {
  Variant value;
  value.SetCString(text);
  StepNameCharacter(value, delta);
}

void CMenuItem::FinishNameEdit(Variant& out) {
  CMenuLine* line = Line();
  const int32_t scroll = line != nullptr ? line->Scroll : 0;
  const int64_t start = std::min<int64_t>(static_cast<int64_t>(StartPos()) - scroll, DisplayLines::kWidth);
  const int64_t end = std::min<int64_t>(static_cast<int64_t>(EndPos()) - scroll, DisplayLines::kWidth);
  // A field without visible columns, for example one scrolled wholly past the right edge so that
  // both ends are cut to kWidth, leaves out unchanged; the edit ends all the same.
  if (start != end) {
    char name[NameEditBuffer::kLength + 1];
    std::memcpy(name, NameEditBuffer::Text(), NameEditBuffer::kLength);
    // The edit buffer can be full to its last character, so the copy adds the terminator that
    // SetCString needs.
    name[NameEditBuffer::kLength] = '\0';
    out.SetCString(name);
  }
  EditWord &= ~kEditing;
}

int CMenuItem::Execute(CMenuCommand* command, CMenuEvent* event) {
  if (command == nullptr) return 0;
  bool handled = true;
  switch (command->Code()) {
    case MenuCode::kCursorRight: {
      // The sum is formed in 64 bits so that a large argument cannot overflow. In columns 5 to 20
      // the cursor stops at 15: from 14, a step of 3 gives 15.
      const int64_t moved = std::min<int64_t>(static_cast<int64_t>(CursorPos()) + command->IntArgument(0),
                                              EndPos() - StartPos());
      SetCursorPos(static_cast<int32_t>(moved));
      break;
    }
    case MenuCode::kCursorLeft:
      SetCursorPos(static_cast<int32_t>(
          std::max<int64_t>(static_cast<int64_t>(CursorPos()) - command->IntArgument(0), 0)));
      break;
    case MenuCode::kPutCursor: {
      if (command->ArgumentCount() > 0) return 0;
      CMenuLine* line = Line();
      CMenuPage* page = Page();
      // A page is reached through the line, so line is not null here. A line that is not in row 0
      // is taken to be in row 1.
      if (page != nullptr) page->SetCursor(page->GetRowLine(0) != line ? 1 : 0, line->ItemIndex(this), true);
      break;
    }
    case MenuCode::kShowItem: {
      const int32_t show = command->IntArgument(0);
      // 0 hides the item, a positive argument shows it and a negative one toggles it.
      const bool visible = show >= 0 ? show != 0 : !IsVisible();
      Layout = visible ? (Layout | kVisible) : (Layout & ~kVisible);
      break;
    }
    default:
      handled = false;
  }
  // A command marked as not handled has taken effect here and still goes on to the base class.
  if (handled && !command->IsNotHandled()) return 1;
  return CMenuCommandTarget::Execute(command, event);
}
