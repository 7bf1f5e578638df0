/*
 * Pins down how CParameter maps controller input, sends its value, scales it for the DSP and works
 * with a preset-choice display, then how ParameterChangeQueue holds posted values. The value tests
 * work on bare parameters without an owner, and a recording engine shows what was sent. The queue
 * tests share static state and therefore run in a fixture that resets it.
 */
#include "plugin/model/parameters/CParameter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "plugin/model/displays/CDisplayPresetListMapping.h"
#include "plugin/model/performance/ModelTestSupport.h"
#include "plugin/model/parameters/ParameterChangeQueue.h"

using namespace ValueKinds;

namespace {

// Starts the value as an integer at the minimum, because SetFromMidi leaves values of other kinds
// alone.
struct RangedParameter {
  explicit RangedParameter(int32_t min, int32_t max, uint32_t flags = 0) {
    p.RangeMin = min;
    p.RangeMax = max;
    p.Flags = flags;
    p.Value.Assign(IntValue(min));
  }
  int32_t Midi(int32_t value, bool fourteenBit = false) {
    p.SetFromMidi(value, fourteenBit);
    return static_cast<int32_t>(ValueWord(p.Value));
  }
  CParameter p;
};

TEST(CParameter, StartsUnnamedWithTheFullRangeIntensity100AndNoController) {
  CParameter p;
  EXPECT_EQ(p.GetObjectType(), 28u);
  EXPECT_EQ(p.Flags, 0u);
  EXPECT_EQ(p.RangeMin, 0);
  EXPECT_EQ(p.RangeMax, 0x7FFFFFFF);
  EXPECT_EQ(p.Intensity, 100.0f);
  EXPECT_EQ(p.MIDIController, 0u);
  EXPECT_EQ(p.MIDIController2, 0u);
  EXPECT_EQ(p.DspLinks.GetCount(), 0u);
  EXPECT_EQ(p.Name[0], 0u);
  EXPECT_EQ(p.ShortName[0], 0u);
  EXPECT_EQ(p.DisplayObject, nullptr);
  EXPECT_EQ(p.Owner, nullptr);
}

TEST(CParameter, SetFromMidiMapsControllerValues) {
  struct Case {
    int32_t min, max;
    uint32_t flags;
    int32_t value, expected;
  } cases[] = {
      {0, 127, 0, 0, 0},
      {0, 127, 0, 1, 1},
      {0, 127, 0, 64, 64},
      {0, 127, 0, 127, 127},
      {0, 3, CParameter::kMIDIEqualize, 31, 0},
      {0, 3, CParameter::kMIDIEqualize, 32, 1},
      {0, 3, CParameter::kMIDIEqualize, 63, 1},
      {0, 3, CParameter::kMIDIEqualize, 64, 2},
      {0, 3, CParameter::kMIDIEqualize, 95, 2},
      {0, 3, CParameter::kMIDIEqualize, 96, 3},
      {0, 3, CParameter::kMIDIEqualize, 127, 3},
      {0, 3, 0, 21, 0},
      {0, 3, 0, 22, 1},
      {-63, 63, CParameter::kSymetric, 0, -63},
      {-63, 63, CParameter::kSymetric, 64, 0},
      {-63, 63, CParameter::kSymetric, 127, 63},
      {-64, 63, CParameter::kSymetric, 64, -1},
  };
  for (const Case& c : cases) {
    RangedParameter r(c.min, c.max, c.flags);
    // Starts from a number that the row does not expect, so a call that changes nothing fails.
    r.p.Value.Assign(IntValue(c.max == 127 ? -1 : 1000));
    EXPECT_EQ(r.Midi(c.value), c.expected) << c.min << ".." << c.max << " flags " << c.flags << " value " << c.value;
  }
}

TEST(CParameter, SetFromMidiFourteenBitCoversTheFullRange) {
  RangedParameter r(0, 16383);
  EXPECT_EQ(r.Midi(16383, true), 16383);
  EXPECT_EQ(r.Midi(8192, true), 8192);
  RangedParameter s(-100, 100, CParameter::kSymetric);
  // The centre of fourteen-bit input is 8192, as 64 is for seven bits.
  EXPECT_EQ(s.Midi(8192, true), 0);
  EXPECT_EQ(s.Midi(16383, true), 100);
}

TEST(CParameter, SetFromMidiOnTheFullDefaultRangeSaturates) {
  CParameter p;
  p.Value.Assign(IntValue(0));
  p.SetFromMidi(127, false);
  // A float would round 0x7FFFFFFF up to 2^31, which does not fit int32_t, so the top must
  // saturate exactly.
  EXPECT_EQ(static_cast<int32_t>(ValueWord(p.Value)), 0x7FFFFFFF);
}

TEST(CParameter, SetFromMidiLeavesValuesThatAreNotIntegers) {
  RangedParameter r(0, 127);
  r.p.Value.Assign(TextValue("abc"));
  r.p.SetFromMidi(100, false);
  EXPECT_TRUE(r.p.Value.Equals(TextValue("abc")));
}

TEST(CParameter, FrozenParameterIgnoresSetFromUser) {
  RecordingMidiEngine engine;
  RangedParameter r(0, 127, CParameter::kFrozen);
  // With a controller assigned, a send would show up in the engine, so the empty call list proves
  // that freezing stops it too.
  r.p.MIDIController = 0x00B0700;
  r.p.SetFromUser(IntValue(5));
  EXPECT_EQ(ValueWord(r.p.Value), 0u);
  EXPECT_TRUE(engine.calls.empty());
}

TEST(CParameter, SetFromUserSendsAlsoWhenTheValueIsUnchanged) {
  RecordingMidiEngine engine;
  RangedParameter r(0, 127);
  r.p.MIDIController = 0x00B0700;
  r.p.SetFromUser(IntValue(0));
  // The text is of another kind than the integer and is not taken, yet it sends, which makes two
  // calls with the value still 0.
  r.p.SetFromUser(TextValue("other kind"));
  EXPECT_EQ(ValueWord(r.p.Value), 0u);
  EXPECT_EQ(engine.calls.size(), 2u);
  r.p.SetFromUser(IntValue(9));
  EXPECT_EQ(ValueWord(r.p.Value), 9u);
}

TEST(CParameter, SendToMidiTapersTheValueIntoZeroToOne) {
  RecordingMidiEngine engine;
  RangedParameter r(0, 100);
  r.p.MIDIController = 0x00B0700;
  r.p.Value.Assign(IntValue(25));
  r.p.SendToMidi();
  r.p.RangeMax = 0;  // an empty range: the taper clamps what the division gives
  r.p.Value.Assign(IntValue(0));
  r.p.SendToMidi();
  r.p.Value.Assign(IntValue(5));
  r.p.SendToMidi();
  ASSERT_EQ(engine.controllerValues.size(), 3u);
  // 25 of 100 gives 0.25. With the empty range, 0/0 is not a number and must come out as 0, while
  // 5/0 is infinite and must come out as 1.
  EXPECT_FLOAT_EQ(engine.controllerValues[0], 0.25f);
  EXPECT_EQ(engine.controllerValues[1], 0.0f);
  EXPECT_EQ(engine.controllerValues[2], 1.0f);
  // Without a controller nothing is sent, so the count stays at 3.
  r.p.MIDIController = 0;
  r.p.SendToMidi();
  EXPECT_EQ(engine.controllerValues.size(), 3u);
}

// Unit 1 takes 100 to 108, unit 2 takes it to 91 and unit 0 leaves it. The int32_t extremes must
// stay at their limits rather than wrap, and text passes through unscaled.
TEST(CParameter, UnitsOneAndTwoScaleIntegersForTheDsp) {
  struct Case {
    uint32_t unit;
    Variant value;
    Variant expected;
  } cases[] = {
      {1, IntValue(100), IntValue(108)},
      {2, IntValue(100), IntValue(91)},
      {0, IntValue(100), IntValue(100)},
      {1, IntValue(0x7FFFFFFF), IntValue(0x7FFFFFFF)},
      {1, IntValue(INT32_MIN), IntValue(INT32_MIN)},
      {1, TextValue("x"), TextValue("x")},
  };
  for (Case& c : cases) {
    CParameter p;
    p.Flags = c.unit << CParameter::kUnitShift;
    p.Value.Assign(c.value);
    Variant out;
    p.ValueForDsp(out);
    EXPECT_TRUE(out.Equals(c.expected)) << "unit " << c.unit;
  }
}

TEST(CParameter, APresetChoiceComparesAndTakesItsPosition) {
  RecordingMidiEngine engine;
  CParameter p;
  p.MIDIController = 0x00B0700;
  p.Value.Assign(IntValue(4));
  auto* display = new CDisplayPresetListMapping();
  p.SetDisplayObject(display);
  // Position and value differ on purpose, 2 against 4, so the comparisons show which one counts:
  // the position for integers, the plain value for text.
  display->RangedValue = 2;
  EXPECT_TRUE(p.IsEqual(IntValue(2)));
  EXPECT_FALSE(p.IsEqual(IntValue(4)));
  EXPECT_TRUE(p.IsEqual(TextValue("x")) == p.Value.Equals(TextValue("x")));
  // Without a preset list the position is taken and the parameter still sends.
  p.SetFromUser(IntValue(3));
  EXPECT_EQ(display->RangedValue, 3);
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"ControllerOut"}));
}

// The queue is static, so entries left by one test would change the counts in the next; it is
// reset on both sides.
class ChangeQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { ParameterChangeQueue::Reset(); }
  void TearDown() override { ParameterChangeQueue::Reset(); }
};

// The second post overwrites the waiting entry: one entry with value 2 remains. The parameter
// itself already holds 2, without the queue being drained.
TEST_F(ChangeQueueTest, PostReplacesThePendingEntryWithoutDuplicates) {
  CParameter p;
  p.PostValue(IntValue(1));
  p.PostValue(IntValue(2));
  EXPECT_EQ(ParameterChangeQueue::PendingCount(), 1u);
  EXPECT_EQ(ParameterChangeQueue::EntryAt(0).value, 2u);
  EXPECT_EQ(ValueWord(p.Value), 2u);
}

TEST_F(ChangeQueueTest, DuplicatesFillTheRingUpTo1023Entries) {
  CParameter p;
  p.Flags = CParameter::kQueueDuplicates;
  // PostValue returns 1 even for the posts after the 1023rd, which find no room; only Push reports
  // a full ring.
  for (int i = 0; i < 1100; ++i) EXPECT_EQ(p.PostValue(IntValue(i)), 1);
  EXPECT_EQ(ParameterChangeQueue::PendingCount(), 1023u);
  EXPECT_FALSE(ParameterChangeQueue::Push(&p, 7));
  // A full ring refuses a parameter with no entry of its own as well.
  CParameter other;
  EXPECT_FALSE(ParameterChangeQueue::Push(&other, 7));
}

TEST_F(ChangeQueueTest, DestroyedParameterLeavesNoPointerBehind) {
  CParameter keep;
  {
    // Its destructor runs at the end of the block and must clear both of its entries. They keep
    // their places with a null pointer, so the count stays 3 and the entry of keep stays at index
    // 1.
    CParameter gone;
    gone.Flags = CParameter::kQueueDuplicates;
    gone.PostValue(IntValue(1));
    keep.PostValue(IntValue(2));
    gone.PostValue(IntValue(3));
  }
  EXPECT_EQ(ParameterChangeQueue::PendingCount(), 3u);
  EXPECT_EQ(ParameterChangeQueue::EntryAt(0).parameter, nullptr);
  EXPECT_EQ(ParameterChangeQueue::EntryAt(1).parameter, &keep);
  EXPECT_EQ(ParameterChangeQueue::EntryAt(2).parameter, nullptr);
  EXPECT_EQ(ParameterChangeQueue::Find(&keep), 1);
}

TEST_F(ChangeQueueTest, PurgeWithoutDuplicatesStopsAtTheFirstEntry) {
  CParameter p;
  ASSERT_TRUE(ParameterChangeQueue::Push(&p, 1));
  // The flag is on just for the second push, which gives one parameter two entries; it is off
  // again for the purge, which then clears index 0 only.
  p.Flags |= CParameter::kQueueDuplicates;
  ASSERT_TRUE(ParameterChangeQueue::Push(&p, 2));
  p.Flags &= ~CParameter::kQueueDuplicates;
  ParameterChangeQueue::Purge(&p);
  EXPECT_EQ(ParameterChangeQueue::EntryAt(0).parameter, nullptr);
  EXPECT_EQ(ParameterChangeQueue::EntryAt(1).parameter, &p);
  // A purged parameter's later posts are taken and dropped.
  EXPECT_TRUE(ParameterChangeQueue::Push(&p, 3));
  EXPECT_EQ(ParameterChangeQueue::PendingCount(), 2u);
  p.Flags &= ~CParameter::kPurged;
  // Index 1 still points to p, so it is purged again before p goes out of scope.
  ParameterChangeQueue::Purge(&p);
}

}  // namespace
