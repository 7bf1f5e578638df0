// The display: its hold, redraws through the script wrapper, navigation,
// the watch list, its stored form inside performances.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/base/objects/ClassRegistry.h"
#include "platform/base/objects/ScriptObject.h"
#include "plugin/core/streams/MemoryWordStream.h"
#include "plugin/core/objects/ObjectStream.h"
#include "plugin/core/values/TestWords.h"
#include "plugin/menu/display/DisplayLines.h"
#include "plugin/menu/MenuTestSupport.h"
#include "plugin/pepkivo/menu/PepKivoDisplay.h"
#include "plugin/midi/CMidiEngine.h"
#include "plugin/model/parameters/CParameter.h"

namespace {

// A display with its script wrapper and a host module as its callback.
class DisplayTest : public MenuWorld {
 protected:
  static void SetUpTestSuite() {
    static bool registered = false;
    if (!registered) {
      PepKivoDisplay::SetUp();
      PepNewDllInfoTag("MenuTests", &const_cast<PepDllRegisterClass&>(PepKivoDisplay::Record()));
      registered = true;
    }
  }
  void SetUp() override {
    MenuWorld::SetUp();
    screen = PepScriptObject::NewModule({"KDRedrawDisplay"});
    screenValue.SetRIOPtr(screen->Target(), screen);
    wrapper = static_cast<PepKivoDisplay*>(PepWrapperFor(display));
    ROCParams args;
    args.AddTailCopy(screenValue);
    ROCParam* previous = nullptr;
    ASSERT_EQ(wrapper->DisplayCallBack(&args, &previous), 0);
    EXPECT_EQ(previous->Object(), nullptr);
    deleteROCParam(previous);
    wrapper->DropHostRef();  // the host keeps its own reference
  }
  size_t Redraws() const { return screen->Calls().size(); }
  std::string LastRedraw() const { return screen->Calls().empty() ? "" : screen->Calls().back(); }
  int Run(CMenuCommand* command) {
    std::unique_ptr<CMenuCommand> owned(command);
    return display->Execute(owned.get(), nullptr);
  }

  PepScriptObject* screen = nullptr;
  ROCParam screenValue;
  PepKivoDisplay* wrapper = nullptr;
};

std::string Padded(const std::string& text) { return text + std::string(40 - text.size(), ' '); }

TEST_F(DisplayTest, NestedHoldsGiveOneRedrawAtTheLastRelease) {
  AddPage(Page(0, {Line({TextItem(0, 5, "Hello")})}));
  display->BeginUpdate();
  display->BeginUpdate();
  display->RequestRedraw();
  display->EndUpdate();
  EXPECT_EQ(Redraws(), 0u);
  display->EndUpdate();
  ASSERT_EQ(Redraws(), 1u);
  EXPECT_EQ(LastRedraw(), "KDRedrawDisplay(\"" + Padded("Hello") + "\", \"" + Padded("") + "\", <PepKivoDisplay>)");
}

TEST_F(DisplayTest, CommandOneInsideAnEventRedrawsOnceWhenTheEventIsDone) {
  AddPage(Page(0, {Line({TextItem(0, 2, "ab")})}));
  display->AddHandler(Handler(77, {Command(1), Command(1)}));
  Send(77);
  EXPECT_EQ(Redraws(), 1u);
  Run(Command(1, {1}));
  EXPECT_EQ(Redraws(), 2u);
}

TEST_F(DisplayTest, WithoutAPageTheFirstLineSaysSo) {
  display->Redraw();
  EXPECT_EQ(LastRedraw(), "KDRedrawDisplay(\"!!!Invalid MenuPage!!!" + std::string(18, ' ') + "\", \"" +
                              Padded("") + "\", <PepKivoDisplay>)");
}

TEST_F(DisplayTest, ZerosAnItemLeavesInTheLinesBecomeBlanks) {
  AddPage(Page(0, {Line({TextItem(0, 10, "ab"), TextItem(20, 22, "cd")})}));
  display->Redraw();
  EXPECT_EQ(std::string(DisplayLines::Line1()), Padded("ab                  cd"));
}

TEST_F(DisplayTest, WithoutCallbackNothingIsCalled) {
  ROCParams clear;
  clear.AddTail(new ROCParam(static_cast<RIOObject*>(nullptr), nullptr));
  ROCParam* previous = nullptr;
  wrapper->DisplayCallBack(&clear, &previous);
  EXPECT_EQ(previous->Object(), screen->Target());
  deleteROCParam(previous);
  display->Redraw();
  EXPECT_EQ(Redraws(), 0u);
}

TEST_F(DisplayTest, GoingToPagesStoresReturnKeys) {
  CModule* module = AddModule(2, "Two");
  CMenuPage* first = AddPage(Page(4, {Line({TextItem(0, 1, "a")})}), module);
  CMenuPage* second = AddPage(Page(5, {Line({TextItem(0, 1, "b")})}), module);
  Run(Command(2, {4, 2}));
  EXPECT_EQ(display->CurrentPage(), first);
  // Argument 2 odd (only bit 0 counts): the old page goes into return key 2.
  Run(Command(2, {5, -1, 3}));
  EXPECT_EQ(display->CurrentPage(), second);
  EXPECT_EQ(second->ReturnKey2, 0x00020004u);
  EXPECT_EQ(second->ReturnKey1, 0u);
  // Command 5 follows return key 2 and leaves the keys as they are.
  Run(Command(5));
  EXPECT_EQ(display->CurrentPage(), first);
  Run(Command(2, {5}));
  EXPECT_EQ(second->ReturnKey1, 0x00020004u);
  // Command 3 goes back along return key 1 and notes where it came from.
  Run(Command(3));
  EXPECT_EQ(display->CurrentPage(), first);
  EXPECT_EQ(first->ReturnKey2, 0x00020005u);
}

TEST_F(DisplayTest, PagesThatDoNotExistChangeNothingButTheModuleSwitch) {
  CModule* module = AddModule(2, "Two");
  AddPage(Page(1, {}));
  Run(Command(2, {1, 0}));
  Run(Command(2, {1, 9}));  // no module at ContextID 9
  EXPECT_EQ(display->OwnerModule, &performance);
  Run(Command(2, {1, 2}));  // the module has no page 1
  EXPECT_EQ(display->OwnerModule, module);
  EXPECT_EQ(display->PageId, 1);
}

TEST_F(DisplayTest, AClearedModuleIsNotShownAnyMore) {
  CModule* module = AddModule(2, "Two");
  AddPage(Page(4, {Line({TextItem(0, 1, "a")})}), module);
  display->GoToPage(4, 2, 0);
  ASSERT_EQ(display->OwnerModule, module);
  module->Clear();
  EXPECT_EQ(display->OwnerModule, &performance);
  EXPECT_EQ(display->PageId, -1);
  display->Redraw();  // reaches nothing of the cleared module
  EXPECT_EQ(Redraws(), 1u);
}

TEST_F(DisplayTest, NoWatchEntryOutlivesItsParameterOrItem) {
  auto* parameter = new CParameter();
  performance.AddParameter(parameter);
  CMenuTextItem* item = TextItem(0, 1);
  CMenuPage* page = AddPage(Page(0, {Line({item})}));
  display->WatchParameter(parameter, item);
  display->WatchParameter(parameter, nullptr);
  ASSERT_EQ(display->WatchCount(), 2);
  EXPECT_NE(parameter->Flags & CParameter::kWatched, 0u);
  // The item goes with its line: its entry is cleared, the last one stays.
  CMenuLine* line = page->LineAt(0);
  page->Lines.RemoveAll();
  line->Delete();
  EXPECT_EQ(display->WatchCount(), 2);
  EXPECT_EQ(display->WatchAt(0).item, nullptr);
  EXPECT_EQ(display->WatchAt(0).parameter, nullptr);
  performance.DeleteParameter(parameter);
  EXPECT_EQ(display->WatchCount(), 1);
  EXPECT_EQ(display->WatchAt(1).parameter, nullptr);
}

TEST_F(DisplayTest, AClearedModulesItemsLeaveTheWatchList) {
  auto* parameter = new CParameter();
  performance.AddParameter(parameter);
  CModule* module = AddModule(2, "Two");
  // An item of the module that lives on elsewhere, as a script can attach one.
  std::unique_ptr<CMenuTextItem> elsewhere(TextItem(0, 1));
  elsewhere->OwnerModule = module;
  CMenuTextItem* kept = TextItem(0, 1);
  AddPage(Page(0, {Line({kept})}));
  display->WatchParameter(parameter, elsewhere.get());
  display->WatchParameter(parameter, kept);
  module->Clear();
  for (int32_t i = 0; i < display->WatchCount(); ++i) EXPECT_NE(display->WatchAt(i).item, elsewhere.get()) << i;
  bool keptWatched = false;
  for (int32_t i = 0; i < display->WatchCount(); ++i) keptWatched |= display->WatchAt(i).item == kept;
  EXPECT_TRUE(keptWatched);
}

TEST_F(DisplayTest, AttachingEnablesThePanelAndSelectsTextCharacters) {
  CMenuDisplay fresh;
  panel.calls.clear();
  fresh.Attach(&performance, nullptr);
  fresh.SetCharacterMode(1);
  fresh.SetCharacterMode(2);
  EXPECT_EQ(panel.calls, (std::vector<std::string>{"enabled 1", "text", "bar"}));
  Run(Command(100, {7}));
  Run(Command(71));
  EXPECT_EQ(panel.calls.back(), "special");
  EXPECT_EQ(panel.calls[panel.calls.size() - 2], "command 7 1");
}

TEST_F(DisplayTest, DisplayPageAnswersTheOldIdAndGoesToTheNewOne) {
  AddPage(Page(0, {}));
  AddPage(Page(5, {Line({TextItem(0, 4, "five")})}));
  ROCParams args;
  args.AddTail(newROCParam(5L));
  ROCParam* old = nullptr;
  ASSERT_EQ(wrapper->DisplayPage(&args, &old), 0);
  EXPECT_EQ(old->Long(), 0);
  deleteROCParam(old);
  EXPECT_EQ(display->PageId, 5);
  // Entering the page sent events 2 and 1, which no handler takes here.
  EXPECT_EQ(Redraws(), 0u);
  ROCParams control;
  control.AddTail(newROCParam(123L));
  ROCParam* none = nullptr;
  EXPECT_EQ(wrapper->OnCommand(&control, &none), 0);
  EXPECT_EQ(none, nullptr);
}

// An engine that notes when the display stops its MIDI file.
class StoppingEngine : public CMidiEngine {
 public:
  StoppingEngine() : previous_(CMidiEngine::Install(this)) {}
  ~StoppingEngine() override { CMidiEngine::Install(previous_); }
  void StopMidiFile() override {
    ++stops;
    CMidiEngine::StopMidiFile();
  }
  int stops = 0;

 private:
  CMidiEngine* previous_;
};

TEST_F(DisplayTest, CommandSixtyFourStopsAPlayingFileWithoutAPresetList) {
  StoppingEngine engine;
  Run(Command(64, {0, 1}));  // nothing plays and no list is current
  EXPECT_EQ(engine.stops, 0);
  engine.playing = 1;
  EXPECT_EQ(Run(Command(64)), 1);
  EXPECT_EQ(engine.stops, 1);
  // Compare and store with nothing current answer as handled and change nothing.
  EXPECT_EQ(Run(Command(65)), 1);
  EXPECT_EQ(Run(Command(70)), 1);
}

// The display inside a performance's body: typed (type 7) and read back with
// page id -1; its handlers survive.
TEST_F(DisplayTest, PerformancesStoreTheirDisplay) {
  display->AddHandler(Handler(1, {Command(1)}));
  display->PageId = 3;
  MemoryWordStream out;
  performance.Write(out);
  const std::vector<uint32_t> words = StreamWords(out);
  // The display stands last: its type, the chunk list's end, one handler
  // {word, one command 1}, the page id.
  const std::vector<uint32_t> tail(words.end() - 7, words.end());
  EXPECT_EQ(tail, (std::vector<uint32_t>{7, 0, 1, 0x40000001, 1, 1, 3}));

  CPerformance copy;
  MemoryWordStream in;
  LoadWords(in, words);
  copy.Read(in);
  auto* read = dynamic_cast<CMenuDisplay*>(copy.Display);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->PageId, -1);
  EXPECT_EQ(read->OwnerModule, &copy);
  ASSERT_EQ(read->HandlerCount(), 1);
  EXPECT_EQ(read->HandlerAt(0)->Target, read);
}

TEST_F(DisplayTest, FirstFileVersionStoresTheBareBody) {
  MemoryWordStream out;
  performance.Write(out);
  std::vector<uint32_t> words = StreamWords(out);
  // Drop the display's type word and its empty body: {7, 0, 0, 0} becomes
  // the bare body {0, 1 handler {ID 9, no commands}, page 2}.
  words.resize(words.size() - 4);
  words.insert(words.end(), {0, 1, 0x40000009, 0, 2});
  CPerformance copy;
  MemoryWordStream in;
  LoadWords(in, words);
  in.SetVersion(CPerformance::kFirstFileVersion);
  copy.Read(in);
  auto* read = dynamic_cast<CMenuDisplay*>(copy.Display);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->PageId, -1);
  ASSERT_NE(read->FindControlHandler(9), nullptr);
}

}  // namespace
