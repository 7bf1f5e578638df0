// The files of examples/mirror that the MIDI script test and the demo play:
// each is made here from its source and compared with the copy kept there.
// KIVO_WRITE_MIRROR=1 writes the copies anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/riff/OutsideTool.h"
#include "plugin/core/files/TempMirrorFixture.h"
#include "plugin/midi/MidiTestSupport.h"
#include "plugin/midi/MidiUuid.h"
#include "plugin/model/parameters/CCallbackParameter.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/performance/UuidKeys.h"
#include "plugin/model/parameters/ValueKinds.h"

namespace {

constexpr uint32_t kStoredInside = 1u << 28;

std::string SourceDir() {
  const char* dir = std::getenv("KIVO_SOURCE_DIR");
  return dir != nullptr ? dir : "";
}

bool Writing() {
  const char* write = std::getenv("KIVO_WRITE_MIRROR");
  return write != nullptr && std::string(write) == "1";
}

CModule* AddModule(CPerformance& performance, const char* name, const char* uuid, int32_t contextID) {
  auto* module = new CModule();
  module->Info.Name.SetCString(name);
  module->Info.Type = kStoredInside | 1;
  module->Info.Key = MakeKey(MidiUuid::Parse(uuid).w, contextID);
  performance.AppendModule(module);
  return module;
}

void AddParameter(CModule* module, const char* uuid, int32_t value, bool callback = true, uint32_t controller = 0) {
  AddUuidParameter(module, uuid, value, controller, 0, !callback);
}

std::string PartRow(int part, int setting) {
  char uuid[40];
  std::snprintf(uuid, sizeof uuid, "%08X-01F8-11D7-96E3-00A02442E774", 0xC733D920u + 8 * part + setting);
  return uuid;
}

void Compare(const std::string& made, const std::string& kept) {
  const std::vector<uint8_t> bytes = outside_tool::ReadBytes(made);
  ASSERT_FALSE(bytes.empty()) << made;
  if (Writing()) outside_tool::WriteBytes(kept, bytes);
  EXPECT_EQ(bytes, outside_tool::ReadBytes(kept)) << kept << " differs from what its source makes";
}

class MidiMirrorFiles : public TempMirrorFixture {};

// A MIDI module that sets the parts up, a step-sequencer module and a synth
// at ContextID 3.
TEST_F(MidiMirrorFiles, MidiPerformance) {
  ASSERT_FALSE(SourceDir().empty());
  CPerformance performance;
  performance.Info.Name.SetCString("Midi");
  CModule* midi = AddModule(performance, "MIDI", "0E1D2C3B-4A59-4687-9586-A4B3C2D1E0F0", 124);
  AddParameter(midi, PartRow(1, 0).c_str(), 2);   // part 1: port 2
  AddParameter(midi, PartRow(1, 1).c_str(), 16);  // every channel
  AddParameter(midi, PartRow(2, 1).c_str(), 2);   // part 2: channel 2
  AddParameter(midi, PartRow(2, 2).c_str(), 12);  // transposed +12
  AddParameter(midi, PartRow(2, 6).c_str(), 36);  // key window from 36
  AddParameter(midi, PartRow(3, 1).c_str(), 3);   // part 3: channel 3
  AddParameter(midi, PartRow(3, 4).c_str(), 10);  // velocity window from 10
  AddParameter(midi, PartRow(0, 7).c_str(), 5);   // part 0: step sequencer 1
  AddParameter(midi, "C733D90D-01F8-11D7-96E3-00A02442E774", 1);    // follow the clock of port 0
  AddParameter(midi, "C733D90E-01F8-11D7-96E3-00A02442E774", 120);  // tempo
  AddParameter(midi, "C733D90F-01F8-11D7-96E3-00A02442E774", 0);
  CModule* sequencer = AddModule(performance, "Sequencer", "1F2E3D4C-5B6A-4798-A697-B5C4D3E2F101", 95);
  AddParameter(sequencer, "C674D5D3-98D7-4ED1-90A5-29BDB06F098C", 4);  // four active steps
  CModule* synth = AddModule(performance, "Synth", "2A3B4C5D-6E7F-4081-9283-A4B5C6D7E8F9", 3);
  AddParameter(synth, "3B149E4C-E0F4-4819-8060-B1711F41C39A", 0, false);            // channel
  AddParameter(synth, "2A3B4C5D-0000-4000-8000-00000000004A", 64, false, 0xB04A00);  // cutoff on controller 74
  Put("IF/Midi/");
  ASSERT_TRUE(performance.SaveToFile("/IF/Midi/Midi.KPF"));
  Compare(Local("IF/Midi/Midi.KPF"), SourceDir() + "/examples/mirror/IF/Midi/Midi.KPF");
}

TEST_F(MidiMirrorFiles, CategoryMidiFileFromItsCsv) {
  const std::string csvmidi = outside_tool::Find("csvmidi");
  if (csvmidi.empty()) GTEST_SKIP() << "csvmidi (package midicsv) is not installed";
  const std::string made = outside_tool::Dir() + "/cat7.MID";
  EXPECT_EQ(outside_tool::Run(csvmidi + " " + SourceDir() + "/examples/midi/cat7.csv " + made), "");
  Compare(made, SourceDir() + "/examples/mirror/IF/Midifileplayer/cat7.MID");
}

}  // namespace
