// Events down the menu tree, commands back up, handlers and their stored form.
#include <gtest/gtest.h>

#include "plugin/core/objects/CoreError.h"
#include "plugin/core/values/TestWords.h"
#include "plugin/menu/MenuTestSupport.h"

namespace {

using Tags = std::vector<int32_t>;

// A target that notes the step of every event it executes a command for.
class StepTarget : public CMenuCommandTarget {
 public:
  int Execute(CMenuCommand* command, CMenuEvent* event) override {
    steps.push_back(event != nullptr ? event->Step : 0);
    return CMenuCommandTarget::Execute(command, event);
  }
  std::vector<int32_t> steps;
};

class Routing : public MenuWorld {
 protected:
  void SetUp() override {
    MenuWorld::SetUp();
    a = TextItem(0, 5);
    b = TextItem(6, 9);
    c = TextItem(0, 5);
    d = TextItem(6, 9);
    a->AddHandler(Recorder(50, 1));
    b->AddHandler(Recorder(50, 2));
    c->AddHandler(Recorder(50, 3));
    d->AddHandler(Recorder(50, 4));
    line0 = Line({a, b});
    line1 = Line({c, d});
    line0->AddHandler(Recorder(50, 5));
    line1->AddHandler(Recorder(50, 6));
    page = AddPage(Page(3, {line0, line1}));
    page->AddHandler(Recorder(50, 7));
    display->AddHandler(Recorder(50, 9));
    display->GoToPage(3, -1, 0);
    panel.calls.clear();
  }
  CMenuTextItem *a, *b, *c, *d;
  CMenuLine *line0, *line1;
  CMenuPage* page;
};

TEST_F(Routing, AnEventVisitsCursorLineThenPageThenOtherRowThenDisplay) {
  EXPECT_FALSE(Send(50));
  // Cursor row 1: its focused item, its own handlers, its other items; the
  // page; then row 0's line the same way; the display last.
  EXPECT_EQ(panel.Tags(), (Tags{3, 6, 4, 7, 1, 5, 2, 9}));
}

TEST_F(Routing, AnAnsweringHandlerEndsTheRoute) {
  c->HandlerAt(0)->SetFlag(CMenuControlHandler::kNotHandled, false);
  EXPECT_TRUE(Send(50));
  EXPECT_EQ(panel.Tags(), (Tags{3}));
}

TEST_F(Routing, ACommandMarkedNotHandledActsAtEveryLevel) {
  c->HandlerAt(0)->AddCommand(Command(4, {7}, CMenuCommand::kNotHandled));
  Send(50);
  for (CMenuCommandTarget* target : {static_cast<CMenuCommandTarget*>(c), static_cast<CMenuCommandTarget*>(line1),
                                     static_cast<CMenuCommandTarget*>(page), static_cast<CMenuCommandTarget*>(display)})
    EXPECT_EQ(target->DisplayMode, 7);
  EXPECT_EQ(d->DisplayMode, 0);
  EXPECT_EQ(line0->DisplayMode, 0);
}

TEST_F(Routing, BroadcastLevelZeroFansOutAndAHighLevelLandsAtTheDisplay) {
  page->AddHandler(Handler(60, {Command(4, {8}, CMenuCommand::kBroadcast)}));
  Send(60);
  // The page hands it to its lines, the lines to their items.
  for (CMenuTextItem* item : {a, b, c, d}) EXPECT_EQ(item->DisplayMode, 8);
  EXPECT_EQ(page->DisplayMode, 0);
  EXPECT_EQ(line0->DisplayMode, 0);

  c->AddHandler(Handler(61, {Command(100, {42}, CMenuCommand::kBroadcast | 7u << CMenuCommand::kLevelShift)}));
  panel.calls.clear();
  Send(61);
  EXPECT_EQ(panel.Tags(), (Tags{42}));
}

TEST_F(Routing, ABroadcastFromATargetWithoutParentOrDisplayIsDropped) {
  CMenuCommandTarget lone;
  lone.AddHandler(Handler(5, {Command(100, {1}, CMenuCommand::kBroadcast | 1u << CMenuCommand::kLevelShift)}));
  CMenuEvent event(5, 1);
  EXPECT_TRUE(lone.HandleEvent(&event));
  EXPECT_TRUE(panel.Tags().empty());
}

TEST_F(Routing, ResendsEndAtTheNestingLimit) {
  // Command 41 with levels 0 hands the event, with its new code, back to the
  // same target: data that re-send to themselves end.
  c->AddHandler(Handler(70, {Command(100, {1}), Command(41, {70, 0})}));
  Send(70);
  const size_t sent = panel.Tags().size();
  EXPECT_GT(sent, 1u);
  EXPECT_LE(sent, static_cast<size_t>(CMenuCommandTarget::kMaxEventDepth));
}

TEST_F(Routing, CommandFortyTwoReachesTheFocusedItemWithAnotherCode) {
  display->AddHandler(Handler(80, {Command(42, {81})}));
  c->AddHandler(Handler(81, {Command(4, {5})}));
  EXPECT_TRUE(Send(80));
  EXPECT_EQ(c->DisplayMode, 5);
  EXPECT_EQ(page->BusyDepth(), 0);
}

TEST_F(Routing, AnUnknownCodeChangesNothing) {
  EXPECT_FALSE(Send(999));
  EXPECT_TRUE(panel.calls.empty());
}

// Event 100 against the handlers of IDs 100 to 104 of a target, in rounds.
TEST(ControlHandlers, PanelEventAgainstHandlerTable) {
  FillMenuObjectTypes();
  CMenuTextItem item;  // in no line: it never has the focus
  auto add = [&](int32_t id, uint32_t flags, int32_t skip) {
    CMenuControlHandler* h = Handler(id, {Command(4, {id})}, flags);
    h->SkipCounter = skip;
    item.AddHandler(h);
    return h;
  };
  const uint32_t active = CMenuControlHandler::kActive;
  CMenuControlHandler* h100 = add(100, active, 2);
  add(101, 0, 0);
  add(102, active | CMenuControlHandler::kFocusOnly, 0);
  add(103, active, 0);
  struct Round {
    int32_t code;
    bool answered;
    int32_t mode;
    int32_t skipAfter;
  };
  const Round rounds[] = {
      {100, true, 103, 1},  // 100 skips (2 -> 1), 101 inactive, 102 lacks focus
      {100, true, 103, 0},  // a counter of 1 still skips
      {100, true, 100, 0},  // now 100 answers first
      {101, false, 0, 0},   // only 101 takes code 101, and it is inactive
  };
  for (const Round& r : rounds) {
    item.DisplayMode = 0;
    CMenuEvent event(r.code, 1);
    EXPECT_EQ(item.HandleEvent(&event), r.answered) << r.code;
    EXPECT_EQ(item.DisplayMode, r.mode) << r.code;
    EXPECT_EQ(h100->SkipCounter, r.skipAfter);
  }
}

TEST(ControlHandlers, HandlerWithoutCommandsAnswersAndFullStepTurnsTheStep) {
  FillMenuObjectTypes();
  StepTarget target;
  target.AddHandler(Handler(7));
  CMenuEvent event(7, 1);
  EXPECT_TRUE(target.HandleEvent(&event));
  target.HandlerAt(0)->SetFlag(CMenuControlHandler::kNotHandled, true);
  EXPECT_FALSE(target.HandleEvent(&event));

  target.AddHandler(Handler(8, {Command(4, {1})}, CMenuControlHandler::kActive | CMenuControlHandler::kFullStep));
  target.AddHandler(Handler(9, {Command(4, {1})}));
  for (int32_t code : {8, 9}) {
    CMenuEvent e(code, 1);
    target.HandleEvent(&e);
    EXPECT_EQ(e.Step, 1);
  }
  EXPECT_EQ(target.steps, (std::vector<int32_t>{-1, 1}));
}

TEST(ControlHandlers, BreakExecIfHandledSkipsTheRest) {
  FillMenuObjectTypes();
  CMenuCommandTarget target;
  target.AddHandler(Handler(1, {Command(4, {1}, CMenuCommand::kBreakExecIfHandled), Command(4, {2})}));
  CMenuEvent event(1, 1);
  target.HandleEvent(&event);
  EXPECT_EQ(target.DisplayMode, 1);
}

TEST(ControlHandlers, SwitchingAHandlerByCommandForty) {
  FillMenuObjectTypes();
  CMenuCommandTarget target;
  CMenuControlHandler* h = Handler(102);
  target.AddHandler(h);
  std::unique_ptr<CMenuCommand> off(Command(40, {102, 0, 3}));
  EXPECT_EQ(target.Execute(off.get(), nullptr), 1);
  EXPECT_FALSE(h->HasFlag(CMenuControlHandler::kActive));
  EXPECT_EQ(h->SkipCounter, 3);
  std::unique_ptr<CMenuCommand> none(Command(40, {55, 1}));
  EXPECT_EQ(target.Execute(none.get(), nullptr), 1);
}

TEST(MenuStreams, HandlerWordsByHand) {
  FillMenuObjectTypes();
  MemoryWordStream in;
  // ID 100 with FocusOnly and Active; one command 4 with one argument 9.
  LoadWords(in, {0x50000064, 1, 0x00010004, 0x80000009});
  CMenuControlHandler handler;
  handler.Read(in);
  EXPECT_EQ(handler.ID(), 100);
  EXPECT_EQ(handler.Flags, CMenuControlHandler::kFocusOnly | CMenuControlHandler::kActive);
  ASSERT_EQ(handler.CommandCount(), 1);
  EXPECT_EQ(handler.CommandAt(0)->Handler, &handler);
  EXPECT_EQ(handler.CommandAt(0)->IntArgument(0), 9);

  // A fresh handler keeps ID -1: all 32 bits set, read back as ID 65535.
  CMenuControlHandler fresh;
  MemoryWordStream out;
  fresh.Write(out);
  EXPECT_EQ(StreamWords(out), (std::vector<uint32_t>{0xFFFFFFFF, 0}));
  MemoryWordStream back;
  LoadWords(back, StreamWords(out));
  fresh.Read(back);
  EXPECT_EQ(fresh.ID(), 65535);
  EXPECT_EQ(fresh.Flags, 0xFFFF0000u);
}

TEST(MenuStreams, CountsThatCannotBeSizedEndTheirLists) {
  FillMenuObjectTypes();
  // A command count of 5 with two words left; an argument count of 200 with
  // one word left.
  MemoryWordStream handlerWords;
  LoadWords(handlerWords, {0x40000001, 5, 0x00000004, 0});
  CMenuControlHandler handler;
  EXPECT_EQ(handler.Read(handlerWords), 1);
  EXPECT_EQ(handler.CommandCount(), 0);
  MemoryWordStream commandWords;
  LoadWords(commandWords, {0x00C80004, 0x80000001});
  CMenuCommand command;
  EXPECT_EQ(command.Read(commandWords), 1);
  EXPECT_EQ(command.ArgumentCount(), 0);
}

TEST(MenuStreams, ACommandKeepsAtMost255Arguments) {
  CMenuCommand command(4 | 3u << CMenuCommand::kLevelShift | CMenuCommand::kBroadcast);
  for (int i = 0; i < 300; ++i) command.Arguments.Add(Variant());
  for (int i = 0; i < command.Arguments.GetCount(); ++i) command.Arguments.GetAt(i)->SetInteger(i);
  EXPECT_FALSE(command.AddIntArgument(1));
  MemoryWordStream out;
  command.Write(out);
  const std::vector<uint32_t> words = StreamWords(out);
  EXPECT_EQ(words.size(), 256u);
  // The count fills its eight bits and spills into no other field.
  EXPECT_EQ(words[0], 0x13FF0004u);
  EXPECT_EQ(command.BroadcastLevel(), 3);
}

}  // namespace
