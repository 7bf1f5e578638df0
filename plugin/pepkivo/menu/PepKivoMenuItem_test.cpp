// Menu items as scripts set them up: layout, cursor, alignment, content.
#include <gtest/gtest.h>

#include "plugin/model/parameters/CParameter.h"
#include "plugin/pepkivo/menu/MenuScriptFixture.h"

namespace {

// Gives each test an empty line, made by the script method AddLine on the fixture's page, so that
// the items under test hang in a page and a module just as a script would place them.
class ItemRows : public MenuScriptFixture {
 protected:
  void SetUp() override {
    MenuScriptFixture::SetUp();
    line = Made<CMenuLine>(Call(page, "AddLine"));
  }
  template <class Item>
  Item* Add(int32_t type) {
    // Goes through the script method rather than CMenuLine::AddItem, so an item here is made from
    // its type number; Item has to name the class that number makes.
    return Made<Item>(Call(line, "AddItem", {Int(type)}));
  }
  CMenuLine* line = nullptr;
};

TEST_F(ItemRows, LayoutCursorAndMode) {
  auto* item = Add<CMenuItem>(10);
  ASSERT_NE(item, nullptr);
  // A setting call answers the value from before the change: 0 comes back while 5 is stored, and
  // the plain calls below then read what was stored.
  EXPECT_EQ(Text(item, "StartPos", {Int(5)}), "0");
  EXPECT_EQ(Text(item, "CursorPos", {Int(3)}), "0");
  EXPECT_EQ(Text(item, "CursorPos"), "3");
  EXPECT_EQ(Text(item, "StartPos"), "5");
  Call(item, "EndPos", {Int(0x1FF)});  // low 8 bits
  EXPECT_EQ(item->EndPos(), 0xFF);
  EXPECT_EQ(item->StartPos(), 5);
  // The cursor shares its word with the editing bit. 0x107 is cut to 7, and that write has to
  // replace the low byte without ending an edit in progress.
  item->EditWord |= CMenuItem::kEditing;
  Call(item, "CursorPos", {Int(0x107)});
  EXPECT_EQ(item->EditWord, CMenuItem::kEditing | 7u);  // the editing bit stays

  EXPECT_EQ(Text(item, "DisplayMode", {Int(-1)}), "0");
  EXPECT_EQ(item->DisplayMode, -1);  // all 32 bits
  EXPECT_EQ(Text(item, "DisplayMode"), "-1");

  const struct {
    const char* row;
    uint32_t bit;
  } flags[] = {{"Selectable", 1u << 28}, {"SubMenu", 1u << 30}, {"SubMenuClk", 1u << 31}};
  for (const auto& f : flags) {
    // The bit is cleared first so that the expected old answer is false. The positions set above
    // stay in Layout, so comparing the whole word shows that a flag's row changes no bit but its
    // own.
    const uint32_t before = item->Layout & ~f.bit;
    item->Layout = before;
    EXPECT_EQ(Text(item, f.row, {Bool(true)}), "false") << f.row;
    EXPECT_EQ(item->Layout, before | f.bit) << f.row;
    EXPECT_EQ(Text(item, f.row, {Bool(false)}), "true") << f.row;
    EXPECT_EQ(item->Layout, before) << f.row;
  }
  // A number given as a string is not converted; it is an argument error even though "5" would
  // read as a number.
  EXPECT_EQ(Text(item, "StartPos", {Str("5")}),
            "error: PepArgTypeException PepKivoMenuItem::StartPos NewStartPos 1 1");
}

TEST_F(ItemRows, AlignmentCountsFromZeroForScripts) {
  auto* item = Add<CMenuItem>(10);
  EXPECT_EQ(Text(item, "Alignment"), "0");  // a new item is left aligned
  // The script numbers 0 to 3 map to the stored constants, and a number outside them stores left.
  // 7 follows 3 on purpose in effect: the left alignment it leaves cannot be a leftover of the
  // case before.
  const struct {
    long given;
    uint32_t stored;
    const char* answer;
  } cases[] = {{2, CMenuItem::kCentre, "2"}, {1, CMenuItem::kRight, "1"}, {3, CMenuItem::kZeroFill, "3"},
               {7, CMenuItem::kLeft, "0"},   {0, CMenuItem::kLeft, "0"},  {-1, CMenuItem::kLeft, "0"}};
  for (const auto& c : cases) {
    Call(item, "Alignment", {Int(c.given)});
    EXPECT_EQ(item->GetAlignment(), c.stored) << c.given;
    EXPECT_EQ(Text(item, "Alignment"), c.answer) << c.given;
  }
  // Set on the item directly, 9 skips the mapping that the script row applies, so this checks the
  // reading side: a stored value that matches no alignment is answered as 0.
  item->SetAlignment(9);  // as a file may hold it
  EXPECT_EQ(Text(item, "Alignment"), "0");
}

TEST_F(ItemRows, ItemsWithoutContentAnswerTheDefaults) {
  auto* item = Add<CMenuItem>(10);
  auto* moduleItem = Add<CMenuModuleItem>(18);
  // These rows can be called on a plain item too, so a script may ask an item for content it lacks
  // and gets a neutral answer instead of an error.
  const struct {
    const char* row;
    const char* answer;
  } rows[] = {{"Type", "10"},          {"Text", "\"\""},          {"Character", "-1"},     {"ContextID", "0"},
              {"UUID", "\"\""},        {"Parameter", "null"},     {"ParameterIndex", "-1"}, {"PresetListIndex", "-1"},
              {"RootContextID", "-1"}, {"RootPageID", "-1"}};
  for (const auto& r : rows) EXPECT_EQ(Text(item, r.row), r.answer) << r.row;
  // Setting a list index on an item that has none still answers the default -1, but the argument's
  // type is checked all the same, as the next call shows.
  EXPECT_EQ(Text(item, "PresetListIndex", {Int(2)}), "-1");
  EXPECT_EQ(Text(item, "PresetListIndex", {Str("2")}),
            "error: PepArgTypeException PepKivoMenuItem::PresetListIndex NewIndex 1 1");
  EXPECT_EQ(Text(moduleItem, "Type"), "18");
  EXPECT_EQ(Text(moduleItem, "Text"), "\"\"");
  EXPECT_EQ(Text(moduleItem, "Character"), "-1");
}

TEST_F(ItemRows, TextItemsTextAndCharacter) {
  auto* text = Add<CMenuTextItem>(17);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(Text(text, "Type"), "17");
  // Text answers the old text, here empty, while AppendText answers the joined one, so a and b
  // give "ab" at once.
  EXPECT_EQ(Text(text, "Text", {Str("a")}), "\"\"");
  EXPECT_EQ(Text(text, "AppendText", {Str("b")}), "\"ab\"");
  EXPECT_EQ(Text(text, "Text"), "\"ab\"");
  // Character is the first byte of the text: "ab" answers 97, the code of a.
  EXPECT_EQ(Text(text, "Character"), "97");
  // 0x1E9 is cut to 0xE9, which is 233 unsigned and 233 - 256 = -23 as a signed byte. Setting a
  // character replaces the whole text, so the b is gone afterwards.
  EXPECT_EQ(Text(text, "Character", {Int(0x1E9)}), "97");  // low 8 bits
  EXPECT_EQ(Text(text, "Character"), "-23");               // a signed byte
  EXPECT_EQ(Text(text, "Text"), "\"\\xE9\"");
  // Character 0 ends the string at once, leaving an empty text. An empty text item then answers 0,
  // unlike an item without text, which answers -1.
  EXPECT_EQ(Text(text, "Character", {Int(0)}), "-23");
  EXPECT_EQ(Text(text, "Text"), "\"\"");
  EXPECT_EQ(Text(text, "Character"), "0");
  text->Text.SetInteger(5);  // a text that is no string reads as empty
  EXPECT_EQ(Text(text, "Text"), "\"\"");
  EXPECT_EQ(Text(text, "AppendText", {Str("c")}), "\"c\"");
  EXPECT_EQ(Text(text, "AppendText"), "error: PepArgTypeException PepKivoMenuTextItem::AppendText NewText 5 1");
}

TEST_F(ItemRows, ModuleItemKeys) {
  auto* item = Add<CMenuModuleItem>(18);
  EXPECT_EQ(Text(item, "ContextID", {Int(3)}), "0");
  EXPECT_EQ(item->ModuleKey.contextId, 3u);
  EXPECT_EQ(Text(item, "UUID", {Str("{A139A11D-C316-4181-ABCC-04BA89B92875}")}),
            "\"{00000000-0000-0000-0000-000000000000}\"");
  // The key keeps the UUID as 32-bit words in memory order. The first group is word 0 as written;
  // the last four bytes, 89 B9 28 75, read little-endian as 0x7528B989.
  EXPECT_EQ(item->ModuleKey.uuid[0], 0xA139A11Du);
  EXPECT_EQ(item->ModuleKey.uuid[3], 0x7528B989u);
  // A text that does not parse keeps the key.
  EXPECT_EQ(Text(item, "UUID", {Str("not a uuid")}), "\"{A139A11D-C316-4181-ABCC-04BA89B92875}\"");
  EXPECT_EQ(Text(item, "UUID"), "\"{A139A11D-C316-4181-ABCC-04BA89B92875}\"");
  // The context id sits in the same key as the UUID, so neither the UUID that was stored nor the
  // one refused may disturb it.
  EXPECT_EQ(item->ModuleKey.contextId, 3u);
}

TEST_F(ItemRows, ParameterItemsTheirParameterIndexAndRootKey) {
  auto* item = Add<CMenuParameterItem>(11);
  ASSERT_NE(item, nullptr);
  auto* first = static_cast<CParameter*>(CParameter::Create());
  auto* second = static_cast<CParameter*>(CParameter::Create());
  module->AddParameter(first);
  module->AddParameter(second);
  // The index counts the module's parameters in the order they were added, so 1 has to lead to the
  // second one.
  EXPECT_EQ(Text(item, "ParameterIndex", {Int(1)}), "0");
  EXPECT_EQ(item->ParameterIndex, 1);
  EXPECT_EQ(Call(item, "Parameter")->Object(), second);
  // The index is stored without a range check; one that fits no parameter shows up as a null
  // Parameter.
  Call(item, "ParameterIndex", {Int(-2)});
  EXPECT_EQ(Text(item, "Parameter"), "null");
  EXPECT_EQ(Text(item, "RootPageID"), "-1");  // the item default

  auto* picker = Add<CMenuPerformanceParameterItem>(40);
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(Text(picker, "Type"), "40");
  EXPECT_EQ(Text(picker, "ParameterIndex"), "0");  // the parameter item's row
  // Both halves of the root key take the low 16 bits of what is given: 0x10003 becomes 3 in the
  // upper half and 0x12345 becomes 0x2345 in the lower, which is 9029 when read back.
  EXPECT_EQ(Text(picker, "RootContextID", {Int(0x10003)}), "0");
  EXPECT_EQ(Text(picker, "RootPageID", {Int(0x12345)}), "0");
  EXPECT_EQ(picker->RootKey, 0x00032345u);
  EXPECT_EQ(Text(picker, "RootContextID"), "3");
  EXPECT_EQ(Text(picker, "RootPageID"), "9029");

  auto* external = Add<CMenuExternalParameterItem>(19);
  ASSERT_NE(external, nullptr);
  EXPECT_EQ(Text(external, "ContextID", {Int(4)}), "0");
  Call(external, "UUID", {Str("{A139A11D-C316-4181-ABCC-04BA89B92875}")});
  Call(external, "UUID", {Str("{A139A11D-C316}")});  // kept
  // The second and third UUID groups share word 1, with C316 in its low half and 4181 in its high
  // half. Finding the full value here shows that the shortened UUID was refused as a whole.
  EXPECT_EQ(external->ParameterKey.uuid[1], 0x4181C316u);
  EXPECT_EQ(external->ParameterKey.contextId, 4u);
  EXPECT_EQ(Text(external, "ParameterIndex"), "-1");  // the item default
}

TEST_F(ItemRows, AnItemMovedToAModuleOfAnotherDisplayLeavesTheOldWatchList) {
  auto* item = Add<CMenuParameterItem>(11);
  ASSERT_NE(item, nullptr);
  module->AddParameter(static_cast<CParameter*>(CParameter::Create()));
  // Showing the item puts it on the display's watch list. The two assertions after it make sure
  // there is an entry to lose before the module changes.
  item->Show();
  ASSERT_EQ(display->WatchCount(), 1);
  ASSERT_EQ(display->WatchAt(0).item, item);

  // Another module of the same display: the item stays watched.
  CModule* sibling = new CModule();
  performance.AppendModule(sibling);
  sibling->AttachToPerformance(&performance);
  Call(item, "SetKivoModule", {Obj(sibling)});
  EXPECT_EQ(display->WatchAt(0).item, item);

  CPerformance elsewhere;  // no display of its own
  auto* other = new CModule();
  elsewhere.AppendModule(other);
  other->AttachToPerformance(&elsewhere);
  Call(item, "SetKivoModule", {Obj(other)});
  // Looks for the item by pointer through the whole list, so the check does not depend on how many
  // entries remain or in which order.
  const auto watchedBy = [this](const CMenuItem* watcher) {
    for (int32_t i = 0; i < display->WatchCount(); ++i)
      if (display->WatchAt(i).item == watcher) return true;
    return false;
  };
  // Else the display would keep the item after it is removed below.
  EXPECT_FALSE(watchedBy(item));
  Call(line, "RemoveItem", {Obj(item)});
  EXPECT_EQ(line->ItemCount(), 0);
}

TEST_F(ItemRows, PresetBankAndPresetItemsChooseTheirList) {
  auto* bank = Add<CMenuPresetBankItem>(12);
  ASSERT_NE(bank, nullptr);
  // The bank index is set first because it shares SelectionWord with the list index: list 2 goes
  // to the upper half and bank 5 has to survive in the lower, giving 0x00020005.
  bank->SetBankIndex(5);
  EXPECT_EQ(Text(bank, "PresetListIndex", {Int(2)}), "0");
  EXPECT_EQ(bank->SelectionWord, 2u << 16 | 5u);
  EXPECT_EQ(Text(bank, "PresetListIndex"), "2");
  EXPECT_EQ(Text(bank, "ContextID", {Int(7)}), "0");
  EXPECT_EQ(bank->ModuleKey.contextId, 7u);

  auto* preset = Add<CMenuPresetItem>(13);
  ASSERT_NE(preset, nullptr);
  EXPECT_EQ(Text(preset, "Type"), "13");
  EXPECT_EQ(Text(preset, "PresetListIndex", {Int(1)}), "0");  // the bank item's row
  EXPECT_EQ(preset->PresetListIndex(), 1);
  // The key row is reached through the bank item's class as well, and writes the preset item's own
  // ModuleKey.
  Call(preset, "UUID", {Str("{A139A11D-C316-4181-ABCC-04BA89B92875}")});
  EXPECT_EQ(preset->ModuleKey.uuid[0], 0xA139A11Du);
}

}  // namespace
