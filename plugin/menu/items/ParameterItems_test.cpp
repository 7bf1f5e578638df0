#include "plugin/menu/items/CMenuParameterItem.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/base/services/TempDirectory.h"
#include "plugin/core/files/LocalMirror.h"
#include "plugin/core/settings/Settings.h"
#include "plugin/core/streams/MemoryWordStream.h"
#include "plugin/menu/MenuTestSupport.h"
#include "plugin/menu/commands/MenuCodes.h"
#include "plugin/menu/items/CMenuExternalParameterItem.h"
#include "plugin/menu/items/CMenuPerformanceParameterItem.h"
#include "plugin/menu/items/CMenuPresetBankItem.h"
#include "plugin/menu/items/CMenuPresetItem.h"
#include "plugin/model/displays/CDisplayValue.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/parameters/CParameterDevice.h"
#include "plugin/model/parameters/EditModeWord.h"
#include "plugin/model/performance/ModelTestSupport.h"
#include "plugin/model/presets/PresetTestSupport.h"

namespace {

// A display value object that notes the speed of each step.
class RecordingDisplayValue : public CDisplayValue {
 public:
  bool Step(int32_t ticks, float speed, int32_t cursor) override {
    speeds.push_back(speed);
    return CDisplayValue::Step(ticks, speed, cursor);
  }
  std::vector<float> speeds;
};

class ParameterItems : public MenuWorld {
 protected:
  // An integer parameter of the performance; with a display of the same
  // range when asked.
  CParameter* AddParameter(const char* name, int32_t value, int32_t min, int32_t max, bool withDisplay,
                           CModule* module = nullptr) {
    CModule* owner = module != nullptr ? module : &performance;
    auto* parameter = static_cast<CParameter*>(CParameter::Create());
    const std::vector<uint32_t> packed = Packed(name);
    std::memcpy(parameter->Name, packed.data(), std::min(sizeof parameter->Name, packed.size() * 4));
    parameter->Key = ParameterKey(static_cast<uint32_t>(owner->ParameterCount()) + 100u * owner->ContextID(),
                                  owner->ContextID());
    parameter->RangeMin = min;
    parameter->RangeMax = max;
    parameter->Value.Assign(IntValue(value));
    parameter->Flags |= CParameter::kDisableSend2PC;
    if (withDisplay) {
      auto* display = new RecordingDisplayValue();
      display->RangeMin = min;
      display->RangeMax = max;
      parameter->SetDisplayObject(display);
      parameter->SyncDisplay();
    }
    owner->AddParameter(parameter);
    return parameter;
  }
  // A parameter item at columns 0-9 on a new page of the performance, shown.
  template <class Item>
  Item* ShowItem(int32_t index, int32_t mode, int32_t pageId = 0) {
    auto* item = new Item();
    item->SetColumns(0, 10);
    item->ParameterIndex = index;
    item->DisplayMode = mode;
    item->Layout |= CMenuItem::kSelectable;
    AddPage(Page(pageId, {Line({TextItem(0, 3, "t")}), Line({item})}));
    return item;
  }
  int Run(CMenuItem* item, int32_t code, std::initializer_list<int32_t> args = {}) {
    std::unique_ptr<CMenuCommand> command(Command(code, args));
    CMenuEvent event(0, 1);
    return item->Execute(command.get(), &event);
  }
  static RecordingDisplayValue* DisplayOf(CParameter* parameter) {
    return static_cast<RecordingDisplayValue*>(parameter->DisplayObject);
  }
};

}  // namespace

TEST(ParameterItemBars, CellsOfAValueInItsRange) {
  struct Case {
    double value, min, max;
    const char* cells;  // four cells and the byte after them
  } cases[] = {
      {50, 0, 100, "\x0F\x0F  #"},
      {55, 0, 100, "\x0F\x0F\x0C #"},
      {100, 0, 100, "\x0F\x0F\x0F\x0F#"},
      {150, 0, 100, "\x0F\x0F\x0F\x0F#"},  // over the maximum: the field is full, no more
      {-5, 0, 100, "    #"},              // below the minimum
      {7, 7, 7, "    #"},                 // an empty range
      {1, 0, 100, "    #"},               // n = 0
      {6, 0, 100, "\x0C   #"},            // n = 1: one fifth
      {15, 0, 100, "\x0E   #"},           // n = 3
  };
  for (const Case& c : cases) {
    char buffer[6] = "    #";
    ParameterItemBase::RenderBar(c.value, c.min, c.max, buffer, 4);
    EXPECT_EQ(std::string(buffer), std::string(c.cells)) << c.value;
  }
}

TEST(ParameterItemWords, IndexAndModeShareOneWord) {
  FillMenuObjectTypes();
  EXPECT_EQ(CMenuParameterItem::PackWord(3, 2), 0x00030002u);
  // A wide mode (command 4 without argument gives -1) keeps the index.
  CMenuParameterItem item;
  item.ParameterIndex = -2;
  item.DisplayMode = -1;
  MemoryWordStream out;
  item.Write(out);
  const std::vector<uint32_t> words = StreamWords(out);
  EXPECT_EQ(words, (std::vector<uint32_t>{0, 0, CMenuItem::kDefaultLayout, 0xFFFEFFFFu}));
  out.Seek(0, 0);
  CMenuParameterItem back;
  back.Read(out);
  EXPECT_EQ(back.ParameterIndex, -2);
  EXPECT_EQ(back.DisplayMode, 0xFFFF);

  // The performance parameter item: the root key first; the external item:
  // the mode word and the key.
  CMenuPerformanceParameterItem picker;
  picker.RootKey = MakePageKey(3, 7);
  picker.ParameterIndex = 1;
  picker.DisplayMode = 10;
  MemoryWordStream pickerOut;
  picker.Write(pickerOut);
  EXPECT_EQ(StreamWords(pickerOut),
            (std::vector<uint32_t>{0x00030007u, 0, 0, CMenuItem::kDefaultLayout, 0x0001000Au}));
  CMenuExternalParameterItem external;
  external.DisplayMode = 4;
  external.ParameterKey = ParameterKey(9, 2);
  MemoryWordStream externalOut;
  external.Write(externalOut);
  const std::vector<uint32_t> externalWords = StreamWords(externalOut);
  ASSERT_EQ(externalWords.size(), 9u);
  EXPECT_EQ(externalWords[3], 4u);
  EXPECT_EQ(externalWords[4], 0x50000009u);
  EXPECT_EQ(externalWords[8], 2u);
  EXPECT_EQ(external.GetElementIndex(), -1);
  external.SetElementIndex(3);
  EXPECT_EQ(external.GetElementIndex(), -1);
}

TEST(ParameterItemWords, BankItemsAnnounceOnlyAKeyThatFollows) {
  FillMenuObjectTypes();
  struct Case {
    int32_t list, mode;
    bool key;
    uint32_t word;
  } cases[] = {
      {2, 3, false, 0x00030002u},
      {2, 3, true, 0x80030002u},
      {1, 40000, false, 0x1C400001u},  // 40000 & 0x7FFF in bits 16-30, no bit 31
      {0, -1, false, 0x7FFF0000u},
  };
  for (const Case& c : cases) {
    CMenuPresetItem item;
    item.SetPresetListIndex(c.list);
    item.SetBankIndex(5);
    item.DisplayMode = c.mode;
    item.PresetIndex = 6;
    if (c.key) item.ModuleKey = ParameterKey(1, 4);
    MemoryWordStream out;
    item.Write(out);
    const std::vector<uint32_t> words = StreamWords(out);
    ASSERT_EQ(words.size(), c.key ? 10u : 5u);
    EXPECT_EQ(words[3], c.word) << c.mode;
    EXPECT_EQ(words.back(), 6u);
    out.Seek(0, 0);
    CMenuPresetItem back;
    back.Read(out);
    EXPECT_EQ(back.PresetListIndex(), c.list);
    EXPECT_EQ(back.DisplayMode, c.mode & 0x7FFF);
    EXPECT_EQ(back.ModuleKey, item.ModuleKey);
    EXPECT_EQ(back.PresetIndex, 6);
    EXPECT_EQ(back.BankIndex(), 0);  // the bank index is not stored
  }
  CMenuPresetBankItem none;
  none.SetBankIndex(-1);
  EXPECT_EQ(none.SelectionWord & 0xFFFF, 0xFFFFu);
  EXPECT_EQ(none.BankIndex(), -1);
}

TEST_F(ParameterItems, IndexCodesClampAndValuesToggle) {
  for (int i = 0; i < 3; ++i) AddParameter("P", 0, 0, 10, false);
  auto* item = ShowItem<CMenuParameterItem>(0, 2);
  struct Case {
    int32_t code;
    std::initializer_list<int32_t> args;
    int32_t index;
  } cases[] = {
      {20, {100, 0, 10}, 9}, {20, {-3, 0}, 0}, {20, {7}, 2},     {21, {1}, 0},
      {21, {1, 0}, 1},       {21, {-5, 1}, 1}, {21, {50, 0, 2}, 1},
  };
  for (const Case& c : cases) {
    if (c.code == 21 && c.args.size() == 1) item->ParameterIndex = -1;
    EXPECT_EQ(Run(item, c.code, c.args), 1);
    EXPECT_EQ(item->ParameterIndex, c.index) << c.code;
  }
  // A float argument is truncated; a text counts as absent.
  std::unique_ptr<CMenuCommand> command(Command(20, {8}));
  Variant min, max;
  min.SetFloat(1.9f);
  max.SetCString("x");
  command->Arguments.Add(min);
  command->Arguments.Add(max);
  item->Execute(command.get(), nullptr);
  EXPECT_EQ(item->ParameterIndex, 2);  // limited by the default maximum, 3 parameters
  std::unique_ptr<CMenuCommand> low(Command(20, {0}));
  low->Arguments.Add(min);
  item->Execute(low.get(), nullptr);
  EXPECT_EQ(item->ParameterIndex, 1);

  // Code 33 toggles between minimum and maximum, with and without display.
  CParameter* plain = AddParameter("Plain", 0, 0, 10, false);
  CParameter* shown = AddParameter("Shown", 3, 3, 9, true);
  item->ParameterIndex = 3;
  Run(item, 33);
  EXPECT_EQ(plain->Value.GetInteger(), 10);
  Run(item, 33);
  EXPECT_EQ(plain->Value.GetInteger(), 0);
  item->ParameterIndex = 4;
  Run(item, 33);
  EXPECT_EQ(shown->DisplayObject->RangedValue, 9);
  EXPECT_EQ(shown->Value.GetInteger(), 9);
  Run(item, 33);
  EXPECT_EQ(shown->Value.GetInteger(), 3);
}

TEST_F(ParameterItems, ValuesAreSetAndSteppedThroughTheDisplayObject) {
  RecordingMidiEngine engine;
  CParameter* plain = AddParameter("Plain", 4, 0, 10, false);
  plain->MIDIController = 7;
  CParameter* shown = AddParameter("Shown", 0, 0, 100, true);
  auto* item = ShowItem<CMenuParameterItem>(0, 2);

  // Without display object: the integer takes the value and is sent; an
  // equal value is sent again.
  Run(item, 32, {6});
  EXPECT_EQ(plain->Value.GetInteger(), 6);
  Run(item, 32, {6});
  EXPECT_EQ(engine.controllerValues.size(), 2u);

  // With one: the ranged value moves and is written into the parameter.
  item->ParameterIndex = 1;
  Run(item, 32, {40});
  EXPECT_EQ(shown->DisplayObject->RangedValue, 40);
  EXPECT_EQ(shown->Value.GetInteger(), 40);

  // Code 26 steps with the event's step, forced to 1 by edit mode 2.
  std::unique_ptr<CMenuCommand> step(Command(26, {1}));
  CMenuEvent fast(0, -1);
  item->Execute(step.get(), &fast);
  EditModeWord::Set(2);
  item->Execute(step.get(), &fast);
  EditModeWord::Set(0);
  EXPECT_EQ(DisplayOf(shown)->speeds, (std::vector<float>{-1.0f, 1.0f}));
  EXPECT_EQ(fast.Step, 1);

  // Code 35 moves the element index within the value's words (a scalar
  // has none to move to) and steps as 26 does.
  Run(item, 35, {3});
  EXPECT_EQ(item->GetElementIndex(), 3);
  EXPECT_EQ(DisplayOf(shown)->speeds.size(), 3u);
  Variant words;
  words.SetPayload(Variant::kTypeInteger, 8);
  shown->Value.Assign(words);
  Run(item, 35, {3});
  EXPECT_EQ(item->GetElementIndex(), 1);
  Run(item, 35, {-9});
  EXPECT_EQ(item->GetElementIndex(), 0);
}

TEST_F(ParameterItems, RenderModesAndTheWatchList) {
  CParameter* plain = AddParameter("Cutoff", 50, 0, 100, false);
  std::memcpy(plain->ShortName, Packed("Cut").data(), 4);
  CParameter* shown = AddParameter("Volume", 55, 0, 100, true);
  auto* item = ShowItem<CMenuParameterItem>(0, 0);
  display->GoToPage(0, 0, 0);
  struct Case {
    int32_t index, mode;
    const char* text;
  } cases[] = {
      {0, 0, "Cutoff    "},
      {0, 1, "Cut       "},
      {0, 2, "50        "},
      {1, 2, "55        "},
      {0, 3, "          "},           // no display object: no unit
      {0, 4, "\x0F\x0F\x0F\x0F\x0F     "},  // 50 of 0-100 over 10 columns
      {1, 4, "\x0F\x0F\x0F\x0F\x0F\x0D    "},
      {0, 5, "1         "},
      {0, -1, "          "},  // a negative mode shows nothing
  };
  for (const Case& c : cases) {
    item->ParameterIndex = c.index;
    item->DisplayMode = c.mode;
    EXPECT_EQ(Rendered(*item, 10, 1), std::string(c.text) + " ") << c.mode;
  }
  EXPECT_EQ(display->CharacterMode, 2u);

  // Each render watches the shown parameter; a change reaches the item and
  // marks the display for redraw.
  item->ParameterIndex = 1;
  const int32_t before = display->WatchCount();
  Rendered(*item, 10, 1);
  EXPECT_EQ(display->WatchCount(), before + 1);
  EXPECT_EQ(display->WatchAt(before).parameter, shown);
  display->RedrawPending = false;
  shown->OnChanged();
  EXPECT_TRUE(display->RedrawPending);

  // A full watch list takes no more entries (a redraw starts it afresh).
  display->Redraw();
  while (display->WatchCount() < CMenuDisplay::kMaxWatches) Rendered(*item, 10, 1);
  item->ParameterIndex = 0;
  Rendered(*item, 10, 1);
  display->RedrawPending = false;
  plain->OnChanged();
  EXPECT_FALSE(display->RedrawPending);
}

TEST_F(ParameterItems, ModeTwelveShowsTheParameterItsKeyNamesAndWatchesBoth) {
  CParameter* target = AddParameter("Target", 33, 0, 100, true);
  CParameter* holder = AddParameter("Holder", 0, 0, 0, false);
  holder->Value.SetObjectKey(target->Key);
  auto* item = ShowItem<CMenuParameterItem>(1, 12);
  EXPECT_EQ(item->GetShownParameter(), target);
  display->GoToPage(0, 0, 0);
  display->Redraw();
  EXPECT_EQ(Rendered(*item, 10, 1), "33         ");
  bool holderWatched = false, targetWatched = false;
  for (int32_t i = 0; i < display->WatchCount(); ++i) {
    holderWatched = holderWatched || (display->WatchAt(i).parameter == holder && display->WatchAt(i).item == item);
    targetWatched = targetWatched || (display->WatchAt(i).parameter == target && display->WatchAt(i).item == item);
  }
  EXPECT_TRUE(holderWatched);
  EXPECT_TRUE(targetWatched);
  // A key that names nothing shows nothing.
  UuidRef nowhere = target->Key;
  nowhere.uuid[0] ^= 0x100;
  holder->Value.SetObjectKey(nowhere);
  EXPECT_EQ(item->GetShownParameter(), nullptr);
  EXPECT_EQ(Rendered(*item, 10, 1), "           ");
}

TEST_F(ParameterItems, AWatchedSlotMarksItsItemAsOpeningASubMenu) {
  auto* slot = new CParameterDevice();
  auto* range = new CDisplayValue();
  range->RangeMin = 0;
  range->RangeMax = 4;
  slot->SetDisplayObject(range);
  performance.AddParameter(slot);
  auto* item = ShowItem<CMenuParameterItem>(0, 2);
  range->RangedValue = 2;
  display->WatchParameter(slot, item);
  EXPECT_NE(item->Layout & CMenuItem::kSubMenuClk, 0u);
  EXPECT_FALSE(CMenuPerformanceParameterItem::IsPickable(item));
  range->RangedValue = 0;
  display->WatchParameter(slot, item);
  EXPECT_EQ(item->Layout & CMenuItem::kSubMenuClk, 0u);
  EXPECT_TRUE(CMenuPerformanceParameterItem::IsPickable(item));
  range->RangeMin = 1;
  range->RangedValue = 2;
  display->WatchParameter(slot, item);
  EXPECT_EQ(item->Layout & CMenuItem::kSubMenuClk, 0u);
}

TEST_F(ParameterItems, TheSettingsWordIsSavedOnlyWhenItDiffers) {
  const std::string dir = MakeTempDirectory("kivo-settings");
  ScopedMirrorRoot root(wxString(dir + "/"));
  wxFileName::Mkdir(dir + "/IF", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  CParameter* word = AddParameter("Scdt", 1, 0, 10, false);
  auto* item = ShowItem<CMenuParameterItem>(0, 2);
  const std::string file = dir + "/IF/Settings.kse";

  // Unreadable file: compared with the default 1, which is equal: nothing.
  EXPECT_EQ(Run(item, 72), 1);
  EXPECT_FALSE(wxFileName::FileExists(file));
  word->Value.SetInteger(5);
  Run(item, 72);
  CSettings saved;
  ASSERT_TRUE(saved.Load());
  EXPECT_EQ(saved.scdt, 5u);
  // An equal word leaves the file alone (the bytes added at its end stay);
  // another one rewrites it.
  FILE* f = std::fopen(file.c_str(), "ab");
  ASSERT_NE(f, nullptr);
  std::fputs("zz", f);
  std::fclose(f);
  const auto size = wxFileName::GetSize(file);
  Run(item, 72);
  EXPECT_EQ(wxFileName::GetSize(file), size);
  CSettings again;
  word->Value.SetInteger(6);
  Run(item, 72);
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.scdt, 6u);
  // NotHandled lets the command go on (to the display's panel command, for 100).
  std::unique_ptr<CMenuCommand> panelCommand(Command(100, {9}, CMenuCommand::kNotHandled));
  item->Execute(panelCommand.get(), nullptr);
  ASSERT_EQ(panel.Tags(), (std::vector<int32_t>{9, 9}));
  EXPECT_EQ(panel.calls[panel.calls.size() - 2], "command 9 6");
  wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
}

namespace {

// A parameter of the performance whose change deletes a module, as a slot
// change deletes the module it held.
class ModuleDeletingParameter : public CParameter {
 public:
  void OnChanged() override {
    if (victim == nullptr) return;
    CModule* module = victim;
    victim = nullptr;
    module->OwnerPerformance()->RemoveModule(module);
    module->Delete();
  }
  CModule* victim = nullptr;
};

// A page's line of parameter items (columns 0-3, 4-7, ...), selectable.
CMenuLine* ParameterLine(std::initializer_list<int32_t> indexes) {
  auto* line = new CMenuLine();
  int32_t column = 0;
  for (int32_t index : indexes) {
    auto* item = new CMenuParameterItem();
    item->SetColumns(column, column + 4);
    column += 4;
    item->ParameterIndex = index;
    item->Layout |= CMenuItem::kSelectable;
    line->Items.Add(item);
    item->Parent = line;
  }
  if (line->ItemCount() > 0) line->Focused = 0;
  return line;
}

}  // namespace

TEST_F(ParameterItems, ACommandThatDeletesItsItemsModuleEndsTheHandlersList) {
  auto* killer = new ModuleDeletingParameter();
  killer->Key = ParameterKey(77, 0);
  killer->Value.Assign(IntValue(0));
  killer->RangeMax = 10;
  killer->Flags |= CParameter::kDisableSend2PC;
  performance.AddParameter(killer);
  CModule* module = AddModule(1, "Slot");
  killer->victim = module;
  auto* item = new CMenuExternalParameterItem();
  item->SetColumns(0, 10);
  item->Layout |= CMenuItem::kSelectable;
  item->ParameterKey = killer->Key;
  item->AddHandler(Handler(50, {Command(32, {3}), Command(100, {77})}));
  AddPage(Page(0, {Line({TextItem(0, 3, "t")}), Line({item})}), module);
  display->GoToPage(0, 1, 0);
  ASSERT_EQ(display->CurrentPage()->GetFocusedItem(), item);

  EXPECT_TRUE(Send(50));
  EXPECT_EQ(performance.ModuleByContextID(1), nullptr);
  EXPECT_EQ(killer->Value.GetInteger(), 3);
  EXPECT_TRUE(panel.Tags().empty());  // the second command never ran
  display->Redraw();
}

TEST_F(ParameterItems, ATakenOverModuleIsDroppedWhenItIsCleared) {
  CModule* module = AddModule(1, "Synth");
  AddParameter("M0", 1, 0, 10, false, module);
  AddParameter("M1", 2, 0, 10, false, module);
  CMenuPage* source = AddPage(Page(3, {Line({TextItem(0, 3, "t")}), ParameterLine({1})}), module);
  auto* item = ShowItem<CMenuParameterItem>(0, 0);
  AddParameter("Own", 5, 0, 10, false);
  item->Page()->ReturnKey1 = MakePageKey(1, 3);
  source->SetCursor(1, 0, false);
  EXPECT_EQ(Run(item, 24, {2}), 1);
  EXPECT_EQ(item->GetModule(), module);
  EXPECT_EQ(item->ParameterIndex, 1);
  EXPECT_EQ(Rendered(*item, 10, 1), "M1         ");

  performance.RemoveModule(module);
  module->Delete();
  EXPECT_EQ(item->GetModule(), nullptr);
  EXPECT_EQ(item->GetParameter(), nullptr);
  EXPECT_EQ(Rendered(*item, 10, 1), "           ");
}

class Pickers : public ParameterItems {
 protected:
  void SetUp() override {
    ParameterItems::SetUp();
    holder = AddParameter("Holder", 0, 0, 0, false);  // 0
    for (const char* name : {"A", "B", "C", "D", "E"}) AddParameter(name, 1, 0, 10, false);  // 1-5
    holder->Value.SetObjectKey(performance.ParameterAt(1)->Key);
    // Page 5: a title, A and B, a line of text only, C and D (D opens a
    // sub-menu: its select handler goes to page 6, which holds E).
    CMenuLine* cd = ParameterLine({3, 4});
    cd->ItemAt(1)->Layout |= CMenuItem::kSubMenuClk;
    cd->ItemAt(1)->AddHandler(Handler(20, {Command(2, {6})}));
    CMenuTextItem* text = TextItem(0, 3, "x");
    text->Layout &= ~CMenuItem::kSelectable;
    root = AddPage(Page(5, {Line({TextItem(0, 3, "t")}), ParameterLine({1, 2}), Line({text}), cd}));
    sub = AddPage(Page(6, {Line({TextItem(0, 3, "s")}), ParameterLine({5})}));
    picker = new CMenuPerformanceParameterItem();
    picker->SetColumns(0, 8);
    picker->Layout |= CMenuItem::kSelectable;
    picker->DisplayMode = 10;
    picker->RootKey = MakePageKey(0, 5);
    picker->AddHandler(Recorder(3, 33));
    AddPage(Page(0, {Line({TextItem(0, 3, "p")}), Line({picker})}));
    display->GoToPage(0, 0, 0);
  }
  CParameter* Focused() {
    auto* item = dynamic_cast<ParameterItemBase*>(picker->RootPage()->GetFocusedItem());
    return item != nullptr ? item->GetParameter() : nullptr;
  }
  CParameter* holder = nullptr;
  CMenuPage* root = nullptr;
  CMenuPage* sub = nullptr;
  CMenuPerformanceParameterItem* picker = nullptr;
};

TEST_F(Pickers, BrowseWrapPickAndEnterSubPages) {
  EXPECT_EQ(picker->GetParameter(), performance.ParameterAt(1));
  EXPECT_EQ(Run(picker, 21, {1}), 1);
  ASSERT_EQ(picker->RootPage(), root);
  EXPECT_EQ(root->BusyDepth(), 1);
  EXPECT_EQ(Focused(), performance.ParameterAt(2));
  // Forward past the last item: the next line has nothing to select, so
  // line 1 again.
  Run(picker, 21, {1});
  EXPECT_EQ(root->GetRowLineIndex(1), 1);
  EXPECT_EQ(Focused(), performance.ParameterAt(1));
  // Backward from the first: below line 1 wraps to the last line, whose
  // last selectable item takes the focus.
  Run(picker, 21, {-1});
  EXPECT_EQ(root->GetRowLineIndex(1), 3);
  EXPECT_EQ(root->GetFocusedItem(), root->LineAt(3)->ItemAt(1));
  // The picker shows the focused item, with the relay mark when it can be
  // picked; D cannot (it opens a sub-menu).
  Run(picker, 21, {-1});
  EXPECT_EQ(Focused(), performance.ParameterAt(3));
  EXPECT_EQ(Rendered(*picker, 8, 1), "\x0F" "C       ");
  Run(picker, 21, {1});
  EXPECT_EQ(Rendered(*picker, 8, 1), "\x0C" "D       ");

  // 22 on D follows its select handler into page 6; 3 goes back.
  Run(picker, 22);
  ASSERT_EQ(picker->RootPage(), sub);
  EXPECT_EQ(sub->BusyDepth(), 1);
  EXPECT_EQ(root->BusyDepth(), 0);
  EXPECT_EQ(sub->ReturnKey1, MakePageKey(0, 5));
  EXPECT_EQ(Focused(), performance.ParameterAt(5));
  Run(picker, 3);
  EXPECT_EQ(picker->RootPage(), root);
  Run(picker, 3);  // at the root key's page: stays
  EXPECT_EQ(picker->RootPage(), root);

  // 22 on a pickable item writes its key, leaves picker mode and tells the item.
  Run(picker, 21, {-1});
  ASSERT_EQ(Focused(), performance.ParameterAt(3));
  Run(picker, 22);
  EXPECT_EQ(holder->Value.GetHeader(), 0x03000014u);
  UuidRef key;
  ASSERT_TRUE(holder->Value.GetObjectKey(key));
  EXPECT_EQ(key, performance.ParameterAt(3)->Key);
  EXPECT_EQ(picker->DisplayMode, 0);
  EXPECT_EQ(picker->RootPage(), nullptr);
  EXPECT_EQ(root->BusyDepth(), 0);
  EXPECT_EQ(panel.Tags(), (std::vector<int32_t>{33}));
  EXPECT_EQ(picker->GetParameter(), performance.ParameterAt(3));
  // Out of picker mode code 3 is ignored.
  EXPECT_EQ(Run(picker, 3), 1);
}

TEST_F(Pickers, TheRootPageIsLetGoWithItsModule) {
  CModule* module = AddModule(2, "Fx");
  AddParameter("F", 1, 0, 10, false, module);
  CMenuPage* page = AddPage(Page(1, {Line({TextItem(0, 3, "f")}), ParameterLine({0})}), module);
  EXPECT_EQ(Run(picker, 24, {1, 2}), 1);
  EXPECT_EQ(picker->RootKey, MakePageKey(2, 1));
  EXPECT_EQ(picker->RootPage(), page);
  EXPECT_EQ(root->BusyDepth(), 0);
  performance.RemoveModule(module);
  module->Delete();
  EXPECT_EQ(picker->RootPage(), nullptr);
  EXPECT_EQ(Run(picker, 21, {1}), 1);  // the root key's page is looked for again: gone
  EXPECT_EQ(picker->RootPage(), nullptr);
  // 24 naming no module keeps the key and browses nothing.
  picker->RootKey = MakePageKey(0, 5);
  Run(picker, 24, {1, 9});
  EXPECT_EQ(picker->RootKey, MakePageKey(0, 5));
  EXPECT_EQ(picker->RootPage(), nullptr);
  Run(picker, 21, {1});
  EXPECT_EQ(picker->RootPage(), root);
}

namespace {

// A parameter item that notes the events it hears, with the parameter an
// event carries.
class ListeningItem : public CMenuParameterItem {
 public:
  bool HandleEvent(CMenuEvent* event) override {
    const Variant* argument = event->Arguments.GetAt(0);
    heard.push_back({event->Code, argument != nullptr ? argument->GetPointer() : nullptr});
    return CMenuParameterItem::HandleEvent(event);
  }
  std::vector<std::pair<int32_t, void*>> heard;
};

}  // namespace

TEST_F(ParameterItems, AppliedValuesCarryTheirParameterAndSteppedOnesDoNot) {
  CParameter* shown = AddParameter("Shown", 0, 0, 100, true);
  auto* item = ShowItem<ListeningItem>(0, 2);
  Run(item, 32, {10});
  ASSERT_EQ(item->heard.size(), 2u);
  EXPECT_EQ(item->heard[0], (std::pair<int32_t, void*>{MenuEvent::kValueStepped, static_cast<void*>(nullptr)}));
  EXPECT_EQ(item->heard[1], (std::pair<int32_t, void*>{MenuEvent::kParameterChanged, static_cast<void*>(shown)}));
  // 23 reads the value back: nothing changed, nothing heard; 22 applies an
  // unchanged ranged value: nothing written, nothing heard.
  item->heard.clear();
  Run(item, 23);
  Run(item, 22, {0});
  EXPECT_TRUE(item->heard.empty());
  shown->Value.SetInteger(30);
  Run(item, 23);
  EXPECT_EQ(shown->DisplayObject->RangedValue, 30);
  ASSERT_EQ(item->heard.size(), 1u);
  EXPECT_EQ(item->heard[0].first, MenuEvent::kValueStepped);
}

TEST_F(ParameterItems, CopiesGoesToPagesAndTakeOvers) {
  CParameter* from = AddParameter("From", 8, 0, 10, false);
  CParameter* to = AddParameter("To", 1, 0, 10, false);
  CParameter* selector = AddParameter("Sel", 4, 0, 10, true);
  // Page 1 holds the item whose value is copied (its page is this page's
  // return page), and a page 7 + 4 to go to.
  CMenuPage* back = AddPage(Page(1, {Line({TextItem(0, 3, "t")}), ParameterLine({0})}));
  back->SetCursor(1, 0, false);
  auto* item = ShowItem<CMenuParameterItem>(1, 2, 2);
  item->Page()->ReturnKey1 = MakePageKey(0, 1);
  Run(item, 22, {2});
  EXPECT_EQ(to->Value.GetInteger(), 8);
  from->Value.SetFloat(1.5f);  // another kind of value is not copied
  Run(item, 22, {2});
  EXPECT_EQ(to->Value.GetInteger(), 8);

  // 34: page id argument 1 plus the value (flags bit 0), in the module of
  // argument 2.
  AddPage(Page(16, {Line({TextItem(0, 3, "x")})}));
  display->GoToPage(2, 0, 0);
  Run(item, 34, {1, 8, 0});
  ASSERT_NE(display->CurrentPage(), nullptr);
  EXPECT_EQ(display->CurrentPage()->PageId(), 16);
  EXPECT_EQ(display->CurrentPage()->ReturnKey1, MakePageKey(0, 2));

  // 24 source 3: the index becomes the focused item's ranged value, or the
  // maximum when argument 1 equals it.
  CMenuPage* page = item->Page();
  auto* focused = new CMenuParameterItem();
  focused->SetColumns(12, 16);
  focused->Layout |= CMenuItem::kSelectable;
  focused->ParameterIndex = 2;
  page->LineAt(1)->AddItem(focused);
  page->SetCursor(1, 1, false);
  ASSERT_EQ(page->GetFocusedItem(), focused);
  Run(item, 24, {3});
  EXPECT_EQ(item->ParameterIndex, selector->DisplayObject->RangedValue);
  Run(item, 24, {3, 4, 2});
  EXPECT_EQ(item->ParameterIndex, 2);
  Run(item, 24, {3, 5, 0});
  EXPECT_EQ(item->ParameterIndex, 2);  // argument 1 differs: nothing

  // The external item takes the focused item's parameter key (argument 1).
  auto* external = new CMenuExternalParameterItem();
  page->LineAt(1)->AddItem(external);
  Run(external, 24, {0});
  EXPECT_EQ(external->ParameterKey, UuidRef{});
  Run(external, 24, {1});
  EXPECT_EQ(external->ParameterKey, selector->Key);
  EXPECT_EQ(external->GetParameter(), selector);
}

TEST(ParameterItemWords, LinesHoldEveryItemClassAndReadThemBack) {
  FillMenuObjectTypes();
  auto* indexed = new CMenuParameterItem();
  indexed->ParameterIndex = 4;
  indexed->DisplayMode = 3;
  auto* picker = new CMenuPerformanceParameterItem();
  picker->RootKey = MakePageKey(2, 9);
  picker->DisplayMode = 10;
  auto* external = new CMenuExternalParameterItem();
  external->ParameterKey = ParameterKey(5, 3);
  auto* bank = new CMenuPresetBankItem();
  bank->SetPresetListIndex(1);
  bank->ModuleKey = ParameterKey(6, 4);
  auto* preset = new CMenuPresetItem();
  preset->PresetIndex = 7;
  std::unique_ptr<CMenuPage> page(Page(0, {Line({indexed, picker, external, bank, preset})}));
  MemoryWordStream out;
  page->Write(out);
  out.Seek(0, 0);
  CMenuPage back;
  EXPECT_EQ(back.Read(out), 1);
  ASSERT_EQ(back.LineCount(), 1);
  CMenuLine* line = back.LineAt(0);
  ASSERT_EQ(line->ItemCount(), 5);
  auto* i0 = dynamic_cast<CMenuParameterItem*>(line->ItemAt(0));
  auto* i1 = dynamic_cast<CMenuPerformanceParameterItem*>(line->ItemAt(1));
  auto* i2 = dynamic_cast<CMenuExternalParameterItem*>(line->ItemAt(2));
  auto* i3 = dynamic_cast<CMenuPresetBankItem*>(line->ItemAt(3));
  auto* i4 = dynamic_cast<CMenuPresetItem*>(line->ItemAt(4));
  ASSERT_TRUE(i0 && i1 && i2 && i3 && i4);
  EXPECT_EQ(i0->GetObjectType(), 11u);
  EXPECT_EQ(i0->ParameterIndex, 4);
  EXPECT_EQ(i0->DisplayMode, 3);
  EXPECT_EQ(i1->RootKey, MakePageKey(2, 9));
  EXPECT_EQ(i1->DisplayMode, 10);
  EXPECT_EQ(i2->ParameterKey, ParameterKey(5, 3));
  EXPECT_EQ(i3->PresetListIndex(), 1);
  EXPECT_EQ(i3->ModuleKey, ParameterKey(6, 4));
  EXPECT_EQ(i4->GetObjectType(), 13u);
  EXPECT_EQ(i4->PresetIndex, 7);
  EXPECT_EQ(out.GetWordsLeft(), 0);
}
