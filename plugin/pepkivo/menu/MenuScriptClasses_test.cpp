// The menus' script classes as the host sees them: records, bases and rows in
// their order, and a method found in a subclass's table before its base's.
#include <gtest/gtest.h>

#include "plugin/pepkivo/menu/MenuScriptFixture.h"

namespace {

using Names = std::vector<std::string>;

class MenuScriptClasses : public MenuScriptFixture {};

// Compares each class's own table only, so inherited rows are not listed and PepKivoMenuPresetItem
// expects an empty one. The vectors compare by position as well as content: PepKivoMenuModuleItem
// has ContextID before UUID, PepKivoMenuExternalParameterItem the reverse, and swapping either
// pair fails.
TEST_F(MenuScriptClasses, RowsInTheirOrder) {
  const struct {
    const char* name;
    const char* base;
    Names rows;
  } classes[] = {
      {"PepKivoMenuCommand",
       "PepKBasic",
       {"Broadcast", "BroadcastLevel", "NotHandled", "BreakExecIfHandled", "AddData", "DataCount", "SetData",
        "GetData", "ID"}},
      {"PepKivoMenuCommandTarget",
       "PepKivoBase",
       {"Display", "Owner", "GetKivoModule", "SetKivoModule", "RemoveControlHandler", "AddControlHandler",
        "ControlHandlerByIndex", "ControlHandlerCount", "CopyFrom"}},
      {"PepKivoMenuControlHandler",
       "PepKBasic",
       {"FocusOnly", "ID", "AddCommand", "RemoveCommand", "CommandCount", "CommandByIndex", "NotHandled", "Active",
        "FullStep"}},
      {"PepKivoDisplay",
       "PepKivoMenuCommandTarget",
       {"DisplayCallBack", "CBRedrawDisplay", "OnCommand", "DisplayPage", "Redraw"}},
      {"PepKivoMenuItem",
       "PepKivoMenuCommandTarget",
       {"StartPos", "EndPos", "DisplayMode", "Selectable", "SubMenu", "SubMenuClk", "CursorPos", "Alignment", "Type",
        "Text", "Character", "ContextID", "UUID", "Parameter", "ParameterIndex", "PresetListIndex", "RootContextID",
        "RootPageID"}},
      {"PepKivoMenuTextItem", "PepKivoMenuItem", {"Text", "AppendText", "Character"}},
      {"PepKivoMenuModuleItem", "PepKivoMenuItem", {"ContextID", "UUID"}},
      {"PepKivoMenuParameterItem", "PepKivoMenuItem", {"Parameter", "ParameterIndex"}},
      {"PepKivoMenuPerformanceParameterItem", "PepKivoMenuParameterItem", {"RootContextID", "RootPageID"}},
      {"PepKivoMenuExternalParameterItem", "PepKivoMenuItem", {"UUID", "ContextID"}},
      {"PepKivoMenuPresetBankItem", "PepKivoMenuItem", {"PresetListIndex", "UUID", "ContextID"}},
      {"PepKivoMenuPresetItem", "PepKivoMenuPresetBankItem", {}},
      {"PepKivoMenuLine",
       "PepKivoMenuCommandTarget",
       {"AddItem", "RemoveItem", "ItemCount", "ItemByIndex", "ItemIndex", "FocusItem", "ScrollOffset"}},
      {"PepKivoMenuPage",
       "PepKivoMenuCommandTarget",
       {"AddLine", "InsertLine", "RemoveLine", "LineCount", "LineByIndex", "LineIndex", "DisplayLine", "FocusLine",
        "PageID"}},
  };
  for (const auto& c : classes) {
    const PepDllRegisterClass* record = PepFindClass(c.name);
    // An ASSERT, because the record is dereferenced next; a missing class ends the test and leaves
    // the classes after it unchecked.
    ASSERT_NE(record, nullptr) << c.name;
    EXPECT_STREQ(record->baseClassName, c.base);
    EXPECT_EQ(ScriptRowNames(c.name), c.rows) << c.name;
    // The factory gets no core object here, so a wrapper of each class must be constructible
    // around null.
    PepDispatch* wrapper = record->factory(nullptr);
    // The display's wrapper is the one persistent kind in the table; it holds the callback object
    // as a member, which a temporary wrapper would lose between calls.
    EXPECT_EQ(wrapper->isTemp(), std::string(c.name) != "PepKivoDisplay") << c.name;
    wrapper->Release();
  }
}

// Calls rows by name on a text item, a plain item and the display, so that each lookup has to stop
// at a different depth of the base chain.
TEST_F(MenuScriptClasses, RowsOfTheSubclassComeFirstThenTheBases) {
  auto* text = new CMenuTextItem();
  text->SetText("abc");
  auto* plain = new CMenuItem();
  // Made casts dynamically and gives null if AddLine answers an object of another class.
  CMenuLine* line = Made<CMenuLine>(Call(page, "AddLine"));
  line->AddItem(text);
  line->AddItem(plain);
  // Both PepKivoMenuTextItem and PepKivoMenuItem have a Text row. If the base's were found first,
  // this would give the empty default that the plain item gives below.
  EXPECT_EQ(Text(text, "Text"), "\"abc\"");   // its own row
  EXPECT_EQ(Text(plain, "Text"), "\"\"");     // the item's default
  EXPECT_EQ(Text(text, "Type"), "17");        // the item's row
  // Two steps up: neither the text item's table nor the item's has this row.
  EXPECT_EQ(Text(text, "ControlHandlerCount"), "0");  // the target's
  EXPECT_EQ(Text(text, "ClassID"), "17");     // PepKivoBase's
  EXPECT_EQ(Text(display, "Owner"), "null");  // the display reaches the target's rows
  EXPECT_EQ(Text(display, "Display"), "<PepKivoDisplay>");
}

}  // namespace
