// Commands, control handlers and command targets as scripts edit them.
#include <gtest/gtest.h>

#include "plugin/pepkivo/menu/MenuScriptFixture.h"

namespace {

// Starts each test with one control handler, ID 100, added to the fixture's page through the
// script call itself.
class CommandRows : public MenuScriptFixture {
 protected:
  // The base SetUp runs first because the page is used right after it. A failed ASSERT here keeps
  // the test body from running with a null handler.
  void SetUp() override {
    MenuScriptFixture::SetUp();
    handler = Made<CMenuControlHandler>(Call(page, "AddControlHandler", {Int(100)}));
    ASSERT_NE(handler, nullptr);
  }
  // The word goes through int32_t because scripts pass signed integers: a word with bit 31 set
  // becomes negative, and the core casts it back to the same bits.
  CMenuCommand* AddCommand(uint32_t type) {
    return Made<CMenuCommand>(Call(handler, "AddCommand", {Int(static_cast<long>(static_cast<int32_t>(type)))}));
  }
  CMenuControlHandler* handler = nullptr;
};

// The first word, 0x10000002, reads as code 2 with bit 28 (Broadcast) set and level 0.
TEST_F(CommandRows, CommandWordsFromTypeIdAndLevel) {
  CMenuCommand* command = AddCommand(0x10000002);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->Handler, handler);
  EXPECT_EQ(Text(command, "ID"), "2");
  EXPECT_EQ(Text(command, "Broadcast"), "true");
  EXPECT_EQ(Text(command, "BroadcastLevel"), "0");

  // ID keeps the level and the flags; higher bits of a new ID are ORed on.
  command->Word = 0x13000007;
  // A setter answers the value from before the change, here 7, while the word already holds 5.
  EXPECT_EQ(Text(command, "ID", {Int(5)}), "7");
  EXPECT_EQ(command->Word, 0x13000005u);
  // The low part is replaced and the rest is ORed: 5 gives way to 9, and 0x13000000 | 0x20000000
  // makes 0x33000000.
  Call(command, "ID", {Int(0x20000009)});
  EXPECT_EQ(command->Word, 0x33000009u);

  // BroadcastLevel(9): level 1, and the fourth bit lands on bit 27.
  command->Word = 0x10000002;
  // 9 is binary 1001 and moves up by 24 bits to 0x09000000; with the Broadcast bit kept, the word
  // is 0x19000002. Reading takes the lower three bits only, so the level comes back as 1.
  EXPECT_EQ(Text(command, "BroadcastLevel", {Int(9)}), "0");
  EXPECT_EQ(command->Word, 0x19000002u);
  EXPECT_EQ(Text(command, "BroadcastLevel"), "1");

  const struct {
    const char* row;
    uint32_t bit;
  } flags[] = {{"Broadcast", 1u << 28}, {"NotHandled", 1u << 29}, {"BreakExecIfHandled", 1u << 30}};
  // Each flag is set and cleared on a word that holds just code 4. Comparing the whole word shows
  // that no other bit moves.
  for (const auto& f : flags) {
    command->Word = 0x00000004;
    EXPECT_EQ(Text(command, f.row, {Bool(true)}), "false") << f.row;
    EXPECT_EQ(command->Word, 0x00000004u | f.bit) << f.row;
    EXPECT_EQ(Text(command, f.row, {Bool(false)}), "true") << f.row;
    EXPECT_EQ(command->Word, 0x00000004u) << f.row;
  }
  // An integer is not taken for a boolean, not even 1.
  EXPECT_EQ(Text(command, "Broadcast", {Int(1)}), "error: PepArgTypeException PepKivoMenuCommand::Broadcast NewBroadcast 4 1");
}

// Covers adding, reading and replacing the arguments of a command, and which calls fail with an
// error and which answer false.
TEST_F(CommandRows, DataOfIntegersAndStrings) {
  CMenuCommand* command = AddCommand(2);
  // Arguments are added one by one until the first bad one. The double is refused, but the 1 and
  // "abc" before it stay, so the count is 2 despite the error.
  EXPECT_EQ(Text(command, "AddData", {Int(1), Str("abc"), newROCParam(2.5)}),
            "error: PepArgUserException PepKivoMenuCommand::AddData invalid data argument 0");
  EXPECT_EQ(Text(command, "DataCount"), "2");
  EXPECT_TRUE(command->Arguments.GetAt(0)->IsInteger());
  EXPECT_STREQ(command->Arguments.GetAt(1)->GetCString(), "abc");
  EXPECT_EQ(Text(command, "AddData"), "null");  // no arguments change nothing
  EXPECT_EQ(Text(command, "DataCount"), "2");

  // GetData writes into the variable given, by its own type.
  ROCParams get;
  // The parameter list is built by hand because GetData writes its result into the second
  // parameter, which is read back after the call. Arg counts from 1, so Arg(2) is that parameter.
  get.AddTail(Int(0));
  get.AddTail(Int(0));
  EXPECT_EQ(ValueText(CallWith(command, "GetData", get)), "true");
  EXPECT_EQ(ValueText(get.Arg(2)), "1");
  ROCParams getString;
  getString.AddTail(Int(1));
  getString.AddTail(Str(""));
  EXPECT_EQ(ValueText(CallWith(command, "GetData", getString)), "true");
  EXPECT_EQ(ValueText(getString.Arg(2)), "\"abc\"");
  // The variable must fit the stored argument: integer 0 does not go into a string, and a float is
  // refused for the string at index 1.
  EXPECT_EQ(Text(command, "GetData", {Int(0), Str("s")}),
            "error: PepArgUserException PepKivoMenuCommand::GetData invalid data argument 2");
  EXPECT_EQ(Text(command, "GetData", {Int(1), newROCParam(1.0f)}),
            "error: PepArgUserException PepKivoMenuCommand::GetData invalid data argument 2");
  EXPECT_EQ(Text(command, "GetData", {Int(0)}),
            "error: PepArgUserException PepKivoMenuCommand::GetData missing data argument 2");
  // GetData answers false for an index outside the list, past the end or negative, whereas SetData
  // below raises a value error.
  EXPECT_EQ(Text(command, "GetData", {Int(5), Int(0)}), "false");
  EXPECT_EQ(Text(command, "GetData", {Int(-1), Int(0)}), "false");

  // SetData replaces one argument, within the list.
  EXPECT_EQ(Text(command, "SetData", {Int(0), Str("x")}), "null");
  EXPECT_STREQ(command->Arguments.GetAt(0)->GetCString(), "x");
  EXPECT_EQ(Text(command, "SetData", {Int(1), Int(-7)}), "null");
  EXPECT_EQ(command->IntArgument(1), -7);
  // The list holds two arguments, so index 2 is just past the end. SetData replaces and does not
  // append.
  EXPECT_EQ(Text(command, "SetData", {Int(2), Int(1)}),
            "error: PepArgValueException PepKivoMenuCommand::SetData Index 1");
  EXPECT_EQ(Text(command, "SetData", {Int(0)}),
            "error: PepArgUserException PepKivoMenuCommand::SetData missing data argument 2");
  EXPECT_EQ(Text(command, "SetData", {Int(0), newROCParam(2.5)}),
            "error: PepArgUserException PepKivoMenuCommand::SetData invalid data argument 2");
  EXPECT_EQ(Text(command, "SetData", {Str("0"), Int(1)}),
            "error: PepArgTypeException PepKivoMenuCommand::SetData Index 1 1");
  // The failed calls before this left argument 0 as it was.
  EXPECT_STREQ(command->Arguments.GetAt(0)->GetCString(), "x");
}

// The list takes 255 arguments. 254 are put in directly, so the script call has room for one: the
// value 254 goes in at index 254, and 255 is refused as the 256th. The error is the same as for a
// value of a bad type.
TEST_F(CommandRows, AddDataRefusesThe256thArgumentKeepingThoseBefore) {
  CMenuCommand* command = AddCommand(2);
  for (int i = 0; i < 254; ++i) command->AddIntArgument(i);
  EXPECT_EQ(Text(command, "AddData", {Int(254), Int(255), Int(256)}),
            "error: PepArgUserException PepKivoMenuCommand::AddData invalid data argument 0");
  EXPECT_EQ(Text(command, "DataCount"), "255");
  EXPECT_EQ(command->IntArgument(254), 254);
}

// Covers the state of a new handler, its ID and flags, and what removal does to commands and
// handlers of the same or another owner.
TEST_F(CommandRows, HandlersTheirIdFlagsAndCommands) {
  EXPECT_EQ(handler->Target, page);
  EXPECT_EQ(handler->Code, 100);
  EXPECT_EQ(handler->Flags, CMenuControlHandler::kActive);
  EXPECT_EQ(handler->SkipCounter, 0);
  EXPECT_EQ(Text(page, "ControlHandlerCount"), "1");
  EXPECT_EQ(Made<CMenuControlHandler>(Call(page, "ControlHandlerByIndex", {Int(0)})), handler);
  EXPECT_EQ(Text(page, "ControlHandlerByIndex", {Int(1)}), "null");
  EXPECT_EQ(Text(page, "ControlHandlerByIndex", {Int(-1)}), "null");

  // The whole 32-bit ID is kept in memory.
  EXPECT_EQ(Text(handler, "ID", {Int(0x12345)}), "100");
  EXPECT_EQ(handler->Code, 0x12345);

  const struct {
    const char* row;
    uint32_t bit;
  } flags[] = {{"FocusOnly", 1u << 28}, {"NotHandled", 1u << 29}, {"Active", 1u << 30}, {"FullStep", 1u << 31}};
  // Flags starts at 0 each time, so the result must be exactly the one bit. The layout is not that
  // of a command word: bit 30 is Active here but BreakExecIfHandled there.
  for (const auto& f : flags) {
    handler->Flags = 0;
    EXPECT_EQ(Text(handler, f.row, {Bool(true)}), "false") << f.row;
    EXPECT_EQ(handler->Flags, f.bit) << f.row;
    EXPECT_EQ(Text(handler, f.row), "true") << f.row;
  }

  // Commands keep the order in which they were added, so the second one is at index 1.
  CMenuCommand* first = AddCommand(4);
  CMenuCommand* second = AddCommand(6);
  EXPECT_EQ(Text(handler, "CommandCount"), "2");
  EXPECT_EQ(Made<CMenuCommand>(Call(handler, "CommandByIndex", {Int(1)})), second);
  EXPECT_EQ(Text(handler, "CommandByIndex", {Int(2)}), "null");

  // Removing: only a command of this handler goes; null is left alone; an
  // object of another class is refused.
  CMenuControlHandler* other = Made<CMenuControlHandler>(Call(page, "AddControlHandler", {Int(7)}));
  auto* foreign = Made<CMenuCommand>(Call(other, "AddCommand", {Int(1)}));
  // RemoveCommand answers null whether or not it removed something, so the counts are what prove
  // the outcome.
  EXPECT_EQ(Text(handler, "RemoveCommand", {Obj(foreign)}), "null");
  EXPECT_EQ(other->CommandCount(), 1);
  EXPECT_EQ(Text(handler, "RemoveCommand", {Nothing()}), "null");
  EXPECT_EQ(Text(handler, "RemoveCommand", {Obj(page)}),
            "error: PepArgDispatchException PepKivoMenuControlHandler::RemoveCommand RIOObject PepKivoMenuCommand 1");
  // This deletes the command, so first must not be used from here on. The second command moves
  // down to index 0.
  EXPECT_EQ(Text(handler, "RemoveCommand", {Obj(first)}), "null");
  EXPECT_EQ(handler->CommandCount(), 1);
  EXPECT_EQ(handler->CommandAt(0), second);

  // The same for handlers of a target.
  EXPECT_EQ(Text(display, "RemoveControlHandler", {Obj(other)}), "null");
  EXPECT_EQ(page->HandlerCount(), 2);
  EXPECT_EQ(Text(page, "RemoveControlHandler", {Obj(second)}),
            "error: PepArgDispatchException PepKivoMenuCommandTarget::RemoveControlHandler RIOObject "
            "PepKivoMenuControlHandler 1");
  // Asked of its real owner, the handler is unlinked and deleted; other is not valid after this
  // call.
  EXPECT_EQ(Text(page, "RemoveControlHandler", {Obj(other)}), "null");
  EXPECT_EQ(page->HandlerCount(), 1);
  // The string "1" is not converted to an integer.
  EXPECT_EQ(Text(page, "AddControlHandler", {Str("1")}),
            "error: PepArgTypeException PepKivoMenuCommandTarget::AddControlHandler ControlID 1 1");
}

// Covers the links of a target: an item's owner is its line, while the page has no parent and
// answers null.
TEST_F(CommandRows, TargetsTheirDisplayOwnerAndModule) {
  CMenuLine* line = Made<CMenuLine>(Call(page, "AddLine"));
  CMenuItem* item = Made<CMenuItem>(Call(line, "AddItem", {Int(10)}));
  ASSERT_NE(item, nullptr);
  // The expected pointer is cast along the same path as in Display, so that the two addresses can
  // be compared.
  EXPECT_EQ(Call(item, "Display")->Object(), static_cast<RIOObject*>(static_cast<CMenuCommandTarget*>(display)));
  EXPECT_EQ(Call(item, "Owner")->Object(), line);
  EXPECT_EQ(Text(page, "Owner"), "null");
  EXPECT_EQ(Call(item, "GetKivoModule")->Object(), module);

  CModule* other = new CModule();
  performance.AppendModule(other);
  EXPECT_EQ(Text(line, "SetKivoModule", {Obj(other)}), "null");
  EXPECT_EQ(line->OwnerModule, other);
  EXPECT_EQ(line->Parent, page);
  EXPECT_EQ(item->OwnerModule, module);  // children keep theirs
  EXPECT_EQ(Text(line, "SetKivoModule", {Nothing()}),
            "error: PepArgValueException PepKivoMenuCommandTarget::SetKivoModule ParentKivoModule 1");
  EXPECT_EQ(Text(line, "SetKivoModule", {Obj(page)}),
            "error: PepArgDispatchException PepKivoMenuCommandTarget::SetKivoModule RIOObject PepKivoModule 1");
  // Neither refused call, with null or with an object that is no module, changed the module set
  // before.
  EXPECT_EQ(line->OwnerModule, other);

  // A target without parent or module has no display.
  CMenuPage loose;
  EXPECT_EQ(Text(&loose, "Display"), "null");
  EXPECT_EQ(Text(&loose, "GetKivoModule"), "null");
}

// The source line gets a text item and a handler with a command, so the copy has to carry both
// lists and the command nested in one of them.
TEST_F(CommandRows, CopyFromCarriesTheStreamFormIntoATargetOfTheSameType) {
  CMenuLine* source = Made<CMenuLine>(Call(page, "AddLine"));
  CMenuLine* copy = Made<CMenuLine>(Call(page, "AddLine"));
  auto* text = Made<CMenuTextItem>(Call(source, "AddItem", {Int(17)}));
  text->SetText("hi");
  Call(Call(source, "AddControlHandler", {Int(30)})->Object(), "AddCommand", {Int(3)});

  // The types are compared before anything is read, so the page still has its two lines.
  EXPECT_EQ(Text(page, "CopyFrom", {Obj(source)}), "false");  // another type
  EXPECT_EQ(page->LineCount(), 2);
  EXPECT_EQ(Text(copy, "CopyFrom", {Obj(source)}), "true");
  ASSERT_EQ(copy->ItemCount(), 1);
  auto* copied = dynamic_cast<CMenuTextItem*>(copy->ItemAt(0));
  ASSERT_NE(copied, nullptr);
  // The copy is deep: the item is a new object with the same text, linked to the copy and not to
  // the source line.
  EXPECT_NE(copied, text);
  EXPECT_STREQ(copied->Text.GetCString(), "hi");
  EXPECT_EQ(copied->Parent, copy);
  EXPECT_EQ(copied->OwnerModule, module);
  EXPECT_EQ(copy->Parent, page);
  ASSERT_EQ(copy->HandlerCount(), 1);
  EXPECT_EQ(copy->HandlerAt(0)->ID(), 30);
  EXPECT_EQ(copy->HandlerAt(0)->Target, copy);
  EXPECT_EQ(copy->HandlerAt(0)->CommandAt(0)->Code(), 3);

  // Null and an object that is no command target are errors, unlike the plain false for a target
  // of another type.
  EXPECT_EQ(Text(copy, "CopyFrom", {Nothing()}),
            "error: PepArgValueException PepKivoMenuCommandTarget::CopyFrom CopyCommandTarget 1");
  EXPECT_EQ(Text(copy, "CopyFrom", {Obj(module)}),
            "error: PepArgDispatchException PepKivoMenuCommandTarget::CopyFrom RIOObject PepKivoMenuCommandTarget 1");
}

}  // namespace
