#include "plugin/menu/items/CMenuParameterItem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "plugin/core/streams/MemoryWordStream.h"
#include "plugin/menu/MenuTestSupport.h"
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

std::string Rendered(CMenuItem& item, int width) {
  char buffer[41];
  std::memset(buffer, ' ', sizeof buffer);
  item.Render(buffer, width);
  return std::string(buffer, static_cast<size_t>(width + 1));
}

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
