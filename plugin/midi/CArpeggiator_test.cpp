/*
 * Tests the arpeggiator through an engine with a performance attached, and its rate table
 * directly. Parameters are added before AttachPerformance, which binds them; later calls to Set
 * then run the handlers.
 */
#include "plugin/midi/CArpeggiator.h"

#include <gtest/gtest.h>

#include "plugin/midi/MidiTestSupport.h"

namespace {

// Listed in the order in which the base note is spread, so index i expects base + i.
const char* const kNoteUuids[8] = {
    "76D702EF-F756-4FB6-9BF0-B5073206C7AC", "77BE040B-FD8C-48EE-9B76-F75960A19FC5",
    "C4BA433D-AC24-4980-9667-2384C74BB3DF", "F313D65A-B350-4FDE-AAC8-4E88133D06D7",
    "71AFA653-ADF9-41C8-AE31-447886E3C52C", "7CE0C59C-E145-4D12-ACB1-A4ABE931E58B",
    "A342C004-070A-469B-BE4E-922FA6C17AE1", "C54A2C45-F93D-4D13-95E7-C5C2BAD09707",
};

TEST_F(MidiEngineTest, TheBaseNoteSetsTheEightNoteParametersOnceBound) {
  CModule* module = AddModule(92);
  CParameter* base = AddParameter(module, "60C70832-2788-11D6-96E3-00A02442E774", 48);
  CParameter* notes[8];
  for (int i = 0; i < 8; ++i) notes[i] = AddParameter(module, kNoteUuids[i], 0, 0, 0, true);
  engine.AttachPerformance(performance);
  // The first binding after a detach has no note parameters yet.
  for (CParameter* n : notes) EXPECT_EQ(ValueKinds::ValueWord(n->Value), 0u);
  Set(base, 60);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ValueKinds::ValueWord(notes[i]->Value), 60u + i) << i;
}

TEST_F(MidiEngineTest, ArpeggiatorNotesAndStopsReachOnlyAStateBlock) {
  // Settings 1 and 7 of part 0 are its channel (16 hears all channels) and its mode.
  PartSetting(0, 1, 16);
  PartSetting(0, 7, 1);
  CModule* module = AddModule(91);
  CParameter* swing = AddParameter(module, "BC99FD99-2700-11D6-96E3-00A02442E774", 0x7FFFFFFF);
  engine.AttachPerformance(performance);
  // Empties the ring, so that the check below sees nothing but the note.
  Ring(0);
  engine.DispatchMidiEvent(0x903C64, 0);
  EXPECT_TRUE(Ring(0).empty());
  uint32_t block[CArpeggiator::kStateWords] = {};
  CArpeggiator& arpeggiator = engine.Part(0).arpeggiator;
  arpeggiator.SetStateBlock(block);
  engine.DispatchMidiEvent(0x903C64, 0);
  engine.DispatchMidiEvent(0x803C00, 0);
  EXPECT_EQ(block[8], 0x803C00u | 0x80000000u);  // the toggle flipped with the second note
  // The value is unchanged since the binding, but the block was absent then, so the handler has to
  // run again to fill word 21.
  Set(swing, 0x7FFFFFFF);
  EXPECT_EQ(block[21], static_cast<uint32_t>(int64_t{0x7FFFFFFF} * 480 / 441));
  engine.AllNotesOff(1, 0, 0);
  EXPECT_EQ(block[1], 1u);
  // The block lives on this function's stack and must be withdrawn before the engine can write to
  // it again.
  arpeggiator.SetStateBlock(nullptr);
}

TEST(CArpeggiator, RateTicks) {
  // Covers both ends of the table and the nearest values outside it.
  const struct {
    int32_t value;
    uint32_t ticks;
  } cases[] = {{0, 384}, {2, 96}, {3, 72}, {7, 24}, {14, 4}, {16, 2}, {17, 1}, {-1, 1}};
  for (const auto& c : cases) EXPECT_EQ(CArpeggiator::RateTicks(c.value), c.ticks) << c.value;
}

}  // namespace
