/*
 * Checks the player alone and then through the engine, on small MIDI files put into a temporary
 * folder. The first test follows one player through loading, starting, replacing and stopping,
 * then through loads that give no file. The second watches the engine's playing flag, file channel
 * and the words left unread in each part's ring.
 */
#include "plugin/midi/CMidiFilePlayer.h"

#include <gtest/gtest.h>

#include "plugin/core/files/TempMirrorFixture.h"
#include "plugin/midi/CMidiEngine.h"

namespace {

// Builds a format 0 file with one track at 96 ticks per quarter note. The literals hold zero
// bytes, so their lengths are stated. The header literal ends three bytes into the track length
// and the size byte completes it, so a track must stay below 256 bytes; with a tempo it has 15.
std::string Smf(uint8_t key, bool withTempo) {
  std::string track = withTempo ? std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7) : std::string();
  track += std::string("\x00\x90", 2) + static_cast<char>(key) + std::string("\x64\x60\x80", 3) +
           static_cast<char>(key) + std::string("\x00", 1);
  std::string file("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60MTrk\x00\x00\x00", 21);
  file += static_cast<char>(track.size());
  return file + track;
}

Variant Name(const char* text) {
  Variant v;
  v.SetCString(text);
  return v;
}

class MidiFilePlayerTest : public TempMirrorFixture {};

TEST_F(MidiFilePlayerTest, LoadPlayAndStop) {
  Put("IF/Midifileplayer/cat7.MID", Smf(60, true));
  Put("IF/Midifileplayer/notempo.mid", Smf(62, false));
  Put("IF/Midifileplayer/bad.mid", "MThd\x00\x00\x00\x05");
  CMidiFilePlayer player;
  player.Load(Name("Midifileplayer/cat7.MID"));  // tried as /IF/... first
  ASSERT_NE(player.File(), nullptr);
  EXPECT_EQ(player.State(), 0);
  // 500000 x 44100 / (96 x 1000000) = 229.6875, which a double holds exactly.
  EXPECT_EQ(player.SamplesPerTick(), 229.6875);
  player.Play();
  EXPECT_EQ(player.State(), 1);
  // A second file replaces the first; without a Set Tempo 500000 holds.
  player.Load(Name("/IF/Midifileplayer/notempo.mid"));
  ASSERT_NE(player.File(), nullptr);
  EXPECT_EQ(player.File()->tracks[0]->events[0].word, 0x903E64u);
  EXPECT_EQ(player.SamplesPerTick(), 229.6875);
  player.Play();
  player.Stop();
  EXPECT_EQ(player.File(), nullptr);
  EXPECT_EQ(player.State(), 0);
  for (const char* name : {"Midifileplayer/bad.mid", "Midifileplayer/missing.mid", ""}) {
    player.Load(Name(name));
    EXPECT_EQ(player.File(), nullptr) << name;
    player.Play();
    EXPECT_EQ(player.State(), 1) << name;  // started also without a file
  }
  Variant none;
  player.Load(none);
  EXPECT_EQ(player.File(), nullptr);
}

TEST_F(MidiFilePlayerTest, TheEnginePlaysOnAPartsChannelAndStopsSilencingEveryPart) {
  Put("IF/Midifileplayer/cat7.MID", Smf(60, true));
  CMidiEngine engine;
  engine.Part(2).channel = 9;
  engine.PlayMidiFile(Name("Midifileplayer/cat7.MID"), 3, 1);
  EXPECT_EQ(engine.playing, 1u);
  // Part number 3 gives the channel set on Part(2).
  EXPECT_EQ(engine.MidiFileChannel(), 9);
  EXPECT_EQ(engine.MidiFileFlags(), 1);
  ASSERT_NE(engine.FilePlayer().File(), nullptr);
  engine.PlayMidiFile(Name("Midifileplayer/missing.mid"), -1, 0);
  EXPECT_EQ(engine.playing, 1u);
  // Part -1 gives 16, the value of CMidiPart::kChannelAny.
  EXPECT_EQ(engine.MidiFileChannel(), 16);
  EXPECT_EQ(engine.FilePlayer().File(), nullptr);
  engine.StopMidiFile();
  EXPECT_EQ(engine.playing, 0u);
  engine.StopMidiFile();  // with no file loaded still silences all parts
  // Ten words are two rounds of the five that AllNotesOff pushes with sound off.
  for (int p = 0; p < 4; ++p) EXPECT_EQ(engine.Part(p).UnreadWords(), 10u) << p;
}

}  // namespace
