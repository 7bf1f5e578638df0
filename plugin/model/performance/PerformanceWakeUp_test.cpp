/*
 * Checks what a performance recalls on wake-up and what it writes when storing its current
 * presets, using preset files made in the test. SetUp ties one parameter to list 3 and another to
 * list 0, so the value found afterwards tells which file it came from. WritePresets fills the
 * files through CPresetFile; the tests then put other values into the parameters and expect WakeUp
 * to bring back the stored ones.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/presets/CPreset.h"
#include "plugin/model/presets/CPresetFile.h"
#include "plugin/model/presets/CPresetList.h"
#include "plugin/model/performance/ModelFileFixture.h"
#include "plugin/model/presets/PresetTestSupport.h"

using namespace ValueKinds;

namespace {

// {ECD51392-2929-4F03-BC08-52163F40FE5F}: the start preset number.
const uint32_t kStartPresetUuid[4] = {0xECD51392, 0x4F032929, 0x165208BC, 0x5FFE403F};

// A freeze parameter as the wake-up step sees it: object type 41.
class FreezeProbe : public CParameter {
 public:
  uint32_t GetObjectType() const override { return 41; }
  // Counts calls, so that a test can tell one OnChanged from none or several.
  void OnChanged() override { ++changes; }
  int changes = 0;
};

// A performance "Demo" with two own parameters: list 3 holds the first, list 0
// the second (lists 1 and 2 hold nothing), plus the start preset number and
// a freeze parameter. Its preset files lie at Demo/<list name>.KPL.
class PerformanceWakeUp : public ModelFileFixture {
 protected:
  void SetUp() override {
    ModelFileFixture::SetUp();
    Put("IF/Demo/");
    performance_.Info.Name.SetCString("Demo");
    // These two go in before the others because the tests address them as indexes 0 and 1 through
    // ValueOf, Set and WritePresets.
    for (uint32_t i = 0; i < 2; ++i) {
      auto* parameter = static_cast<CParameter*>(CParameter::Create());
      parameter->Key = ParameterKey(i);
      parameter->Value.Assign(IntValue(0));
      parameter->Flags |= CParameter::kDisableSend2PC;
      performance_.AddParameter(parameter);
    }
    start_ = static_cast<CParameter*>(CParameter::Create());
    start_->Key = MakeKey(kStartPresetUuid, 0);
    start_->Flags |= CParameter::kDisableSend2PC;
    performance_.AddParameter(start_);
    freeze_ = new FreezeProbe();
    freeze_->Flags |= CParameter::kDisableSend2PC;
    performance_.AddParameter(freeze_);
    // List k must be named "L" plus k, since WritePresets builds the file path from the number
    // alone.
    for (const char* name : {"L0", "L1", "L2", "L3"}) {
      CPresetList* list = AsPresetList(performance_.AddPresetList());
      ASSERT_NE(list, nullptr);
      list->Name.SetCString(name);
    }
    List(0)->AddParameter(KeyParameter(1));
    List(3)->AddParameter(KeyParameter(0));
  }

  static CUnresolvedParameter* KeyParameter(uint32_t n) {
    auto* key = static_cast<CUnresolvedParameter*>(CUnresolvedParameter::Create());
    key->Key = ParameterKey(n);
    return key;
  }
  CPresetList* List(int32_t k) { return AsPresetList(performance_.PresetListAt(k)); }
  int32_t ValueOf(int32_t i) { return performance_.ParameterAt(i)->Value.GetInteger(); }
  void Set(int32_t i, int32_t value) { performance_.ParameterAt(i)->Value.Assign(IntValue(value)); }

  // Writes a preset file of list k with one bank; each entry stores parameter
  // i's value v into the given slot of bank 0.
  void WritePresets(int32_t k, int32_t i, const std::vector<std::pair<int32_t, int32_t>>& slots) {
    const std::string path = "/IF/Demo/L" + std::to_string(k) + ".KPL";
    CPresetFile file(List(k));
    file.FixedBankCount = 4;
    file.FixedBankPresetCount = 128;
    file.SetOpenOnDemand(true);
    ASSERT_NE(file.CreateFile(path.c_str(), true), nullptr);
    file.CloseStream();
    ASSERT_TRUE(file.AddBank(Packed("Start").data()));
    for (const auto& slot : slots) {
      ASSERT_TRUE(file.OpenFile(path.c_str(), nullptr));
      // The store takes its value from the live parameter, so the parameter must be set before
      // StorePreset runs.
      Set(i, slot.second);
      ASSERT_NE(file.SelectPreset(0, slot.first), nullptr);
      file.SelectedPreset()->SetName(Packed("P" + std::to_string(slot.first)).data());
      ASSERT_TRUE(file.StorePreset());
    }
    // The last stored value is still in the parameter here; without this reset a later check could
    // pass although nothing was recalled.
    Set(i, 0);
  }

  // Declared ahead of performance_, so it is constructed before the performance and destroyed
  // after it.
  RecordingMidiEngine engine_;
  CPerformance performance_;
  CParameter* start_ = nullptr;
  FreezeProbe* freeze_ = nullptr;
};

TEST_F(PerformanceWakeUp, RecallsListThreeAndTheStartPresetOfListZero) {
  WritePresets(3, 0, {{0, 33}});
  WritePresets(0, 1, {{0, 55}, {2, 44}});
  // Slots 0 and 2 of list 0 hold 55 and 44, so the second parameter shows which slot was used:
  // start 2 gives 44, while start 0 and a missing start parameter both give 55.
  struct Case {
    bool hasStart;
    int32_t start;
    int32_t second;
  } cases[] = {{true, 2, 44}, {true, 0, 55}, {false, 0, 55}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    // Values recalled in the previous case must not satisfy this one.
    Set(0, 0);
    Set(1, 0);
    // Restores the key before the next line may flip a bit of it, so that a case does not depend
    // on the one before.
    start_->Key = MakeKey(kStartPresetUuid, 0);
    if (!c.hasStart) start_->Key.uuid[0] ^= 1;  // no start preset number: slot 0
    start_->Value.Assign(IntValue(c.start));
    freeze_->changes = 0;

    performance_.WakeUp();
    EXPECT_EQ(ValueOf(0), 33);
    EXPECT_EQ(ValueOf(1), c.second);
    EXPECT_EQ(freeze_->changes, 1);
    EXPECT_EQ(List(3)->FileAt(0), nullptr);  // both files are closed again
    EXPECT_EQ(List(0)->FileAt(0), nullptr);
  }
}

TEST_F(PerformanceWakeUp, StoringWithStartPresetZeroWritesOnlyListThree) {
  WritePresets(3, 0, {{0, 33}});
  WritePresets(0, 1, {{0, 55}});
  start_->Value.Assign(IntValue(0));
  // 7 and 8 differ from the 33 and 55 in the files, so a later recall shows which file was
  // overwritten.
  Set(0, 7);
  Set(1, 8);
  performance_.StoreCurrentPresets();
  EXPECT_EQ(List(3)->FileAt(0), nullptr);
  EXPECT_EQ(List(0)->FileAt(0), nullptr);

  Set(0, 0);
  Set(1, 0);
  performance_.WakeUp();
  // List 3 now gives 7 in place of 33, while list 0 still gives 55, so the 8 was not written.
  EXPECT_EQ(ValueOf(0), 7);
  EXPECT_EQ(ValueOf(1), 55);
}

}  // namespace
