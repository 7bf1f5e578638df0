// How modules, parameters and performances use the performance's display.
#include <gtest/gtest.h>

#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/core/files/DeviceFileOpen.h"
#include "plugin/core/streams/FileWordStream.h"
#include "plugin/model/performance/ModelFileFixture.h"
#include "plugin/model/performance/ModelObjectTypes.h"
#include "plugin/model/performance/ModelTestSupport.h"

namespace {

using Log = std::vector<std::string>;

// A performance with a recording display and one module holding one parameter. Display, module and
// parameter are handed over as raw pointers and not deleted here.
struct DisplayedPerformance {
  DisplayedPerformance() {
    display = new RecordingDisplay(&log);
    performance.SetDisplay(display);
    module = new CModule();
    module->SetContextID(2);
    performance.AppendModule(module);
    module->AttachToPerformance(&performance);
    parameter = new CParameter();
    module->AddParameter(parameter);
  }
  RecordingMidiEngine engine;
  // Declared before the performance and so destroyed after it: the display still writes to this
  // log when the performance deletes it.
  Log log;
  CPerformance performance;
  RecordingDisplay* display;
  CModule* module;
  CParameter* parameter;
};

// An unwatched parameter changes without telling the display. Once watched, it reports its change,
// and deleting it takes it off the watch list.
TEST(PerformanceDisplay, WatchedParametersNotifyAndUnwatchThemselves) {
  DisplayedPerformance d;
  d.parameter->OnChanged();
  EXPECT_TRUE(d.log.empty());
  d.parameter->SetWatched(nullptr);
  d.parameter->OnChanged();
  EXPECT_EQ(d.log, (Log{"NotifyParameterChanged"}));
  d.log.clear();
  d.module->DeleteParameter(d.parameter);
  EXPECT_EQ(d.log, (Log{"UnwatchParameter"}));
}

TEST(PerformanceDisplay, ClearingAModuleUnwatchesWhileItsOwnerIsKnown) {
  DisplayedPerformance d;
  d.parameter->SetWatched(nullptr);
  d.display->currentModule = d.module;
  d.module->Clear();
  // The start page comes first, because the cleared module is the one being shown.
  EXPECT_EQ(d.log, (Log{"ShowStartPage", "UnwatchParameter"}));
  EXPECT_EQ(d.module->Owner, nullptr);
  EXPECT_EQ(d.module->ParameterCount(), 0);
}

TEST(PerformanceDisplay, ClearingThePerformanceDeletesModulesBeforeTheDisplay) {
  DisplayedPerformance d;
  d.parameter->SetWatched(nullptr);
  d.performance.Clear();
  // The unwatch call must reach a display that still exists, so the modules go before it.
  EXPECT_EQ(d.log, (Log{"UnwatchParameter", "deleted"}));
  EXPECT_EQ(d.performance.Display, nullptr);
}

TEST(PerformanceDisplay, PresetApplicationHoldsTheDisplay) {
  DisplayedPerformance d;
  d.module->BeginUpdate(nullptr);
  d.module->EndUpdate(nullptr);
  // The restored preset is announced only after the hold has been released.
  EXPECT_EQ(d.log, (Log{"BeginUpdate", "EndUpdate", "NotifyPresetRestored"}));
}

class DisplayFiles : public ModelFileFixture {
 protected:
  void SetUp() override {
    ModelFileFixture::SetUp();
    // The shared log is static and would otherwise carry entries over from an earlier test.
    RecordingDisplay::SharedLog().clear();
    // The display type is added to the model's table, so that reading a file creates recording
    // displays.
    ObjectTypeTable::Fill({KIVO_MODEL_OBJECT_TYPES, {kObjectTypeMenuDisplay, &RecordingDisplay::Create}});
  }
  void TearDown() override {
    // Back to the model's own table for the other tests.
    ObjectTypeTable::Fill({KIVO_MODEL_OBJECT_TYPES});
    ModelFileFixture::TearDown();
  }
  RecordingMidiEngine engine_;
};

// A performance body without parameters, lists or modules, then the display.
Words BodyWithDisplay(const Words& display) {
  Words w{0, 0};
  w << StringWords("P") << Words{0, 0, 0, 0, 0, 0} << Words{0, 0} << Words{0, 0};
  return w << display;
}

TEST_F(DisplayFiles, ReadingReplacesTheDisplayAndReleasesTheNewOne) {
  Words file{0x0046504B, 0x01010000, 6};
  file << BodyWithDisplay({7, 0});
  PutWords("IF/P.KPF", file);
  CPerformance performance;
  performance.SetDisplay(new RecordingDisplay());
  FileWordStream* stream = OpenDeviceFile("/IF/P.KPF", "rb");
  ASSERT_NE(stream, nullptr);
  uint32_t header[3];
  stream->ReadWords(header, 3);
  // The second header word is the version, and ReadBody needs it set because the layout depends on
  // it.
  stream->SetVersion(header[1]);
  performance.ReadBody(*stream, false);
  delete stream;
  // The old display is held and then deleted without a release; the new one is held, attached and
  // released.
  EXPECT_EQ(RecordingDisplay::SharedLog(), (Log{"BeginUpdate", "deleted", "BeginUpdate", "Attach", "EndUpdate"}));
  EXPECT_NE(performance.MenuDisplay(), nullptr);
}

// Here the display is stored as a single word, while the newer version puts its type word in
// front.
TEST_F(DisplayFiles, FirstVersionFilesStoreTheDisplayWithoutItsType) {
  Words file{0x0046504B, 0x01000000, 6};
  file << BodyWithDisplay({0});
  PutWords("IF/P.KPF", file);
  CPerformance* performance = CPerformance::LoadFile("/IF/P.KPF", false);
  ASSERT_NE(performance, nullptr);
  EXPECT_NE(performance->MenuDisplay(), nullptr);
  // Checked before the performance is deleted, since that would add another entry.
  EXPECT_EQ(RecordingDisplay::SharedLog(), (Log{"BeginUpdate", "Attach", "EndUpdate"}));
  delete performance;
}

}  // namespace
