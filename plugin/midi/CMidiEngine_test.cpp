/*
 * Tests the engine from its binding tables to its destruction, mostly through a fixture that
 * supplies a performance with a MIDI module. A typical test adds modules and parameters, calls
 * AttachPerformance to bind them, then changes settings with Set or sends words with
 * DispatchMidiEvent. Results are read from the parts' rings, the controller maps, the captured
 * direct messages and the parameter values. Reading a ring also empties it, so many tests call
 * Ring once beforehand to discard what the attach or a setting queued.
 */
#include "plugin/midi/CMidiEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plugin/midi/MidiEventWord.h"
#include "plugin/midi/MidiTestSupport.h"
#include "plugin/model/parameters/BindingTable.h"
#include "plugin/model/presets/CExternalPresetList.h"
#include "plugin/model/presets/CPresetList.h"

namespace {

// Counts up to the row with the null handler, so a table without that row would be read past its
// end.
int Rows(const BindingRow* table) {
  int n = 0;
  while (table[n].handler != nullptr) ++n;
  return n;
}

uint32_t First(const BindingRow& row) { return row.uuid[0]; }

TEST(MidiBindingTables, RowsStandInTheirOrder) {
  const BindingRow* engine = CMidiEngine::BindingTable();
  // Rows 0 to 14, the run of 47 checked below and rows 62 to 64 make up the 65.
  ASSERT_EQ(Rows(engine), 65);
  EXPECT_EQ(First(engine[0]), 0x80C44C30u);
  EXPECT_EQ(First(engine[14]), 0xC733D910u);
  for (int i = 0; i < 8 + 7 + 32; ++i) EXPECT_EQ(First(engine[15 + i]), 0xC733D911u + i) << i;
  EXPECT_EQ(First(engine[62]), 0x79F6CE99u);
  EXPECT_EQ(First(engine[64]), 0x99AFB7EBu);
  // The whole UUID in the GUID word layout.
  const MidiUuid::Words port0 = MidiUuid::Parse("C733D920-01F8-11D7-96E3-00A02442E774");
  // The second word holds the third UUID group above the second: 11D7, then 01F8. The last two
  // words take their bytes lowest first, so 96 E3 00 A0 reads as 0xA000E396.
  EXPECT_EQ(port0.w[1], 0x11D701F8u);
  EXPECT_EQ(port0.w[2], 0xA000E396u);
  EXPECT_EQ(port0.w[3], 0x74E74224u);
  // Row 30 is the sixteenth of the run that starts at row 15: C733D911 + 15 = C733D920.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(engine[30].uuid[i], port0.w[i]);

  const BindingRow* arpeggiator = CArpeggiator::BindingTable();
  ASSERT_EQ(Rows(arpeggiator), 52);
  EXPECT_EQ(First(arpeggiator[0]), 0xBC99FD7Bu);
  EXPECT_EQ(First(arpeggiator[21]), 0xBC99FD94u);
  EXPECT_EQ(First(arpeggiator[50]), 0x60C70832u);
  EXPECT_EQ(First(arpeggiator[51]), 0xBEFE7425u);

  const BindingRow* sequencer = CStepSequencer::BindingTable();
  // The checks below mark the borders of the blocks: rows 7 to 38 hold a length and a gate for
  // each of 16 steps, followed by 16 notes and then the velocities.
  ASSERT_EQ(Rows(sequencer), 73);
  EXPECT_EQ(First(sequencer[0]), 0x0490CCCCu);
  EXPECT_EQ(First(sequencer[7]), 0x2BD23B86u);    // length of step 0
  EXPECT_EQ(First(sequencer[38]), 0xDB1932E9u);   // gate of step 15
  EXPECT_EQ(First(sequencer[39]), 0x9333A20Du);   // note of step 0
  EXPECT_EQ(First(sequencer[55]), 0x507C94C1u);   // velocity of step 0
  EXPECT_EQ(First(sequencer[72]), 0x18E475EAu);
}

TEST_F(MidiEngineTest, NothingIsDispatchedBeforeTheFirstAttach) {
  // This part would accept any word on any port, so the raised busy counter alone keeps the note
  // out.
  engine.Part(0).channel = CMidiPart::kChannelAny;
  engine.Part(0).port = 2;
  engine.DispatchMidiEvent(0x903C64, 0);
  EXPECT_TRUE(Ring(0).empty());
  for (int i = 0; i < CMidiEngine::kBusyCounterCount; ++i) EXPECT_EQ(engine.BusyCounter(i), 1);
}

TEST_F(MidiEngineTest, APerformanceWithoutMidiModuleLeavesTheEngineAsItWas) {
  CPerformance other;
  engine.AttachPerformance(&other);
  // The early return also skips the lowering of the counters, so the 1 from the constructor
  // remains.
  EXPECT_EQ(engine.BusyCounter(0), 1);
  engine.AttachPerformance(performance);
  EXPECT_EQ(engine.MidiModule(), midi);
  engine.AttachPerformance(&other);
  EXPECT_EQ(engine.MidiModule(), midi);
  // The failed attach neither raises nor lowers the counter that the good attach brought to 0.
  EXPECT_EQ(engine.BusyCounter(0), 0);
}

// Part settings come from the MIDI module's part rows, C733D920 + 8p + f.
TEST_F(MidiEngineTest, PartsFilterTransposeAndRouteByTheirSettings) {
  // The mode column is the value of setting 7, not the resulting mode: a value of 5 puts the part
  // in mode 2. In the transpose rows, key 120 + 12 = 132 lies beyond 127 and is dropped, while key
  // 100 (0x64) becomes 112 (0x70).
  struct Case {
    const char* what;
    int32_t port, channel, transpose, velocityLow, mode;
    uint32_t word;
    int port_in;
    std::vector<uint32_t> ring;
  } cases[] = {
      {"channel 16, port 2: port 0", 2, 16, 0, 1, 0, 0x953C64, 0, {0x953C64}},
      {"channel 16, port 2: port 1", 2, 16, 0, 1, 0, 0x923C64, 1, {0x923C64}},
      {"port 0 takes no port 1 word", 0, 16, 0, 1, 0, 0x953C64, 1, {}},
      {"the part channel replaces the word's", 2, 3, 0, 1, 0, 0x933C64, 0, {0x933C64}},
      {"another channel is not heard", 2, 3, 0, 1, 0, 0x943C64, 0, {}},
      {"velocity 0 below the window passes", 2, 16, 0, 10, 0, 0x903C00, 0, {0x903C00}},
      {"velocity 5 below the window is dropped", 2, 16, 0, 10, 0, 0x903C05, 0, {}},
      {"note off passes the velocity test", 2, 16, 0, 10, 0, 0x803C05, 0, {0x803C05}},
      {"+12: key 120 is dropped", 2, 16, 12, 1, 0, 0x917864, 0, {}},
      {"+12: key 100 becomes 112", 2, 16, 12, 1, 0, 0x916464, 0, {0x917064}},
      {"controller 64 in mode 0 is played", 2, 16, 0, 1, 0, 0xB14040, 0, {0xB14040}},
      {"controller 64 in mode 1 is played", 2, 16, 0, 1, 1, 0xB14040, 0, {0xB14040}},
      {"controller 64 in mode 2 goes to the map", 2, 16, 0, 1, 5, 0xB14040, 0, {}},
      {"controller 123 in mode 2 is played", 2, 16, 0, 1, 5, 0xB17B00, 0, {0xB17B00}},
      {"pitch bend is played unchanged", 2, 16, 12, 1, 0, 0xE10040, 0, {0xE10040}},
  };
  // Offsets of the settings in the part's rows, in the same order as the values array in the loop.
  const int32_t settings[] = {0, 1, 2, 4, 7};
  CParameter* rows[5];
  for (int i = 0; i < 5; ++i) rows[i] = PartSetting(0, settings[i], 0);
  engine.AttachPerformance(performance);
  for (const Case& c : cases) {
    const int32_t values[] = {c.port, c.channel, c.transpose, c.velocityLow, c.mode};
    for (int i = 0; i < 5; ++i) Set(rows[i], values[i]);
    // Changing a channel or window setting queues silencing words; they are discarded here so that
    // the comparison sees the case's word alone.
    Ring(0);
    engine.DispatchMidiEvent(c.word, c.port_in);
    EXPECT_EQ(Ring(0), c.ring) << c.what;
  }
}

TEST_F(MidiEngineTest, AScriptNoteReachesAPortTwoPartTwiceAndAPortZeroPartOnce) {
  PartSetting(0, 0, 2);
  // Part 1 gets no port setting and stays on port 0, so it hears just one of the two sends.
  PartSetting(0, 1, 16);
  PartSetting(1, 1, 16);
  engine.AttachPerformance(performance);
  Ring(0);
  Ring(1);
  for (int port : {1, 0}) engine.DispatchMidiEvent(0x903C64, port);
  EXPECT_EQ(Ring(0), (std::vector<uint32_t>{0x903C64, 0x903C64}));
  EXPECT_EQ(Ring(1), (std::vector<uint32_t>{0x903C64}));
}

TEST_F(MidiEngineTest, AllNotesOffWithSoundOffMakesRoomForItsFiveWords) {
  engine.AttachPerformance(performance);
  CMidiPart& part = engine.Part(1);
  part.channel = 16;
  // The ring holds 32 words, so 28 leave room for four, one fewer than the silencing needs. The
  // expected contents show that the waiting notes give way.
  for (int i = 0; i < 28; ++i) ASSERT_TRUE(part.PushEvent(0x900000 + i));
  engine.AllNotesOff(2, 1, 0);
  // Controller 123 (all notes off) comes first and controller 120 (all sound off) last, with three
  // 0xFE words between them. A part that hears all channels sends them on channel 0.
  EXPECT_EQ(Ring(1), (std::vector<uint32_t>{0xB07B00, 0xFE0000, 0xFE0000, 0xFE0000, 0xB07800}));
  for (int i = 0; i < 32; ++i) part.PushEvent(i);
  EXPECT_FALSE(part.PushEvent(99));
  engine.AllNotesOff(7, 1, 0);  // no such part
  // Still full, because a part number outside 0 to 4 touches no ring.
  EXPECT_EQ(part.UnreadWords(), 32u);
}

TEST_F(MidiEngineTest, ProgramChangesGoToTheEventRingWithTheSynthsContextIDAndBank) {
  PartSetting(2, 1, 16);
  // ContextID 3 makes this the synth of part 2, the part whose channel setting was added above.
  AddModule(3);
  engine.AttachPerformance(performance);
  engine.DispatchMidiEvent(0xB00001, 0);  // bank MSB 1
  engine.DispatchMidiEvent(0xB02002, 0);  // bank LSB 2
  engine.DispatchMidiEvent(0xC00500, 0);
  ControllerEventRing::Event event;
  ASSERT_TRUE(ControllerEventRing::Pop(&event));
  EXPECT_EQ(event.contextID, 3);
  // The two bank controllers combine as 1 * 128 + 2.
  EXPECT_EQ(event.bank, 130u);
  EXPECT_EQ(event.program, 5u);
  EXPECT_FALSE(ControllerEventRing::Pop(&event));  // parts 0, 1, 3 have no synth
  for (int i = 0; i < 40; ++i) engine.DispatchMidiEvent(0xC00500, 0);
  // The event ring holds at most 31 events; the rest of the forty are not kept.
  EXPECT_EQ(ControllerEventRing::Count(), 31u);
}

TEST_F(MidiEngineTest, StopSilencesAllPartsOnlyInAClockSyncMode) {
  CParameter* sync = AddParameter(midi, "C733D90D-01F8-11D7-96E3-00A02442E774", 0);
  engine.AttachPerformance(performance);
  engine.DispatchMidiEvent(0xFC0000, 0);
  // With sync off the stop word reaches no part, not even one that hears its channel.
  EXPECT_TRUE(Ring(0).empty());
  Set(sync, 1);
  // Sent on port 1 although mode 1 follows the clock of port 0: a stop is not tied to the followed
  // port. Without sound off each part gets the single word of controller 123.
  engine.DispatchMidiEvent(0xFC0000, 1);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(Ring(p), (std::vector<uint32_t>{0xB07B00})) << p;
}

TEST_F(MidiEngineTest, ControllerPairsSetTheirParameterWithFourteenBits) {
  CModule* synth = AddModule(1);
  // The keys name controller 7 for the high half and controller 39 (0x27) for the low half of one
  // value.
  CParameter* pair = AddParameter(synth, "11111111-0000-0000-0000-000000000001", 0, 0x300700, 0x302700, true);
  // The range has to span 14 bits for the combined value to come through unscaled.
  pair->RangeMax = 16383;
  CParameter* pressure = AddParameter(synth, "11111111-0000-0000-0000-000000000002", 0, 0x200A00, 0, true);
  engine.AttachPerformance(performance);
  const ControllerMap& map = engine.Map(0);
  // A link holds the partner's index in its low bits. Bit 31 marks the entry of the high half, bit
  // 30 that of the low half.
  EXPECT_EQ(map.entries[7].link, 39u | 0x80000000u);
  EXPECT_EQ(map.entries[7].parameter, pair);
  EXPECT_EQ(map.entries[39].link, 7u | 0x40000000u);
  EXPECT_EQ(map.entries[39].parameter, pair);
  // Key pressure entries follow the 128 controllers, so key 10 is at 128 + 10.
  EXPECT_EQ(map.entries[138].parameter, pressure);
  engine.DispatchMidiEvent(0xB02705, 0);
  EXPECT_EQ(ValueKinds::ValueWord(pair->Value), 5u);  // high half still 0
  engine.DispatchMidiEvent(0xB00701, 0);
  // The low half sent earlier is kept: 1 * 128 + 5.
  EXPECT_EQ(ValueKinds::ValueWord(pair->Value), 133u);
  engine.DispatchMidiEvent(0xA00A7F, 0);
  EXPECT_EQ(ValueKinds::ValueWord(pressure->Value), 127u);
  // A single controller registered over a pair's entry leaves no pair link.
  CParameter* single = AddParameter(synth, "11111111-0000-0000-0000-000000000003", 0, 0x302700, 0, true);
  engine.RegisterController(single, 0);
  EXPECT_EQ(map.entries[39].link, 0u);
  EXPECT_EQ(map.entries[39].parameter, single);
}

// A controller that turns controller input off through a bound setting takes
// effect for the parts after it in the same dispatch.
TEST_F(MidiEngineTest, ControllerInputSwitchedOffMidDispatchStopsTheLaterParts) {
  CParameter* flags = AddParameter(midi, "E5C14E86-016E-11D7-8777-EE2D029B4C23", 1, 0x300100);
  CParameter* later = AddParameter(AddModule(2), "11111111-0000-0000-0000-000000000004", 50, 0x300100, 0, true);
  engine.AttachPerformance(performance);
  // Registered by hand because the MIDI module's ContextID, 124, belongs to no slot and so its
  // parameters get no map entry from the attach.
  engine.RegisterController(flags, 0);
  // Part 0 handles the word first and sets the flags to 0; part 1 then finds controller input off
  // and leaves its parameter at 50.
  engine.DispatchMidiEvent(0xB00100, 0);
  EXPECT_EQ(ValueKinds::ValueWord(flags->Value), 0u);
  EXPECT_EQ(ValueKinds::ValueWord(later->Value), 50u);
}

TEST_F(MidiEngineTest, DetachingAPartModuleEmptiesItsRangesAndEveryEntryOfItsParameters) {
  CModule* master = AddModule(120);
  // Kind 0 of part 2 sits on controller 7 of map 2.
  CParameter* perPart = AddParameter(master, "96C091D2-8F7F-49CD-885A-E805453B2F1B", 0, 0x300700, 0, true);
  CModule* synth = AddModule(3);
  // The keys give controllers 10 (0x0A) and 74 (0x4A), so the detach is tried on two separate
  // places in the map.
  CParameter* pan = AddParameter(synth, "22222222-0000-0000-0000-000000000001", 0, 0x300A00, 0, true);
  CParameter* cutoff = AddParameter(synth, "22222222-0000-0000-0000-000000000002", 0, 0x304A00, 0, true);
  engine.AttachPerformance(performance);
  ASSERT_EQ(engine.Map(2).entries[7].parameter, perPart);
  ASSERT_EQ(engine.Map(2).entries[10].parameter, pan);
  ASSERT_EQ(engine.Map(2).entries[74].parameter, cutoff);
  ASSERT_EQ(engine.Part(2).synth, synth);
  engine.DetachModule(3);
  EXPECT_EQ(engine.Map(2).entries[7].parameter, perPart);  // another module's entry stays
  EXPECT_EQ(engine.Map(2).entries[10].parameter, nullptr);
  EXPECT_EQ(engine.Map(2).entries[74].parameter, nullptr);
  EXPECT_EQ(engine.Part(2).synth, nullptr);
  // The detach raises the part's counter no longer than it needs to; a counter left above 0 would
  // mute the part.
  EXPECT_EQ(engine.BusyCounter(2), 0);
}

TEST_F(MidiEngineTest, DetachingMasterEffectThreeEmptiesItsRangeAndTheMasterPartRange) {
  CModule* effect = AddModule(102);
  AddParameter(effect, "33333333-0000-0000-0000-000000000001", 0, 0x305A00, 0, true);  // 90
  AddParameter(effect, "33333333-0000-0000-0000-000000000002", 0, 0x300700, 0, true);  // 7
  CModule* effect1 = AddModule(100);
  // Belongs to a module that stays. Its entry goes all the same, because detaching 102 empties the
  // master map by range and not by owner.
  CParameter* other = AddParameter(effect1, "33333333-0000-0000-0000-000000000003", 0, 0x304600, 0, true);  // 70
  engine.AttachPerformance(performance);
  // Modules 120 and 100 to 102 share map 4, so the entry is checked to be filled before the detach
  // can be seen to empty it.
  CParameter* volume = engine.Map(4).entries[7].parameter;
  ASSERT_NE(volume, nullptr);
  engine.DetachModule(102);
  EXPECT_EQ(engine.Map(4).entries[90].parameter, nullptr);
  EXPECT_EQ(engine.Map(4).entries[7].parameter, nullptr);  // it held the leaving module's parameter
  EXPECT_EQ(engine.Map(4).entries[70].parameter, nullptr);  // 0 to 127 but 7 and 10
  (void)other;
}

TEST_F(MidiEngineTest, ControllerOutSendsSevenAndFourteenBitValuesDirectly) {
  CModule* synth = AddModule(2);
  // The channel digit 5 of this key comes back in the message sent, so the channel there is the
  // key's own and not the part's.
  CParameter* single = AddParameter(synth, "44444444-0000-0000-0000-000000000001", 0, 0x354A00, 0, true);
  CParameter* pair = AddParameter(synth, "44444444-0000-0000-0000-000000000002", 0, 0x300700, 0x302700, true);
  PartSetting(1, 1, 16);
  engine.AttachPerformance(performance);
  Ring(1);
  // Not a number must give a defined message, here the value 0. Values outside 0 to 1 are clamped:
  // -0.5 sends 0 and 7.0 sends 127.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    CParameter* parameter;
    float value;
    std::vector<uint32_t> words;
  } cases[] = {
      {single, 1.0f, {0x01354A7F}}, {single, 0.5f, {0x01354A40}}, {single, -0.5f, {0x01354A00}},
      {single, nan, {0x01354A00}},  {single, 7.0f, {0x01354A7F}}, {pair, 0.5f, {0x01300740, 0x01302700}},
      {pair, 1.0f, {0x0130077F, 0x0130277F}}, {pair, 0.25f, {0x01300720, 0x01302700}},
      {pair, 0.00390625f, {0x01300700, 0x01302740}},
  };
  // For a pair the 14-bit result is split into two messages, high half first: 0.5 gives 8192 = 64
  // * 128 + 0, hence 0x40 and 0x00, and 0.00390625 gives 64, hence 0x00 and 0x40.
  for (const Case& c : cases) {
    direct.clear();
    engine.ControllerOut(c.parameter, c.value);
    EXPECT_EQ(direct, c.words) << c.value;
  }
  // The words leave by the direct path and are not queued for the part as well.
  EXPECT_TRUE(Ring(1).empty());
}

TEST_F(MidiEngineTest, ChannelAndWindowSettingsSilenceThePartFirst) {
  CParameter* channel = PartSetting(0, 1, 0);
  CParameter* keyHigh = PartSetting(0, 5, 127);
  CModule* synth = AddModule(1);
  // This parameter of the part's synth follows the part's channel setting.
  CParameter* synthChannel = AddParameter(synth, "3B149E4C-E0F4-4819-8060-B1711F41C39A", 0, 0, 0, true);
  engine.AttachPerformance(performance);
  Ring(0);
  Set(channel, 5);
  // The words still carry channel 0, the old channel: notes held there could not be ended once the
  // part has moved to channel 5.
  EXPECT_EQ(Ring(0), (std::vector<uint32_t>{0xB07B00, 0xFE0000, 0xFE0000, 0xFE0000, 0xB07800}));
  EXPECT_EQ(ValueKinds::ValueWord(synthChannel->Value), 5u);
  Set(keyHigh, 100);
  // Narrowing the key window sends all notes off on the new channel, without sound off. Widening
  // it again sends nothing.
  EXPECT_EQ(Ring(0), (std::vector<uint32_t>{0xB57B00}));
  Set(keyHigh, 127);
  EXPECT_TRUE(Ring(0).empty());
  EXPECT_EQ(engine.BusyCounter(0), 0);
}

TEST_F(MidiEngineTest, PartModesMoveTheExternalListsAndTheMapAndEndInTheirMode) {
  CParameter* mode = PartSetting(0, 7, 0);
  CModule* arpeggiatorModule = AddModule(91);
  CParameter* zeroed = AddParameter(arpeggiatorModule, "E696F1B2-31D7-11D7-8778-90E2D55F0B23", 3);
  CParameter* cleared = AddParameter(arpeggiatorModule, "5C6F198E-320C-11D7-96E3-00A02442E774", 4);
  CParameter* rate = AddParameter(arpeggiatorModule, "BC99FD7B-2700-11D6-96E3-00A02442E774", 7, 0x200500);
  engine.AttachPerformance(performance);
  // The key 0x200500 is key pressure 5, so the entry is 128 + 5.
  EXPECT_EQ(engine.Map(0).entries[133].parameter, rate);
  // A value out of range must leave the mode alone and also give back any raise of the busy
  // counter.
  Set(mode, 9);  // outside 0 to 8
  EXPECT_EQ(engine.Part(0).mode, 0);
  EXPECT_EQ(engine.BusyCounter(0), 0);
  Set(mode, 1);
  EXPECT_EQ(engine.Part(0).mode, 1);
  EXPECT_EQ(engine.Part(0).arpeggiator.Module(), arpeggiatorModule);
  // Leaving the arpeggiator mode takes its parameters out of the map and releases it, which sets
  // the two parameters with starting values 3 and 4 to 0.
  Set(mode, 0);
  EXPECT_EQ(engine.Part(0).mode, 0);
  EXPECT_EQ(engine.Map(0).entries[133].parameter, nullptr);
  EXPECT_EQ(ValueKinds::ValueWord(zeroed->Value), 0u);
  EXPECT_EQ(ValueKinds::ValueWord(cleared->Value), 0u);
  EXPECT_EQ(engine.BusyCounter(0), 0);
}

TEST_F(MidiEngineTest, AModeSwitchRewritesTheSynthsAndTheMultiModulesExternalLists) {
  // Built on the model's preset lists, whose external links name a module
  // by key; mode 6 on part 1 makes them name ContextID 96.
  CParameter* mode = PartSetting(1, 7, 0);
  // The preset lists are added after the attach, so the rewrite checked below can come from the
  // mode change alone.
  engine.AttachPerformance(performance);
  CModule* synth = AddModule(2);
  CModule* multi = AddModule(50);
  auto* synthList = new CPresetList(synth);
  synth->PresetLists.Add(synthList);
  auto* multiList = new CPresetList(multi);
  multi->PresetLists.Add(multiList);
  ASSERT_NE(synthList, nullptr);
  ASSERT_NE(multiList, nullptr);
  CExternalPresetList* own = synthList->InsertExternalList(0, nullptr);
  ASSERT_NE(own, nullptr);
  // The link starts at 90 so that a rewrite to 96 can be told from a link left alone.
  own->Target.contextId = 90;
  CExternalPresetList* multiLinks[3];
  for (int i = 0; i < 3; ++i) {
    multiLinks[i] = multiList->InsertExternalList(i, nullptr);
    ASSERT_NE(multiLinks[i], nullptr);
    multiLinks[i]->Target.contextId = i == 0 ? 7 : 90;  // the first is no mode link
  }
  Set(mode, 6);
  // 96 is 95 + 1, the sequencer module of part 1.
  EXPECT_EQ(own->TargetContextID(), 96);
  EXPECT_EQ(multiLinks[0]->TargetContextID(), 7);
  // Of the multi module's two mode links the first keeps its 90 and the second, which goes with
  // part 1, is rewritten.
  EXPECT_EQ(multiLinks[1]->TargetContextID(), 90);
  EXPECT_EQ(multiLinks[2]->TargetContextID(), 96);
  // The setting's value and the resulting mode differ: 6 ends in mode 2.
  EXPECT_EQ(engine.Part(1).mode, 2);
}

TEST_F(MidiEngineTest, AssignmentsOfTheModules110And111) {
  CParameter* assign = AddParameter(midi, "79F6CE99-21D4-4758-80AF-F2F4BDE44E14", 0);
  engine.AttachPerformance(performance);
  struct Case {
    int32_t value, assignment, slot;
  } cases[] = {{0, -1, 5}, {1, 0, 0}, {4, 3, 3}, {5, 4, 4}, {7, 4, 4}, {-3, -1, 5}};
  for (const Case& c : cases) {
    Set(assign, c.value);
    EXPECT_EQ(engine.Assignment(0), c.assignment) << c.value;
    EXPECT_EQ(engine.PartOfContextID(110), c.slot) << c.value;
  }
}

TEST_F(MidiEngineTest, BoundHandlersThatSetValueAndSendRunsCauseNoReentryNorSecondWrite) {
  // SetValueAndSend keeps the model's change handling, so the release's write
  // of the E696F1B2 parameter runs its bound handler once; it writes the state
  // block and queues nothing.
  CParameter* mode = PartSetting(0, 7, 1);
  CModule* arpeggiatorModule = AddModule(91);
  CParameter* zeroed = AddParameter(arpeggiatorModule, "E696F1B2-31D7-11D7-8778-90E2D55F0B23", 3);
  CParameter* receiver = AddParameter(arpeggiatorModule, "BEFE7425-3B12-4249-A815-3B4DB45D295E", 0);
  uint32_t block[CArpeggiator::kStateWords] = {};
  // Set before the attach, so that the handlers run by the binding already write to the block.
  engine.Part(0).arpeggiator.SetStateBlock(block);
  engine.AttachPerformance(performance);
  EXPECT_EQ(block[0], 3u);
  // The receiver started at 0, so this word shows that it was given the increment for 120 BPM
  // before the arpeggiator was bound.
  EXPECT_EQ(block[27], 178956u);  // the receiver's handler saw the tempo once
  EXPECT_EQ(ValueKinds::ValueWord(receiver->Value), 178956u);
  // A marker value: a later 0 proves that the release wrote the word again.
  block[0] = 0xAAAA;
  Set(mode, 0);
  EXPECT_EQ(block[0], 0u);
  EXPECT_EQ(ValueKinds::ValueWord(zeroed->Value), 0u);
  EXPECT_EQ(ParameterChangeQueue::PendingCount(), 0u);
  // The block is local to this test, so the arpeggiator must let go of it before it disappears.
  engine.Part(0).arpeggiator.SetStateBlock(nullptr);
}

// The clock follower under the injected timer: a 120 BPM clock arrives every
// 20.833 ms, so the timer shows intervals of 20 and 21 ms.
class MidiClockTest : public MidiEngineTest {
 protected:
  void SetUp() override {
    whole = AddParameter(midi, "C733D90E-01F8-11D7-96E3-00A02442E774", 120);
    hundredths = AddParameter(midi, "C733D90F-01F8-11D7-96E3-00A02442E774", 0);
    // Sync mode 1 makes the engine follow the clocks of port 0, the port that Clocks sends on.
    sync = AddParameter(midi, "C733D90D-01F8-11D7-96E3-00A02442E774", 1);
    engine.AttachPerformance(performance);
  }
  // Sends n clocks at the given BPM, timed as the millisecond timer sees them;
  // answers the tempo of each measured interval as the follower computes it.
  std::vector<double> Clocks(int n, double bpm) {
    std::vector<double> tempos;
    // MIDI clock runs at 24 clocks to the quarter note: 60000 / 120 / 24 = 20.833 ms.
    const double interval = 60000.0 / bpm / 24.0;
    for (int i = 0; i < n; ++i) {
      const uint32_t before = CMidiEngine::TimeInSamples();
      at += interval;
      // The fraction stays in at and is cut off for the timer alone, so the rounding does not add
      // up over many clocks.
      MultimediaTimer::Set(static_cast<uint32_t>(at));
      // 110250 is 44100 * 60 / 24, the samples per clock at 1 BPM. An interval of 20 ms is 882
      // samples and reads as 125 BPM, so single measurements scatter around the true tempo.
      tempos.push_back(110250.0 / (CMidiEngine::TimeInSamples() - before));
      engine.DispatchMidiEvent(0xF80000, 0);
    }
    return tempos;
  }
  // The factor 0.0625 is 1/16, so the result is a mean for n = 16 only. Each term is scaled before
  // it is added, because the tests compare doubles exactly and another order of operations could
  // round differently.
  static double MeanOf(const std::vector<double>& t, size_t from, size_t n) {
    double sum = 0.0;
    for (size_t i = from; i < from + n; ++i) sum += t[i] * 0.0625;
    return sum;
  }
  double at = 0.0;
  CParameter* whole = nullptr;
  CParameter* hundredths = nullptr;
  CParameter* sync = nullptr;
};

TEST_F(MidiClockTest, ASteadyClockSettlesEighteenClocksAfterLeavingTheWindow) {
  at = 1000000.0;  // a long pause: the first clock's tempo is tiny and leaves the window
  std::vector<double> t = Clocks(18, 120.0);
  // Eighteen clocks are one too few, so the starting tempo still stands; the next clock settles
  // it.
  EXPECT_EQ(engine.Tempo(), 120.0);
  const std::vector<double> last = Clocks(1, 120.0);
  // Skips t[0], the reading that spans the long pause, and averages the 16 after it.
  const double expected = MeanOf(t, 1, 16);
  EXPECT_EQ(engine.Tempo(), expected);
  EXPECT_NEAR(expected, 120.0, 0.5);
  // The exact 120.0 of the start would also pass the nearness check, so this shows that a measured
  // tempo has replaced it.
  EXPECT_NE(expected, 120.0);
  const double whole = std::trunc(expected);
  EXPECT_EQ(ValueKinds::ValueWord(this->whole->Value), static_cast<uint32_t>(whole));
  // The fraction is cut to whole hundredths, not rounded.
  EXPECT_EQ(ValueKinds::ValueWord(hundredths->Value), static_cast<uint32_t>((expected - whole) * 100.0));
  // Posted, not handled: the tempo parameters' changes wait in the queue.
  EXPECT_GE(ParameterChangeQueue::Find(this->whole), 0);

  // A clock in the same millisecond measures nothing and changes nothing.
  engine.DispatchMidiEvent(0xF80000, 0);
  EXPECT_EQ(engine.Tempo(), expected);
  Clocks(40, 120.0);
  // Steady clocks scatter within the window, so they must not shift a tempo that has settled.
  EXPECT_EQ(engine.Tempo(), expected);

  // 140 BPM: the tempo becomes the mean of 16 clock tempos measured after
  // the last clock outside the window.
  t = Clocks(120, 140.0);
  bool found = false;
  // The clock at which the averaging starts is not fixed by the test, so every run of 16 readings
  // is tried. The bound k + 17 keeps the last one read within the vector.
  for (size_t k = 0; k + 17 <= t.size(); ++k) found = found || MeanOf(t, k + 1, 16) == engine.Tempo();
  EXPECT_TRUE(found) << engine.Tempo();
  EXPECT_NEAR(engine.Tempo(), 140.0, 0.5);
  // The mean may settle just below or just above 140, so the whole part is 139 or 140.
  EXPECT_EQ(ValueKinds::ValueWord(this->whole->Value), 139u + (engine.Tempo() >= 140.0));
}

TEST_F(MidiClockTest, OnlyTheClocksOfTheFollowedPortCount) {
  at = 1000000.0;
  for (int i = 0; i < 30; ++i) {
    at += 20.8333;
    MultimediaTimer::Set(static_cast<uint32_t>(at));
    engine.DispatchMidiEvent(0xF80000, 1);
  }
  // Thirty clocks would be enough to settle, so the unchanged tempo shows that port 1 was not
  // followed.
  EXPECT_EQ(engine.Tempo(), 120.0);
  // With sync off even the clocks of port 0 are ignored.
  Set(sync, 0);
  Clocks(30, 90.0);
  EXPECT_EQ(engine.Tempo(), 120.0);
}

TEST_F(MidiEngineTest, TempoParametersAndIncrements) {
  EXPECT_EQ(CMidiEngine::TempoIncrement44100(120.0), 194783u);
  // The increment is tempo * 2^32 / (rate * 60) with the fraction dropped: 120 * 1491.308 =
  // 178956.97 gives 178956.
  EXPECT_EQ(CMidiEngine::TempoIncrement48000(120.0), 178956u);
  EXPECT_EQ(CMidiEngine::TempoIncrement44100(250.0), 405798u);
  EXPECT_EQ(CMidiEngine::TempoIncrement48000(250.0), 372827u);
  // Beyond 32 bits the low word is kept; not a number gives 0.
  EXPECT_EQ(CMidiEngine::TempoIncrement48000(4294967296.0 / 1491.3080888888887 * 2 + 1), 1491u);
  EXPECT_EQ(CMidiEngine::TempoIncrement44100(std::nan("")), 0u);

  CParameter* whole = AddParameter(midi, "C733D90E-01F8-11D7-96E3-00A02442E774", 123);
  CParameter* hundredths = AddParameter(midi, "C733D90F-01F8-11D7-96E3-00A02442E774", 45);
  CModule* arpeggiatorModule = AddModule(93);
  CParameter* receiver44 = AddParameter(arpeggiatorModule, "BEFE7425-3B12-4249-A815-3B4DB45D295E", 0, 0, 0, true);
  CModule* effect = AddModule(101);
  CParameter* receiver48 = AddParameter(effect, "BEFE7425-3B12-4249-A815-3B4DB45D295E", 0, 0, 0, true);
  // Unit 2 selects the 48000 Hz increment for this receiver; the other has no unit set and gets
  // the one for 44100 Hz.
  receiver48->Flags = 2u << CParameter::kUnitShift;
  engine.AttachPerformance(performance);
  // The tempo is put together from both parameters: 123 + 45 / 100.
  EXPECT_DOUBLE_EQ(engine.Tempo(), 123.45);
  ASSERT_EQ(engine.TempoReceiverCount(), 2);
  // Added with the 48000 Hz increment whatever the unit (the binding has set
  // the tempo already).
  EXPECT_EQ(ValueKinds::ValueWord(receiver44->Value), CMidiEngine::TempoIncrement48000(123.45));
  struct Case {
    CParameter* parameter;
    int32_t value;
    double tempo;
  } cases[] = {{whole, 100, 100.45}, {whole, 20, 30.0}, {hundredths, 5, 30.05}, {whole, 300, 250.0}};
  for (const Case& c : cases) {
    Set(c.parameter, c.value);
    EXPECT_DOUBLE_EQ(engine.Tempo(), c.tempo) << c.value;
    EXPECT_EQ(ValueKinds::ValueWord(receiver44->Value), CMidiEngine::TempoIncrement44100(engine.Tempo()));
    EXPECT_EQ(ValueKinds::ValueWord(receiver48->Value), CMidiEngine::TempoIncrement48000(engine.Tempo()));
  }
  // Changes set by hand reach the receivers at once and leave nothing queued, unlike a tempo that
  // comes from the clock.
  EXPECT_EQ(ParameterChangeQueue::PendingCount(), 0u);
}

TEST_F(MidiEngineTest, TheTempoReceiverListHoldsSixteen) {
  std::vector<CModule*> modules;
  for (int id = 1; id <= 4; ++id) modules.push_back(AddModule(id));
  for (int id = 91; id <= 98; ++id) modules.push_back(AddModule(id));
  // These give 18 candidates in all, of which the list takes 16.
  for (int id : {100, 101, 102, 120, 110, 111}) modules.push_back(AddModule(id));
  for (CModule* m : modules) AddParameter(m, "BEFE7425-3B12-4249-A815-3B4DB45D295E", 0, 0, 0, true);
  engine.AttachPerformance(performance);
  EXPECT_EQ(engine.TempoReceiverCount(), 16);  // 4 + 8 + 4; 110 and 111 are unassigned
  engine.DetachModule(92);
  EXPECT_EQ(engine.TempoReceiverCount(), 15);
  // Index 5 is the module with ContextID 92: four synths come first, then 91. Removal must close
  // the gap, so each remaining position is read.
  for (int i = 0; i < engine.TempoReceiverCount(); ++i) EXPECT_NE(engine.TempoReceiver(i)->Owner, modules[5]);
}

TEST_F(MidiEngineTest, ClearAndDetachLeaveNoReferenceToTheLeavingModules) {
  CParameter* whole = AddParameter(midi, "C733D90E-01F8-11D7-96E3-00A02442E774", 120);
  CModule* master = AddModule(120);
  // A parameter of the master module that belongs to one part: it is recorded as kind 0 of part 0
  // and mapped on controller 1 of that part's map.
  CParameter* perPart = AddParameter(master, "805EDD75-C7AB-455F-A8CB-17A78D551BF9", 0, 0x300100, 0, true);
  CModule* arpeggiatorModule = AddModule(92);
  CModule* sequencerModule = AddModule(96);
  AddParameter(arpeggiatorModule, "BEFE7425-3B12-4249-A815-3B4DB45D295E", 0, 0, 0, true);
  engine.AttachPerformance(performance);
  ASSERT_EQ(engine.PerPartMasterParameter(0, 0), perPart);
  ASSERT_EQ(engine.Map(0).entries[1].parameter, perPart);
  ASSERT_EQ(engine.Part(1).arpeggiator.Module(), arpeggiatorModule);
  engine.DetachModule(120);
  EXPECT_EQ(engine.PerPartMasterParameter(0, 0), nullptr);
  // The entry lies in the map of part 0, so detaching the master has to look beyond its own map.
  EXPECT_EQ(engine.Map(0).entries[1].parameter, nullptr);
  engine.DetachModule(92);
  engine.DetachModule(96);
  EXPECT_EQ(engine.Part(1).arpeggiator.Module(), nullptr);
  EXPECT_EQ(engine.Part(1).sequencer.Module(), nullptr);
  // The receiver belonged to module 92 and left the list with it.
  EXPECT_EQ(engine.TempoReceiverCount(), 0);
  engine.DetachModule(124);
  EXPECT_EQ(engine.MidiModule(), nullptr);
  // Without its MIDI module the engine no longer writes the tempo parameter.
  engine.AttachModule(performance, 120);
  engine.Clear();
  EXPECT_EQ(engine.PerPartMasterParameter(0, 0), nullptr);
  (void)whole;
  (void)sequencerModule;
}

// Here Clear has to drop everything by itself, with no DetachModule before it.
TEST_F(MidiEngineTest, ClearForgetsTheMidiModuleAndItsParameters) {
  AddParameter(AddModule(120), "805EDD75-C7AB-455F-A8CB-17A78D551BF9", 0, 0x300100, 0, true);
  engine.AttachPerformance(performance);
  engine.Clear();
  EXPECT_EQ(engine.MidiModule(), nullptr);
  EXPECT_EQ(engine.PerPartMasterParameter(0, 0), nullptr);
  EXPECT_EQ(engine.TempoReceiverCount(), 0);
}

TEST_F(MidiEngineTest, AParameterOrModuleDeletedWithoutDetachLeavesNoReference) {
  CModule* synth = AddModule(4);
  CParameter* cutoff = AddParameter(synth, "55555555-0000-0000-0000-000000000001", 0, 0x304A00, 0, true);
  // Both a tempo receiver and mapped on controller 75 (0x4B), so its deletion has to reach two
  // places.
  CParameter* receiver = AddParameter(synth, "BEFE7425-3B12-4249-A815-3B4DB45D295E", 0, 0x304B00, 0, true);
  engine.AttachPerformance(performance);
  ASSERT_EQ(engine.Map(3).entries[74].parameter, cutoff);
  ASSERT_EQ(engine.TempoReceiverCount(), 1);
  // The engine gets no detach call; the deletion by itself must make it drop its pointers.
  synth->DeleteParameter(cutoff);
  synth->DeleteParameter(receiver);
  EXPECT_EQ(engine.Map(3).entries[74].parameter, nullptr);
  EXPECT_EQ(engine.Map(3).entries[75].parameter, nullptr);
  EXPECT_EQ(engine.TempoReceiverCount(), 0);
  engine.DispatchMidiEvent(0xB04A10, 0);  // must not reach freed memory
  // Taken out of the performance's list first, so that the list does not keep a pointer to a
  // deleted module.
  performance->Modules.Remove(synth);
  synth->Delete();
  EXPECT_EQ(engine.Part(3).synth, nullptr);
}

// Uses no fixture, because the engine here has to be destroyed before the performance and its
// parameters.
TEST(CMidiEngine, ParametersThatOutliveTheEngineNoLongerReachIt) {
  CPerformance performance;
  auto* midi = new CModule();
  midi->SetContextID(CMidiEngine::kMidiModuleContextID);
  auto* channel = static_cast<CCallbackParameter*>(CCallbackParameter::Create());
  // First word C733D920 + 1: the channel setting of part 0.
  const MidiUuid::Words uuid = MidiUuid::Parse("C733D921-01F8-11D7-96E3-00A02442E774");
  for (int i = 0; i < 4; ++i) channel->Key.uuid[i] = uuid.w[i];
  ValueKinds::SetInteger(channel->Value, 3);
  midi->AddParameter(channel);
  performance.AppendModule(midi);
  midi->AttachToPerformance(&performance);
  {
    // The inner scope ends the engine's life while the parameter is still alive.
    CMidiEngine engine;
    engine.AttachPerformance(&performance);
    EXPECT_EQ(engine.Part(0).channel, 3);
    // The binding stores a plain pointer to the engine in the parameter, which the engine's
    // destructor must take back.
    EXPECT_EQ(channel->Controller, &engine);
  }
  EXPECT_EQ(channel->Controller, nullptr);
  Variant v;
  ValueKinds::SetInteger(v, 4);
  channel->SetValue(v);  // runs the change handling; nothing is called
}

}  // namespace
