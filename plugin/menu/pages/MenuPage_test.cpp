// Pages, lines and items: entering, cursor and scrolling, focus moves,
// rendering into the 40 columns, name editing, module items, stored bodies.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/hvwindows/DebugOutput.h"
#include "plugin/core/objects/CoreError.h"
#include "plugin/core/streams/MemoryWordStream.h"
#include "plugin/core/values/TestWords.h"
#include "plugin/menu/display/DisplayLines.h"
#include "plugin/menu/MenuTestSupport.h"
#include "plugin/menu/items/NameEditBuffer.h"

namespace {

using Tags = std::vector<int32_t>;

CMenuTextItem* Selectable(int32_t start, int32_t end, const char* text = "") {
  CMenuTextItem* item = TextItem(start, end, text);
  item->Layout |= CMenuItem::kSelectable;
  return item;
}

CMenuTextItem* Plain(int32_t start, int32_t end, const char* text = "") {
  CMenuTextItem* item = TextItem(start, end, text);
  item->Layout &= ~CMenuItem::kSelectable;
  return item;
}

class Pages : public MenuWorld {
 protected:
  int Run(CMenuCommandTarget* target, CMenuCommand* command) {
    std::unique_ptr<CMenuCommand> owned(command);
    return target->Execute(owned.get(), nullptr);
  }
};

TEST_F(Pages, EnteringANewPageFocusesLineOneQuietlyThenTellsTheDisplay) {
  CMenuTextItem* first = Plain(0, 3);
  CMenuTextItem* second = Selectable(4, 8);
  for (CMenuTextItem* item : {first, second}) {
    item->AddHandler(Recorder(4, 40));
    item->AddHandler(Recorder(5, 50));
  }
  CMenuLine* line1 = Line({first, second});
  line1->Focused = -1;
  CMenuPage* page = AddPage(Page(6, {Line({Selectable(0, 1)}), line1}));
  display->AddHandler(Recorder(2, 2));
  display->AddHandler(Recorder(1, 1));
  display->GoToPage(6, -1, 0);
  EXPECT_EQ(page->CursorRow(), 1);
  EXPECT_EQ(page->GetFocusedItem(), second);
  EXPECT_EQ(panel.Tags(), (Tags{2, 1}));
  EXPECT_TRUE(second->HasFocus());
  EXPECT_FALSE(page->LineAt(0)->ItemAt(0)->HasFocus());
}

TEST_F(Pages, CursorAndScrollCommandsOnFourLines) {
  CMenuPage* page = AddPage(
      Page(0, {Line({Selectable(0, 1)}), Line({Selectable(0, 1)}), Line({Selectable(0, 1)}), Line({Selectable(0, 1)})}));
  display->ResetCurrentPage();
  display->GoToPage(0, -1, 0);
  struct Step {
    int32_t code;
    int32_t row0, row1, cursor;
  };
  const Step steps[] = {
      {13, 1, 2, 1},  // cursor on row 1: the page scrolls down
      {13, 2, 3, 1},
      {13, 2, 3, 1},  // row 1 shows the last line: nothing moves
      {12, 2, 3, 0},  // the cursor goes up to row 0
      {12, 1, 2, 0},  // then the page scrolls up
      {12, 0, 1, 0},
      {12, 0, 1, 0},  // at the top
      {13, 0, 1, 1},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(Run(page, Command(s.code)), 1);
    EXPECT_EQ(page->GetRowLineIndex(0), s.row0) << s.code;
    EXPECT_EQ(page->GetRowLineIndex(1), s.row1) << s.code;
    EXPECT_EQ(page->CursorRow(), s.cursor) << s.code;
  }
}

TEST_F(Pages, RowLineMovesOfAnyDeltaEndAtTheLimits) {
  CMenuPage* page = AddPage(Page(0, {Line({Selectable(0, 1)}), Line({Selectable(0, 1)}), Line({Selectable(0, 1)}),
                                     Line({Selectable(0, 1)}), Line({Selectable(0, 1)})}));
  display->ResetCurrentPage();
  display->GoToPage(0, -1, 0);
  const struct {
    CMenuCommandTarget* target;
    CMenuCommand* command;
    int32_t row0;
  } steps[] = {
      {display, Command(14, {0, INT32_MAX}), 4},  // far past the end: the last line
      {display, Command(14, {0, INT32_MAX}), 4},  // from line 4 too: never a wrap below the start
      {page, Command(14, {0, INT32_MAX}), 4},
      {page, Command(14, {0, INT32_MAX, 0, 3}), 2},  // a page takes its limit as argument 3
      {display, Command(14, {0, INT32_MAX, 0, 1}), 4},
      {page, Command(14, {0, INT32_MIN}), 0},  // far before the start: the lowest line
  };
  for (const auto& s : steps) {
    std::unique_ptr<CMenuCommand> owned(s.command);
    EXPECT_EQ(s.target->Execute(owned.get(), nullptr), 1);
    EXPECT_EQ(page->GetRowLineIndex(0), s.row0) << owned->IntArgument(1);
  }
}

TEST_F(Pages, RowLinesMoveWithinLimitsAndTheCursorIsPut) {
  CMenuPage* page = AddPage(Page(0, {Line({Selectable(0, 1)}), Line({Selectable(0, 1), Selectable(2, 3)}),
                                     Line({Selectable(0, 1)}), Line({Selectable(0, 1)}), Line({Selectable(0, 1)})}));
  display->ResetCurrentPage();
  display->GoToPage(0, -1, 0);
  struct Step {
    CMenuCommandTarget* target;
    CMenuCommand* command;
    int32_t row0, row1, cursor;
  };
  const Step steps[] = {
      {display, Command(14, {0, 2}), 2, 1, 0},          // display: row 0 two lines on, the cursor follows
      {display, Command(14, {1, 10}), 2, 4, 1},         // limited to the last line
      {display, Command(14, {1, -10, 1}), 2, 1, 1},     // and to the lowest line given
      {display, Command(14, {1, 1, 0, 0, 2}), 2, 1, 1}, // a limit of 2 keeps line 1
      {page, Command(14, {0, -5}), 0, 1, 1},            // page: row 0 up to line 0, the cursor stays
      {page, Command(14, {1, 2, 0, 3}), 0, 2, 1},       // the cursor row's line, limit 3
      {page, Command(27, {1, 1}), 0, 2, 1},             // cursor to row 1, item 1
  };
  for (const Step& s : steps) {
    std::unique_ptr<CMenuCommand> owned(s.command);
    EXPECT_EQ(s.target->Execute(owned.get(), nullptr), 1);
    EXPECT_EQ(page->GetRowLineIndex(0), s.row0) << owned->Code();
    EXPECT_EQ(page->GetRowLineIndex(1), s.row1) << owned->Code();
    EXPECT_EQ(page->CursorRow(), s.cursor) << owned->Code();
  }
  EXPECT_EQ(page->LineAt(2)->Focused, 1);
  // Command 27 at a line or an item puts the cursor on it; with too many
  // arguments they answer 0 and change nothing.
  CMenuLine* top = page->LineAt(0);
  EXPECT_EQ(Run(top, Command(27, {0, 0})), 0);
  EXPECT_EQ(page->CursorRow(), 1);
  EXPECT_EQ(Run(top, Command(27, {0})), 1);
  EXPECT_EQ(page->CursorRow(), 0);
  CMenuItem* second = page->LineAt(2)->ItemAt(0);
  EXPECT_EQ(Run(second, Command(27, {1})), 0);
  EXPECT_EQ(Run(second, Command(27)), 1);
  EXPECT_EQ(page->CursorRow(), 1);
  EXPECT_EQ(page->GetFocusedItem(), second);
  // Command 16 shifts the line.
  Run(top, Command(16, {4}));
  Run(top, Command(16));
  EXPECT_EQ(top->Scroll, 3);
}

TEST_F(Pages, ControllerModulesAreSelectedByContextID) {
  CModule* module = AddModule(2, "Two");
  auto* item = new CMenuModuleItem();
  CMenuTextItem* text = Plain(0, 1);
  AddPage(Page(0, {Line({item, text})}), module);
  Run(text, Command(6));  // the owner module's ContextID
  EXPECT_EQ(display->ControllerContextID, 2);
  Run(text, Command(6, {9}));
  EXPECT_EQ(display->ControllerContextID, 9);
  Run(item, Command(20, {50}));
  Run(item, Command(6));  // the module item's key
  EXPECT_EQ(display->ControllerContextID, 50);
  // Command 24 with source 5 takes the display's controller module.
  Run(text, Command(6, {2}));
  Run(item, Command(24, {5}));
  EXPECT_EQ(item->GetModule(), module);
  EXPECT_EQ(display->ControllerModule(), module);
}

TEST_F(Pages, RowLinesOutsideAByteLeaveTheStateAlone) {
  CMenuPage* page = AddPage(Page(0, {}));
  const uint32_t state = page->State;
  page->SetRowLine(0, -1, true);
  page->SetRowLine(1, 256, true);
  // Command 14 on a page without lines limits the row to -1.
  Run(page, Command(14, {0, 1}));
  EXPECT_EQ(page->State, state);
}

TEST_F(Pages, FocusMovesScrollTheLineToTheItem) {
  CMenuTextItem* near = Selectable(0, 40);
  CMenuTextItem* far = Selectable(30, 46);
  CMenuLine* line = Line({near, Plain(41, 42), far});
  AddPage(Page(0, {Line({Plain(0, 1)}), line}));
  EXPECT_EQ(line->FocusNext(1, false), 2);
  EXPECT_EQ(line->Scroll, 6);
  EXPECT_EQ(line->FocusPrevious(1, false), 0);
  EXPECT_EQ(line->Scroll, 0);
  EXPECT_EQ(line->FocusFirstSelectable(false), 0);
  EXPECT_EQ(line->Scroll, 0);
  // Nothing selectable in that direction: -1, nothing changes.
  EXPECT_EQ(line->FocusPrevious(1, false), -1);
  EXPECT_EQ(line->Focused, 0);
  EXPECT_EQ(line->FocusNext(0, false), 0);
  // Line command 10 on the last selectable item answers 1 and stays.
  line->FocusLastSelectable(false);
  EXPECT_EQ(Run(line, Command(10)), 1);
  EXPECT_EQ(line->Focused, 2);
  // Steps of any size from a stored command find nothing beyond the ends
  // (the sanitizer tree stops on an index that overflows).
  for (int32_t step : {INT32_MAX, INT32_MIN}) {
    EXPECT_EQ(line->FocusNext(step, false), -1) << step;
    EXPECT_EQ(line->FocusPrevious(step, false), -1) << step;
    EXPECT_EQ(line->Focused, 2);
  }
}

TEST_F(Pages, FocusEventsGoToTheOldAndNewItemAndTheDisplay) {
  CMenuTextItem* a = Selectable(0, 2);
  CMenuTextItem* b = Selectable(3, 5);
  a->AddHandler(Recorder(4, 4));
  b->AddHandler(Recorder(5, 5));
  display->AddHandler(Recorder(1, 1));
  CMenuPage* page = AddPage(Page(0, {Line({Plain(0, 1)}), Line({a, b})}));
  display->ResetCurrentPage();
  display->GoToPage(0, -1, 0);
  panel.calls.clear();
  Run(page, Command(10));
  EXPECT_EQ(panel.Tags(), (Tags{4, 5, 1}));
  panel.calls.clear();
  page->SetCursor(1, 1, true);  // the same item: no events
  EXPECT_TRUE(panel.Tags().empty());
}

TEST_F(Pages, AnItemScrolledPastColumnZeroWritesNothingBeforeIt) {
  CMenuLine* top = Line({Plain(30, 40, "0123456789")});
  CMenuLine* bottom = Line({Plain(0, 10, "abcdefghij"), Plain(12, 14, "xy")});
  bottom->Scroll = 3;
  AddPage(Page(0, {top, bottom}));
  display->Redraw();
  EXPECT_EQ(DisplayLines::Line1()[39], '9');
  EXPECT_EQ(std::string(DisplayLines::Line2(), 12), "defghij  xy ");
}

TEST_F(Pages, PagesRenderThePanelCursor) {
  CMenuTextItem* item = Selectable(5, 9, "ab");
  item->SetAlignment(CMenuItem::kRight);
  AddPage(Page(0, {Line({Plain(0, 1)}), Line({item})}));
  panel.calls.clear();
  display->Redraw();
  EXPECT_EQ(panel.calls, (std::vector<std::string>{"cursor 1 7"}));
}

struct RenderCase {
  const char* text;  // null: render the number
  int32_t number;
  uint32_t alignment;
  uint32_t extra;
  int width;
  const char* shown;
  int32_t cursor;
};

TEST(MenuItems, RenderingIntoAField) {
  FillMenuObjectTypes();
  const RenderCase cases[] = {
      {"ab", 0, CMenuItem::kRight, 0, 6, "    ab", 4},
      {"ab", 0, CMenuItem::kCentre, 0, 6, "  ab  ", 2},
      {"abcdef", 0, CMenuItem::kLeft, 0, 4, "abcd", 0},
      {"x", 0, CMenuItem::kLeft, CMenuItem::kSubMenu, 3, "\x08x ", 0},
      {"x", 0, CMenuItem::kLeft, CMenuItem::kSubMenuClk, 3, "\x0cx ", 0},
      {"x", 0, CMenuItem::kLeft, CMenuItem::kRelayMark | CMenuItem::kSubMenu, 3, "\x0fx ", 0},
      {nullptr, -5, CMenuItem::kZeroFill, 0, 4, "00-5", 0},
      {nullptr, 7, CMenuItem::kRight, 0, 4, "   7", 3},
      {nullptr, 1234567, CMenuItem::kLeft, 0, 4, "1234", 0},
      {nullptr, -1234567, CMenuItem::kZeroFill, 0, 3, "-12", 0},
  };
  for (const RenderCase& c : cases) {
    CMenuItem item;
    item.SetAlignment(c.alignment);
    item.Layout |= c.extra;
    char field[16];
    std::memset(field, ' ', sizeof field);
    if (c.text != nullptr)
      item.RenderText(c.text, field, c.width);
    else
      item.RenderNumber(c.number, field, c.width);
    std::string shown(field, static_cast<size_t>(c.width));
    for (char& ch : shown)
      if (ch == '\0') ch = ' ';
    EXPECT_EQ(shown, c.shown) << (c.text != nullptr ? c.text : std::to_string(c.number));
    EXPECT_EQ(field[c.width], ' ') << "wrote past its field";
    EXPECT_EQ(item.CursorPos(), c.cursor);
  }
}

TEST(MenuItems, NewItemsAndTheirCursorAndVisibility) {
  FillMenuObjectTypes();
  CMenuItem item;
  EXPECT_EQ(item.GetAlignment(), CMenuItem::kLeft);
  EXPECT_TRUE(item.IsSelectable());
  EXPECT_TRUE(item.IsVisible());
  EXPECT_EQ(item.EndPos() - item.StartPos(), 0);
  std::unique_ptr<CMenuCommand> left(Command(8));
  EXPECT_EQ(item.Execute(left.get(), nullptr), 1);
  EXPECT_EQ(item.CursorPos(), 255);  // 0 - 1 in eight bits
  item.SetColumns(2, 6);
  std::unique_ptr<CMenuCommand> right(Command(8, {9}));
  item.Execute(right.get(), nullptr);
  EXPECT_EQ(item.CursorPos(), 4);
  std::unique_ptr<CMenuCommand> toggle(Command(31));
  item.Execute(toggle.get(), nullptr);
  EXPECT_FALSE(item.IsVisible());
  item.Execute(toggle.get(), nullptr);
  EXPECT_TRUE(item.IsVisible());
  std::unique_ptr<CMenuCommand> hide(Command(31, {0}));
  item.Execute(hide.get(), nullptr);
  EXPECT_FALSE(item.IsVisible());
}

TEST(MenuItems, StepsOfANameEdit) {
  FillMenuObjectTypes();
  CMenuItem item;
  item.SetColumns(0, 45);
  item.StepNameCharacter("  ", -1);  // a blank, nothing typed yet
  EXPECT_EQ(NameEditBuffer::Text()[0], 'A');
  item.SetCursorPos(1);
  item.StepNameCharacter("ignored while editing", -1);  // a blank after a typed one
  EXPECT_EQ(NameEditBuffer::Text()[1], '~');
  item.StepNameCharacter("", 1);  // past '~'
  EXPECT_EQ(NameEditBuffer::Text()[1], ' ');
  item.SetCursorPos(0);
  item.StepNameCharacter("", -100);  // a letter far below blank
  EXPECT_EQ(NameEditBuffer::Text()[0], 'z');
  // Beyond the buffer's 40 characters nothing changes.
  item.SetCursorPos(40);
  const char terminator = NameEditBuffer::Text()[40];
  item.StepNameCharacter("", 5);
  EXPECT_EQ(NameEditBuffer::Text()[40], terminator);
  Variant name;
  item.FinishNameEdit(name);
  EXPECT_STREQ(name.GetCString(), "z ");
  EXPECT_FALSE(item.IsEditing());
}

TEST(MenuItems, AFinishedEditReadsAtMostFortyCharacters) {
  FillMenuObjectTypes();
  CMenuItem item;
  item.SetColumns(0, 45);
  item.StepNameCharacter(std::string(60, 'q').c_str(), 0);
  Variant name;
  item.FinishNameEdit(name);
  EXPECT_EQ(name.GetLength(), 40);
}

TEST_F(Pages, ModuleItemsFilterAndStep) {
  for (int32_t id : {1, 2, 50, 91, 95, 100, 110}) AddModule(id, ("M" + std::to_string(id)).c_str());
  auto* item = new CMenuModuleItem();
  item->SetColumns(0, 10);
  AddPage(Page(0, {Line({item})}));
  struct Filter {
    int32_t mode;
    std::vector<int32_t> accepted;
  };
  const Filter filters[] = {
      {1, {1, 2, 50, 110}}, {2, {1, 2}}, {3, {110}}, {4, {91, 95}}, {105, {100}},
      {6, {91}},            {7, {95}},   {8, {1, 2, 50, 91, 95, 100, 110}}, {0, {1, 2, 50, 91, 95, 100, 110}},
  };
  for (const Filter& f : filters) {
    item->DisplayMode = f.mode;
    std::vector<int32_t> accepted;
    for (int32_t id : {1, 2, 50, 91, 95, 100, 110})
      if (item->MatchesModuleFilter(id)) accepted.push_back(id);
    EXPECT_EQ(accepted, f.accepted) << f.mode;
  }
  // The empty key names the owner module (the performance, not in the list):
  // a step forward starts at the first module, one back finds none.
  item->DisplayMode = 2;
  Run(item, Command(21, {-1}));
  EXPECT_EQ(item->GetModule(), &performance);
  Run(item, Command(21, {3}));
  EXPECT_EQ(item->GetModule()->ContextID(), 1);
  Run(item, Command(21, {1}));
  EXPECT_EQ(item->GetModule()->ContextID(), 2);
  Run(item, Command(21, {1}));  // none further passes: the key stays
  EXPECT_EQ(item->GetModule()->ContextID(), 2);
  Run(item, Command(20, {95}));
  EXPECT_EQ(item->GetModule()->ContextID(), 95);
  char field[11] = {};
  item->Render(field, 10);
  EXPECT_STREQ(field, "M95");
  Run(item, Command(20, {77}));  // no module there: renders nothing
  std::memset(field, '.', 10);
  item->Render(field, 10);
  EXPECT_EQ(field[0], '.');
  // Command 24 with source 1 takes the module of the page's focused item.
  Run(item, Command(20, {50}));
  auto* other = new CMenuModuleItem();
  other->SetColumns(0, 5);
  AddPage(Page(1, {Line({Plain(0, 1)}), Line({other})}));
  display->GoToPage(1, -1, 0);
  Run(other, Command(24, {0, 0}));  // line 0, item 0 of its own page: not a module item
  EXPECT_EQ(other->GetModule(), &performance);
}

TEST_F(Pages, TextItemsShowModuleNamesAndDriveSpace) {
  CModule* module = AddModule(91, "Delay");
  CMenuTextItem* name = Plain(0, 10);
  name->DisplayMode = CMenuTextItem::kModuleName;
  AddPage(Page(0, {Line({name})}), module);
  char field[11] = {};
  name->Render(field, 10);
  EXPECT_STREQ(field, "Delay1");  // the display name given on attaching
  CMenuTextItem space;
  space.DisplayMode = CMenuTextItem::kCardFree;
  space.SetColumns(0, 10);
  std::memset(field, 0, sizeof field);
  space.Render(field, 10);
  EXPECT_STREQ(field, "2097151");
}

TEST(MenuBodies, ALineEndsAtAnEntryThatIsNoMenuItem) {
  FillMenuObjectTypes();
  DebugOutputCapture debug;
  const uint32_t textItem[] = {17, 0, 0, 0x31000A00, 0, 0x01000002, 0x61};  // "a" at 0-10
  std::vector<uint32_t> words{0, 0, 2};  // page: no handlers, two lines
  // Line 0: three entries; the second is a parameter (type 28).
  words.insert(words.end(), {0, 0, 3});
  words.insert(words.end(), std::begin(textItem), std::end(textItem));
  words.insert(words.end(), {28, 0, 0, 0});
  words.insert(words.end(), std::begin(textItem), std::end(textItem));
  // Line 1, which is never read.
  words.insert(words.end(), {0, 0, 0});
  MemoryWordStream in;
  LoadWords(in, words);
  CMenuPage page;
  EXPECT_EQ(page.Read(in), 1);
  ASSERT_EQ(page.LineCount(), 1);
  EXPECT_EQ(page.LineAt(0)->ItemCount(), 1);
  EXPECT_EQ(page.LineAt(0)->Focused, 0);
  EXPECT_EQ(debug.Text(), CoreErrorText(kErrorSerialisation));
}

TEST(MenuBodies, PagesAndLinesRoundTrip) {
  FillMenuObjectTypes();
  std::unique_ptr<CMenuPage> page(Page(0, {Line({Plain(0, 3, "abc"), Selectable(4, 9, "de")})}));
  page->AddHandler(Handler(10, {Command(13)}));
  MemoryWordStream out;
  page->Write(out);
  const std::vector<uint32_t> words = StreamWords(out);
  EXPECT_EQ(std::vector<uint32_t>(words.begin(), words.begin() + 8),
            (std::vector<uint32_t>{0, 1, 0x4000000A, 1, 13, 1, 0, 0}));
  CMenuPage copy;
  MemoryWordStream in;
  LoadWords(in, words);
  copy.Read(in);
  ASSERT_EQ(copy.LineCount(), 1);
  CMenuLine* line = copy.LineAt(0);
  ASSERT_EQ(line->ItemCount(), 2);
  EXPECT_EQ(line->Focused, 1);
  EXPECT_STREQ(static_cast<CMenuTextItem*>(line->ItemAt(0))->Text.GetCString(), "abc");
  EXPECT_EQ(line->ItemAt(1)->Layout, page->LineAt(0)->ItemAt(1)->Layout);
  MemoryWordStream again;
  copy.Write(again);
  EXPECT_EQ(StreamWords(again), words);
}

}  // namespace
