#include "plugin/midi/CMidiEngine.h"

#include <gtest/gtest.h>

#include "plugin/midi/MidiEventWord.h"
#include "plugin/model/CPerformance.h"

namespace {

// Lets a test set the busy counters that the engine's parts raise.
class BusyEngine : public CMidiEngine {
 public:
  void SetBusy(int32_t value) {
    for (int32_t& counter : busy_) counter = value;
  }
};

TEST(CMidiEngine, AttachTakesThePerformancesMidiModule) {
  BusyEngine engine;
  CPerformance performance;
  auto* midi = new CModule();
  midi->SetContextID(124);
  performance.AppendModule(midi);
  engine.AttachPerformance(&performance);
  EXPECT_EQ(engine.MidiModule(), midi);
  engine.AttachPerformance(nullptr);
  EXPECT_EQ(engine.MidiModule(), nullptr);
}

TEST(CMidiEngine, AttachesLowerTheBusyCountersNotBelowZero) {
  BusyEngine engine;
  engine.SetBusy(2);
  engine.AttachPerformance(nullptr);
  EXPECT_EQ(engine.BusyCounter(0), 1);
  engine.AttachModule(nullptr, 1);  // a part slot rebuilds its maps instead
  EXPECT_EQ(engine.BusyCounter(0), 1);
  engine.AttachModule(nullptr, -1);
  engine.AttachModule(nullptr, 50);
  for (int i = 0; i < CMidiEngine::kBusyCounterCount; ++i) EXPECT_EQ(engine.BusyCounter(i), 0);
}

TEST(CMidiEngine, PlayingFlagFollowsPlayAndStop) {
  CMidiEngine engine;
  Variant path;
  path.SetCString("/IF/MIDI/Song.mid");
  engine.PlayMidiFile(path, -1, 3);
  EXPECT_NE(engine.playing, 0u);
  EXPECT_TRUE(engine.MidiFilePath().Equals(path));
  EXPECT_EQ(engine.MidiFileFlags(), 3);
  engine.StopMidiFile();
  EXPECT_EQ(engine.playing, 0u);
}

TEST(MidiEventWord, FieldsStandInTheirBits) {
  const uint32_t word = MidiEventWord::Make(3, 9, 74, 100);
  EXPECT_EQ(word, 0x00394A64u);
  EXPECT_EQ(MidiEventWord::Kind(word), 3u);
  EXPECT_EQ(MidiEventWord::Channel(word), 9u);
  EXPECT_EQ(MidiEventWord::Number(word), 74u);
  EXPECT_EQ(MidiEventWord::Value(word), 100u);
}

}  // namespace
