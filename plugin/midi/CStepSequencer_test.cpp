/*
 * Drives the step sequencer through the whole engine: MIDI words go in at DispatchMidiEvent, and
 * the words that part 0 sends are read back from its ring and compared. The fixture selects mode
 * 5, which binds the sequencer to module 95. A Ring(0) call also empties the ring, so the bare
 * calls discard words that the next expectation should not see. Parameters added after a bind are
 * picked up by calling Attach again.
 */
#include "plugin/midi/CStepSequencer.h"

#include <gtest/gtest.h>

#include "plugin/midi/MidiTestSupport.h"

namespace {

class StepSequencerTest : public MidiEngineTest {
 protected:
  // Part 0 on channel 16 in step-sequencer mode with the default pattern of
  // the module of ContextID 95.
  void SetUp() override {
    PartSetting(0, 1, 16);
    PartSetting(0, 7, 5);
    module = AddModule(95);
    retrigger = AddParameter(module, "F6E119B1-76B1-4DA4-8F39-C219BF15AECE", 0);
    latch = AddParameter(module, "18E475EA-791F-4126-A381-2640376CF3DF", 0);
    engine.AttachPerformance(performance);
    Ring(0);
  }
  CStepSequencer& Sequencer() { return engine.Part(0).sequencer; }
  CModule* module = nullptr;
  CParameter* retrigger = nullptr;
  CParameter* latch = nullptr;
};

TEST_F(StepSequencerTest, AKeyStartsStepZeroTransposedAndItsReleaseStopsIt) {
  // Twelve active steps of 8.0 each; the gate of 75 percent of a step then gives the gateTime of
  // 6.0 below.
  EXPECT_EQ(Sequencer().cycleLength, 96.0);
  engine.DispatchMidiEvent(0x923C64, 0);  // key 60 on channel 2
  EXPECT_EQ(Ring(0), (std::vector<uint32_t>{0x923C7F}));  // step 0: 80 - 20
  EXPECT_EQ(Sequencer().stepTime, 8.0);
  EXPECT_EQ(Sequencer().gateTime, 6.0);
  engine.DispatchMidiEvent(0x823C40, 0);
  // The release goes out on the channel and key that sounded, with velocity 0x64 rather than the
  // received 0x40.
  EXPECT_EQ(Ring(0), (std::vector<uint32_t>{0x823C64}));
  EXPECT_EQ(Sequencer().heldKeys, 0);
}

TEST_F(StepSequencerTest, ASecondKeyRestartsOnlyWithRetrigger) {
  engine.DispatchMidiEvent(0x903C64, 0);
  Ring(0);
  engine.DispatchMidiEvent(0x903E64, 0);
  EXPECT_TRUE(Ring(0).empty());
  // Both keys go up, bringing the count back to 0, so that the next key counts as a first key
  // again.
  engine.DispatchMidiEvent(0x803E00, 0);
  engine.DispatchMidiEvent(0x803C00, 0);
  Ring(0);
  Set(retrigger, 1);
  engine.DispatchMidiEvent(0x903C64, 0);
  Ring(0);
  engine.DispatchMidiEvent(0x903E64, 0);  // +2: step 0 sounds 62
  EXPECT_EQ(Ring(0), (std::vector<uint32_t>{0x803C64, 0x903E7F}));
}

TEST_F(StepSequencerTest, WithLatchTheFirstKeyAfterAStopCountsTwice) {
  Set(latch, 1);
  Sequencer().Stop();
  EXPECT_EQ(Sequencer().heldKeys, -1);
  // The count goes from -1 to 2 on this key and to 1 on its release, so it does not reach 0 and no
  // note-off is sent.
  engine.DispatchMidiEvent(0x903C64, 0);
  engine.DispatchMidiEvent(0x803C00, 0);
  EXPECT_EQ(Ring(0), (std::vector<uint32_t>{0x903C7F}));
  EXPECT_EQ(Sequencer().heldKeys, 1);
}

TEST_F(StepSequencerTest, SettingsAreLimitedAndNotesOutsideTheKeysAreNotSounded) {
  struct Case {
    const char* uuid;
    int32_t value;
    int32_t CStepSequencer::*field;  // for the pattern-wide ones
    int32_t expected;
  } cases[] = {
      {"3D0DC0D2-4665-448A-9C8D-C9CDB67F4F6B", 200, &CStepSequencer::baseNote, 127},
      {"C674D5D3-98D7-4ED1-90A5-29BDB06F098C", 0, &CStepSequencer::activeSteps, 1},
      {"EB3E8065-06E5-4644-A14A-CF64EBAEA373", 40, &CStepSequencer::rateIndex, 29},
  };
  for (const Case& c : cases) {
    Set(AddParameter(module, c.uuid, 0), c.value);
  }
  Sequencer().Attach(module);
  for (const Case& c : cases) EXPECT_EQ(Sequencer().*c.field, c.expected) << c.uuid;
  CParameter* length0 = AddParameter(module, "2BD23B86-5D15-41EA-A771-ABD7AF5A89CE", 0);
  CParameter* gate0 = AddParameter(module, "C33D4F48-203E-4C3C-8DE4-7FF9914B81D9", 150);
  // 0x1C5 is 453; less 3 x 128 this leaves 69, the 0x45 expected below.
  CParameter* velocity0 = AddParameter(module, "507C94C1-A134-452B-8F9C-EF1653388481", 0x1C5);
  Sequencer().Attach(module);
  EXPECT_EQ(Sequencer().steps[0].length, 1);
  EXPECT_EQ(Sequencer().steps[0].gate, 100);
  Set(length0, 200);
  EXPECT_EQ(Sequencer().steps[0].length, 96);
  EXPECT_EQ(Sequencer().cycleLength, 96 * 2.25);  // one active step at rate 29
  (void)gate0;
  (void)velocity0;

  // Velocities enter as their low 7 bits: key 60 against base note 127
  // sounds step 0 (80) at 13.
  engine.DispatchMidiEvent(0x903C64, 0);
  EXPECT_EQ(Ring(0), (std::vector<uint32_t>{0x900D45}));
  // Cycle unit indexes beyond 5 take unit 5.
  Sequencer().cycleMode = 1;
  Sequencer().cycleCount = 2;
  Sequencer().cycleUnitIndex = 9;
  // Writing the fields directly bypasses the handlers, so the cycle length has to be recomputed by
  // hand.
  Sequencer().Recompute();
  EXPECT_EQ(Sequencer().cycleLength, 3.0);
}

TEST_F(StepSequencerTest, AStepBeyondTheKeysSoundsNothing) {
  // Note 97 plus 40 gives 137, past key 127, so step 0 sounds nothing and has no key to release.
  CParameter* note0 = AddParameter(module, "9333A20D-6418-44E5-9E3E-6BDE50069923", 97);
  Sequencer().Attach(module);
  engine.DispatchMidiEvent(0x907864, 0);  // key 120: transposition +40
  EXPECT_TRUE(Ring(0).empty());
  EXPECT_EQ(Sequencer().steps[0].soundingKey, -1);
  (void)note0;
}

}  // namespace
