// The performance's start-up presets: recalled by the wake-up step from the
// preset file of its fourth preset list, stored there by StoreCurrentPresets.
#include <gtest/gtest.h>

#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/presets/CPreset.h"
#include "plugin/model/presets/CPresetFile.h"
#include "plugin/model/performance/ModelFileFixture.h"
#include "plugin/model/presets/PresetTestSupport.h"

namespace {

class StartUpPresets : public ModelFileFixture {
 protected:
  void SetUp() override {
    ModelFileFixture::SetUp();
    Put("IF/Demo/");
    FillPresetModule(performance, 1, 0);
    performance.Info.Name.SetCString("Demo");
    for (int i = 0; i < 3; ++i) performance.AddPresetList();
    start = AsPresetList(performance.PresetListAt(3));
    start->Name.SetCString("Start");
    auto* key = static_cast<CUnresolvedParameter*>(CUnresolvedParameter::Create());
    key->Key = ParameterKey(0, 0);
    start->AddParameter(key);
  }

  void Set(int32_t value) { performance.ParameterAt(0)->Value.Assign(IntValue(value)); }
  int32_t Value() { return IntegerOf(performance, 0); }

  // The list's file with bank 0 and its slot 0 named, holding the value.
  void WriteStartFile(int32_t value) {
    CPresetFile file(start);
    file.FixedBankPresetCount = 2;
    file.SetOpenOnDemand(true);
    ASSERT_NE(file.CreateFile("/IF/Demo/Start.KPL", true), nullptr);
    file.CloseStream();
    ASSERT_TRUE(file.AddBank(Packed("Start").data()));
    ASSERT_TRUE(file.OpenFile("/IF/Demo/Start.KPL", nullptr));
    file.SelectPreset(0, 0)->SetName(Packed("Init").data());
    Set(value);
    ASSERT_TRUE(file.StorePreset());
  }

  CPerformance performance;
  CPresetList* start = nullptr;
};

}  // namespace

TEST_F(StartUpPresets, WakeUpRecallsAndStoreCurrentPresetsWrites) {
  WriteStartFile(5);
  Set(9);
  performance.WakeUp();
  EXPECT_EQ(Value(), 5);
  EXPECT_EQ(start->FileCount(), 0);  // the file is closed again

  Set(7);
  performance.StoreCurrentPresets();
  Set(1);
  performance.WakeUp();
  EXPECT_EQ(Value(), 7);

  // The file holds the stored preset for any later reader.
  CPresetFile reader(start);
  ASSERT_TRUE(reader.OpenFile("/IF/Demo/Start.KPL", nullptr));
  const CPreset* stored = reader.Bank(0)->PresetAt(0);
  EXPECT_EQ(NameOf(stored->GetName()), "Init");
  ASSERT_EQ(stored->ValueCount(), 1);
  EXPECT_EQ(stored->ValueAt(0)->GetInteger(), 7);
}

TEST_F(StartUpPresets, WithoutTheFileNothingIsRecalledOrWritten) {
  Set(3);
  performance.WakeUp();
  performance.StoreCurrentPresets();
  EXPECT_EQ(Value(), 3);
  EXPECT_FALSE(IsFile("IF/Demo/Start.KPL"));
}
