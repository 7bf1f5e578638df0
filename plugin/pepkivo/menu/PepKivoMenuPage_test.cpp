// Lines and pages as scripts build them, and a module's pages taken out.
#include <gtest/gtest.h>

#include <memory>

#include "plugin/pepkivo/menu/MenuScriptFixture.h"

namespace {

// Gives each test an empty line on the fixture's page, again made through the script method, for
// the item rows to work on.
class LineRows : public MenuScriptFixture {
 protected:
  void SetUp() override {
    MenuScriptFixture::SetUp();
    line = Made<CMenuLine>(Call(page, "AddLine"));
  }
  // Joins the items' texts in list order, so one string comparison checks a whole arrangement. The
  // cast is unchecked: the line may hold nothing but text items when this is called.
  std::string Order() const {
    std::string order;
    for (int32_t i = 0; i < line->ItemCount(); ++i)
      order += static_cast<CMenuTextItem*>(line->ItemAt(i))->Text.GetCString();
    return order;
  }
  CMenuLine* line = nullptr;
};

int g_performancesMade = 0;
// Goes into the type table in place of the usual maker of performances. The counter then shows
// whether AddItem made one, even if it was deleted again before the call returned.
CPersistent* CountedPerformance() {
  ++g_performancesMade;
  return new CPerformance();
}

TEST_F(LineRows, AddItemMakesOnlyMenuItems) {
  auto* text = Made<CMenuTextItem>(Call(line, "AddItem", {Int(17)}));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(line->ItemAt(0), text);
  // With no module given, the item takes the line as its parent and the line's module as its own.
  EXPECT_EQ(text->Parent, line);
  EXPECT_EQ(text->OwnerModule, module);

  // Given a module, the item is attached to it.
  CModule* other = new CModule();
  performance.AppendModule(other);
  auto* second = Made<CMenuItem>(Call(line, "AddItem", {Int(10), Obj(other)}));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->OwnerModule, other);
  EXPECT_EQ(second->Parent, line);
  // A null module is the same as none: the call succeeds instead of failing the class check.
  EXPECT_NE(Made<CMenuItem>(Call(line, "AddItem", {Int(18), Nothing()})), nullptr);
  EXPECT_EQ(line->ItemCount(), 3);

  // Types that are no item answer null and change nothing; a performance is
  // never even made (it would detach the MIDI engine).
  ObjectTypeTable::Fill({KIVO_MODEL_OBJECT_TYPES, KIVO_MENU_OBJECT_TYPES, {kObjectTypePerformance, &CountedPerformance}});
  // 10 is made above, so 9 tests the number just below an accepted one. -1 turns into a very large
  // unsigned number and has to be refused like the rest.
  for (long type : {9L, 6L, 8L, 0L, -1L, 54L, 1000L}) EXPECT_EQ(Text(line, "AddItem", {Int(type)}), "null") << type;
  EXPECT_EQ(g_performancesMade, 0);
  EXPECT_EQ(line->ItemCount(), 3);

  // The page is a valid object but its wrapper is of the wrong class. This and the mistyped number
  // below fail before an item is made, so the count stays at 3.
  EXPECT_EQ(Text(line, "AddItem", {Int(17), Obj(page)}),
            "error: PepArgDispatchException PepKivoMenuLine::AddItem RIOObject PepKivoModule 2");
  EXPECT_EQ(Text(line, "AddItem", {Str("17")}), "error: PepArgTypeException PepKivoMenuLine::AddItem Type 1 1");
  EXPECT_EQ(line->ItemCount(), 3);
}

TEST_F(LineRows, ItemsOfADeletedModuleTakeTheirLinesModule) {
  CModule* other = new CModule();
  performance.AppendModule(other);
  other->AttachToPerformance(&performance);
  auto* item = Made<CMenuItem>(Call(line, "AddItem", {Int(10), Obj(other)}));
  // A whole line is moved to the other module as well, so that the test covers both levels: an
  // item falling back to its line's module and a line falling back to its page's.
  CMenuLine* moved = Made<CMenuLine>(Call(page, "AddLine"));
  Call(moved, "SetKivoModule", {Obj(other)});
  // Makes sure the item really names the module about to go; otherwise the checks after the
  // deletion would prove nothing.
  ASSERT_EQ(item->OwnerModule, other);
  performance.RemoveModule(other);
  other->Delete();
  EXPECT_EQ(item->OwnerModule, module);
  EXPECT_EQ(moved->OwnerModule, module);
  EXPECT_EQ(Call(item, "GetKivoModule")->Object(), module);
  // Casting through CMenuCommandTarget picks the RIOObject of that base, which is the pointer the
  // script's answer holds.
  EXPECT_EQ(Call(item, "Display")->Object(), static_cast<RIOObject*>(static_cast<CMenuCommandTarget*>(display)));
  display->Redraw();  // nothing reads the freed module (sanitizer tree)
}

TEST_F(LineRows, ItemIndexMovesAnItemBeforeTheOneAtTheNewIndex) {
  CMenuTextItem* items[4];
  const char* names[] = {"A", "B", "C", "D"};
  for (int i = 0; i < 4; ++i) {
    items[i] = Made<CMenuTextItem>(Call(line, "AddItem", {Int(17)}));
    items[i]->SetText(names[i]);
  }
  // B starts at 1. Moved to 3 it goes before D and ends at 2, since its old place closes up; 1 is
  // its own place and changes nothing. 4 and 9 both lie past the list and mean the end, and -1
  // means the start.
  const struct {
    long to;
    const char* order;
  } moves[] = {{3, "ACBD"}, {0, "BACD"}, {1, "ABCD"}, {9, "ACDB"}, {-1, "BACD"}, {4, "ACDB"}};
  for (const auto& m : moves) {
    // Start from A, B, C, D each time, moving B.
    for (int i = 0; i < 4; ++i) line->Items.SetAt(i, items[i]);
    // The answer is the position before the move, so it is 1 in all cases.
    EXPECT_EQ(Text(line, "ItemIndex", {Obj(items[1]), Int(m.to)}), "1") << m.to;
    EXPECT_EQ(Order(), m.order) << m.to;
  }
  EXPECT_EQ(line->ItemCount(), 4);

  // An item elsewhere is not in the line and does not move.
  CMenuLine* other = Made<CMenuLine>(Call(page, "AddLine"));
  auto* stranger = Made<CMenuTextItem>(Call(other, "AddItem", {Int(17)}));
  // 0 would be a valid place, yet the stranger must neither enter this line nor leave its own.
  EXPECT_EQ(Text(line, "ItemIndex", {Obj(stranger), Int(0)}), "-1");
  EXPECT_EQ(line->ItemCount(), 4);
  EXPECT_EQ(other->ItemAt(0), stranger);
  EXPECT_EQ(Text(line, "ItemIndex", {Nothing()}), "-1");

  // Removing: only an item of this line.
  EXPECT_EQ(Text(line, "RemoveItem", {Obj(stranger)}), "null");
  // RemoveItem answers null whether or not it removed something, so the counts have to tell the
  // two apart.
  EXPECT_EQ(other->ItemCount(), 1);
  EXPECT_EQ(Text(line, "RemoveItem", {Nothing()}), "null");
  EXPECT_EQ(Text(line, "RemoveItem", {Obj(items[0])}), "null");
  EXPECT_EQ(line->ItemCount(), 3);
  EXPECT_EQ(line->ItemIndex(items[0]), -1);
  EXPECT_EQ(Text(line, "ItemCount"), "3");
  // Three items are left, so index 3 is the first one past the end.
  EXPECT_EQ(Text(line, "ItemByIndex", {Int(3)}), "null");
}

TEST_F(LineRows, FocusAndScrollAreSetAsGiven) {
  // The line is still empty, so no item could have index 7, and it is stored nevertheless. The -1
  // is what a new line holds as its focus.
  EXPECT_EQ(Text(line, "FocusItem", {Int(7)}), "-1");
  EXPECT_EQ(line->Focused, 7);  // no range check
  EXPECT_EQ(Text(line, "ScrollOffset", {Int(6)}), "0");
  EXPECT_EQ(line->Scroll, 6);
  EXPECT_EQ(Text(line, "ScrollOffset"), "6");
}

// Needs no line of its own: these tests start from the fixture's page while it has no lines.
class PageRows : public MenuScriptFixture {};

TEST_F(PageRows, LinesAreAddedInsertedAndRemoved) {
  CMenuLine* a = Made<CMenuLine>(Call(page, "AddLine"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Parent, page);
  EXPECT_EQ(a->OwnerModule, module);
  // The order grows step by step: -5 is clamped to the front and gives first, a; 99 is clamped to
  // the end and gives first, a, last; 1 then puts middle between first and a.
  CMenuLine* first = Made<CMenuLine>(Call(page, "InsertLine", {Int(-5)}));
  CMenuLine* last = Made<CMenuLine>(Call(page, "InsertLine", {Int(99)}));
  CMenuLine* middle = Made<CMenuLine>(Call(page, "InsertLine", {Int(1)}));
  EXPECT_EQ(page->LineAt(0), first);
  EXPECT_EQ(page->LineAt(1), middle);
  EXPECT_EQ(page->LineAt(2), a);
  EXPECT_EQ(page->LineAt(3), last);
  EXPECT_EQ(middle->Parent, page);
  EXPECT_EQ(Text(page, "LineCount"), "4");
  EXPECT_EQ(Made<CMenuLine>(Call(page, "LineByIndex", {Int(2)})), a);
  EXPECT_EQ(Text(page, "LineByIndex", {Int(4)}), "null");
  EXPECT_EQ(Text(page, "LineIndex", {Obj(last)}), "3");

  // The second page belongs to the same module, so what keeps its line from being found or removed
  // is the page alone.
  CMenuPage* other = Made<CMenuPage>(Call(module, "AddPage"));
  CMenuLine* foreign = Made<CMenuLine>(Call(other, "AddLine"));
  EXPECT_EQ(Text(page, "LineIndex", {Obj(foreign)}), "-1");
  EXPECT_EQ(Text(page, "RemoveLine", {Obj(foreign)}), "null");
  EXPECT_EQ(other->LineCount(), 1);
  EXPECT_EQ(Text(page, "RemoveLine", {Obj(middle)}), "null");
  EXPECT_EQ(page->LineCount(), 3);
  EXPECT_EQ(page->LineAt(1), a);
  EXPECT_EQ(Text(page, "InsertLine"), "error: PepArgTypeException PepKivoMenuPage::InsertLine Index 1 1");
}

TEST_F(PageRows, RowsCursorAndPageId) {
  CMenuLine* lines[3];
  // Three lines for two rows, so that one line is left over to be put into a row later.
  for (CMenuLine*& l : lines) l = Made<CMenuLine>(Call(page, "AddLine"));
  page->State = CMenuPage::kInitialState;  // rows show lines 0 and 1
  EXPECT_EQ(Call(page, "DisplayLine", {Int(1)})->Object(), lines[1]);
  // The page has rows 0 and 1; a row on either side of them answers null.
  EXPECT_EQ(Text(page, "DisplayLine", {Int(2)}), "null");
  EXPECT_EQ(Text(page, "DisplayLine", {Int(-1)}), "null");
  EXPECT_EQ(Call(page, "DisplayLine", {Int(0), Int(2)})->Object(), lines[0]);
  EXPECT_EQ(page->GetRowLine(0), lines[2]);
  // A line index outside a byte changes nothing.
  const uint32_t state = page->State;
  // A line index of 256, a line index of -1 and a row 2 are each given once. Comparing the whole
  // state word shows that none of them changed even part of it.
  Call(page, "DisplayLine", {Int(0), Int(256)});
  Call(page, "DisplayLine", {Int(1), Int(-1)});
  Call(page, "DisplayLine", {Int(2), Int(0)});
  EXPECT_EQ(page->State, state);
  // 5 fits in a byte and is stored, although the page has three lines. The answer is still the
  // line shown before; from then on the row has no line to show.
  EXPECT_EQ(Call(page, "DisplayLine", {Int(1), Int(5)})->Object(), lines[1]);
  EXPECT_EQ(Text(page, "DisplayLine", {Int(1)}), "null");  // past the list

  EXPECT_EQ(Text(page, "FocusLine", {Int(0)}), "1");  // a new page's cursor is on row 1
  EXPECT_EQ(page->CursorRow(), 0);
  // A row of 5 is taken as row 1, not refused.
  EXPECT_EQ(Text(page, "FocusLine", {Int(5)}), "0");
  EXPECT_EQ(page->CursorRow(), 1);

  // The upper half holds a pattern so that a write reaching beyond the page id would show. The id
  // itself is cut to 0x2345, which is 9029.
  page->PageIdWord = 0xABCD0001;
  EXPECT_EQ(Text(page, "PageID", {Int(0x12345)}), "1");
  EXPECT_EQ(page->PageIdWord, 0xABCD2345u);
  EXPECT_EQ(Text(page, "PageID"), "9029");
}

TEST_F(PageRows, AModuleRemovesItsOwnPagesWhichStayUsable) {
  CMenuPageCollection* pages = CMenuPageCollection::Of(module);
  ASSERT_EQ(pages->PageCount(), 1);
  CMenuPage* second = Made<CMenuPage>(Call(module, "AddPage"));
  // The page gets a line so that the checks below can see whether removal reaches what the page
  // contains.
  Call(second, "AddLine");

  // A page of another module stays where it is.
  CModule* other = new CModule();
  performance.AppendModule(other);
  // The answer is null for a refused page and for a removed one, so the page count is what shows
  // the difference.
  EXPECT_EQ(Text(other, "RemovePage", {Obj(second)}), "null");
  EXPECT_EQ(pages->PageCount(), 2);

  EXPECT_EQ(Text(module, "RemovePage", {Obj(second)}), "null");
  std::unique_ptr<CMenuPage> removed(second);  // not deleted: the caller's now
  EXPECT_EQ(pages->PageCount(), 1);
  EXPECT_EQ(pages->PageAt(0), page);
  EXPECT_EQ(Text(module, "PageIndex", {Obj(second)}), "-1");
  // It names no module any more, so nothing in it outlives one.
  EXPECT_EQ(second->OwnerModule, nullptr);
  // The module has to be cleared in the lines too, or a removed page could still lead to a module
  // deleted before it.
  EXPECT_EQ(second->LineAt(0)->OwnerModule, nullptr);
  EXPECT_EQ(Text(second, "LineCount"), "1");
  EXPECT_EQ(Text(second, "Display"), "null");

  // A line in place of a page fails the class check, while a null object, tried next, fails as a
  // bad value; neither takes a page out.
  EXPECT_EQ(Text(module, "RemovePage", {Obj(Call(page, "AddLine")->Object())}),
            "error: PepArgDispatchException PepKivoModule::RemovePage RIOObject PepKivoMenuPage 1");
  EXPECT_EQ(Text(module, "RemovePage", {Nothing()}),
            "error: PepArgValueException PepKivoModule::RemovePage MenuPage 1");
  EXPECT_EQ(pages->PageCount(), 1);
}

}  // namespace
