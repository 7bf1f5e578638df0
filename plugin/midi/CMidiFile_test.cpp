/*
 * Tests the MIDI file parser on images built in memory and on files made by an outside tool.
 * Header and Track write the chunks byte by byte, operator+ joins them, and ParseBytes packs the
 * result into words for CMidiFile::Parse. Events then flattens a parsed track into pairs of
 * absolute tick and MIDI word, so that whole tracks compare in one step. The last test takes its
 * expected pairs from midicsv, an independent reader of the same file.
 */
#include "plugin/midi/CMidiFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/riff/OutsideTool.h"
#include "plugin/midi/CMidiFilePlayer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Packs bytes four to a word, byte i in bits 8 x (i mod 4), the tail zero.
std::vector<uint32_t> Image(const Bytes& bytes) {
  // The word count is rounded up: 5 bytes need 2 words, and byte 4 lands in the low bits of the
  // second. Parse is given this count of words, so it may see up to three zero bytes after the
  // real end.
  std::vector<uint32_t> words((bytes.size() + 3) / 4, 0);
  for (size_t i = 0; i < bytes.size(); ++i) words[i / 4] |= static_cast<uint32_t>(bytes[i]) << (8 * (i % 4));
  return words;
}

// Numbers in a MIDI file are big-endian, so 96 becomes 00 00 00 60.
void Put32(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The three fields are written whatever length says, so a length of 5 makes a header that
// contradicts its own content. A length of 8 adds two filler bytes, which a reader has to pass
// over to find the first track.
Bytes Header(uint32_t length, uint16_t format, uint16_t tracks, uint16_t division) {
  Bytes out = {'M', 'T', 'h', 'd'};
  Put32(out, length);
  for (uint16_t v : {format, tracks, division}) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  }
  for (uint32_t i = 6; i < length; ++i) out.push_back(0xEE);  // header bytes beyond the fields
  return out;
}

// The default 0xFFFFFFFF stands for the true size of the events. Another value is written as
// given, which lets a case claim 9 bytes where 4 follow.
Bytes Track(const Bytes& events, uint32_t statedLength = 0xFFFFFFFF) {
  Bytes out = {'M', 'T', 'r', 'k'};
  Put32(out, statedLength != 0xFFFFFFFF ? statedLength : static_cast<uint32_t>(events.size()));
  out.insert(out.end(), events.begin(), events.end());
  return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A track index past the end gives an empty list, so a missing track shows up as a failed
// comparison and not as a bad access.
std::vector<std::pair<uint32_t, uint32_t>> Events(const CMidiFile& file, size_t track) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  if (track >= file.tracks.size()) return out;
  for (const CMidiFile::Event& e : file.tracks[track]->events) out.push_back({e.ticks, e.word});
  return out;
}

// The image is destroyed on return, so what a test reads afterwards has to be held by the file
// itself.
bool ParseBytes(CMidiFile& file, const Bytes& bytes) {
  const std::vector<uint32_t> image = Image(bytes);
  return file.Parse(image.data(), image.size());
}

TEST(CMidiFile, EventsKeepTheirWordsAndAbsoluteTicks) {
  const Bytes events = {
      0x00, 0x90, 0x3C, 0x64,              // note on
      0x0A, 0xFF, 0x01, 0x02, 'h', 'i',    // text, delta 10
      0x05, 0x80, 0x3C, 0x40,              // note off, delta 5: ticks 15
      0x00, 0x90, 0x3C, 0x64, 0x00, 0x3E, 0x64,  // running status
      0x03, 0xC5, 0x07,                    // program change: one data byte
      0x00, 0xE0, 0x00, 0x40,              // pitch bend
      0x02, 0xF0, 0x03, 0x43, 0x10, 0xF7,  // system exclusive
      0x01, 0x91, 0x40, 0x40,              // the reader resumes here
      0x00, 0xFF, 0x2F, 0x00,
  };
  CMidiFile file;
  ASSERT_TRUE(ParseBytes(file, Header(6, 0, 1, 96) + Track(events)));
  EXPECT_EQ(file.format, 0u);
  EXPECT_EQ(file.division, 96u);
  ASSERT_EQ(file.trackCount, 1u);
  // Skipped events still move time on: the text's delta 10 and the note off's 5 make 15, and the
  // system exclusive's 2 and the next event's 1 take 18 to 21. A running status event gets the
  // earlier status back in its word, and a program change leaves the low byte zero.
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {0, 0x903C64}, {15, 0x803C40}, {15, 0x903C64}, {15, 0x903E64}, {18, 0xC50700}, {18, 0xE00040}, {21, 0x914040}};
  EXPECT_EQ(Events(file, 0), expected);
  EXPECT_EQ(file.tracks[0]->lengthTicks, 21u);
  EXPECT_EQ(file.tracks[0]->events.capacity(), expected.size());  // counted exactly by the first pass
}

TEST(CMidiFile, TempoListTimeSignatureAndSamplesPerTick) {
  const Bytes events = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,        // 500000
                        0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,  // 4/4
                        0x10, 0x90, 0x3C, 0x64, 0x08, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0x80, 0x3C, 0x00};
  CMidiFile file;
  ASSERT_TRUE(ParseBytes(file, Header(6, 0, 1, 96) + Track(events)));
  // The note on is at tick 16 and the second tempo at tick 24. Its ticks field holds 8, the
  // distance from that note, so it must not be read as an absolute time.
  ASSERT_EQ(file.tempos.size(), 2u);
  EXPECT_EQ(file.tempos[0].microseconds, 500000u);
  EXPECT_EQ(file.tempos[1].microseconds, 1000000u);
  EXPECT_EQ(file.tempos[1].ticks, 8u);  // counted from the last stored event, then summed
  EXPECT_TRUE(file.hasTimeSignature);
  // The four data bytes 04 02 18 08 are packed with the first one highest.
  EXPECT_EQ(file.timeSignature, 0x04021808u);
  EXPECT_EQ(CMidiFilePlayer::SamplesPerTickOf(500000, 96), 229.6875);
  EXPECT_EQ(CMidiFilePlayer::SamplesPerTickOf(500000, 0), 0.0);
}

TEST(CMidiFile, MalformedFilesNeverReadPastTheImage) {
  // One complete event of four bytes. Placed before or after the malformed bytes, it shows by its
  // count of 1 that the parser kept what came earlier or found its way back.
  const Bytes note = {0x00, 0x90, 0x3C, 0x64};
  // The ok field is what Parse answers, not whether the file was whole. An image without MThd
  // answers true with no tracks, and a track running past the end answers true with the tracks
  // before it kept. A header that is cut short or states 5 bytes answers false, as does a wrong
  // chunk name where a track is due.
  struct Case {
    const char* what;
    Bytes bytes;
    bool ok;
    uint32_t tracks;
    size_t firstTrackEvents;
  } cases[] = {
      {"no MThd", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 6} + Track(note), true, 0, 0},
      {"empty", Bytes{}, true, 0, 0},
      {"header cut short", Bytes{'M', 'T', 'h', 'd', 0, 0}, false, 0, 0},
      {"header length 5", Header(5, 0, 1, 96) + Track(note), false, 0, 0},
      {"header length 8 is passed over", Header(8, 0, 1, 96) + Track(note), true, 1, 1},
      {"no MTrk", Header(6, 1, 2, 96) + Track(note) + Bytes{'M', 'T', 'r', 'X', 0, 0, 0, 0}, false, 0, 0},
      {"second track past the end", Header(6, 1, 2, 96) + Track(note) + Track(note, 9), true, 1, 1},
      {"track headers past the end", Header(6, 1, 3, 96) + Track(note), true, 1, 1},
      {"header length past the end", Header(6, 1, 1, 96) + Bytes{0, 0, 0, 0}, true, 0, 0},
      {"truncated event", Header(6, 0, 1, 96) + Track(note + Bytes{0x00, 0x90, 0x3C}), true, 1, 1},
      {"5-byte quantity", Header(6, 0, 1, 96) + Track(note + Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x64}),
       true, 1, 1},
      {"huge meta length",
       Header(6, 0, 1, 96) + Track(note + Bytes{0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F, 0x00, 0x90, 0x3C, 0x64}), true,
       1, 1},
      {"huge sysex length", Header(6, 0, 1, 96) + Track(note + Bytes{0x00, 0xF0, 0x8F, 0xFF, 0x7F, 0xF7}), true, 1, 1},
      {"data byte before any status", Header(6, 0, 1, 96) + Track(Bytes{0x00, 0x3C} + note), true, 1, 1},
      {"0xF7 packet", Header(6, 0, 1, 96) + Track(Bytes{0x00, 0xF7, 0x02, 0x01, 0x02} + note), true, 1, 1},
  };
  for (const Case& c : cases) {
    CMidiFile file;
    EXPECT_EQ(ParseBytes(file, c.bytes), c.ok) << c.what;
    EXPECT_EQ(file.tracks.size(), c.tracks) << c.what;
    // The count is of tracks kept, not of tracks announced: the case with a second track past the
    // end announces 2 and keeps 1.
    EXPECT_EQ(file.trackCount, c.tracks) << c.what;
    if (!c.ok) {
      // The OR is zero only when both fields are, so a failed parse must leave neither of them
      // set.
      EXPECT_EQ(file.format | file.division, 0u) << c.what;
    }
    // Without this check a case with no tracks would index an empty vector.
    if (c.tracks > 0) {
      EXPECT_EQ(file.tracks[0]->events.size(), c.firstTrackEvents) << c.what;
    }
  }
}

TEST(CMidiFile, FourByteDeltas) {
  CMidiFile file;
  // FF FF FF 7F is the largest four-byte quantity, 28 one bits or 268435455. The next delta, 81
  // 00, is 1 x 128 + 0, so the second event's tick needs more than 28 bits.
  ASSERT_TRUE(ParseBytes(file, Header(6, 0, 1, 96) + Track(Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x64, 0x81,
                                                                  0x00, 0x80, 0x3C, 0x00})));
  EXPECT_EQ(Events(file, 0), (std::vector<std::pair<uint32_t, uint32_t>>{{0x0FFFFFFF, 0x903C64},
                                                                          {0x0FFFFFFF + 128, 0x803C00}}));
}

// Files made by csvmidi from CSV text, compared event by event with what
// midicsv reads back from them.
class CsvMidiFixture : public ::testing::Test {
 protected:
  // Skipping here also keeps the test body from running, so a machine without the tools reports a
  // skip and not a failure.
  void SetUp() override {
    csvmidi = outside_tool::Find("csvmidi");
    midicsv = outside_tool::Find("midicsv");
    if (csvmidi.empty() || midicsv.empty()) GTEST_SKIP() << "csvmidi and midicsv (package midicsv) are not installed";
  }
  // Writes the CSV, makes the file and answers its bytes.
  Bytes Make(const std::string& name, const std::string& csv) {
    const std::string csvPath = outside_tool::Dir() + "/" + name + ".csv";
    midiPath = outside_tool::Dir() + "/" + name + ".mid";
    // The unnamed stream is closed at the end of this statement, so the CSV is complete on disk
    // before csvmidi opens it.
    std::ofstream(csvPath) << csv;
    const std::string out = outside_tool::Run(csvmidi + " " + csvPath + " " + midiPath);
    // Any text from the tool counts as a failure, so a rejected CSV line is noticed here. The path
    // stays in midiPath, because the test runs midicsv on the same file.
    EXPECT_EQ(out, "");
    return outside_tool::ReadBytes(midiPath);
  }
  std::string csvmidi, midicsv, midiPath;
};

// midicsv's channel events as {track, absolute tick, MIDI word}, and its tempos.
void ReadDump(const std::string& dump, std::map<int, std::vector<std::pair<uint32_t, uint32_t>>>* events,
              std::vector<uint32_t>* tempos) {
  std::istringstream in(dump);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream fields(line);
    std::string field;
    while (std::getline(fields, field, ',')) f.push_back(field.substr(field.find_first_not_of(' ')));
    // Track, tick and kind are needed below; shorter lines are passed over.
    if (f.size() < 3) continue;
    // The dump counts tracks from 1 and the parser from 0. File-wide lines carry track 0 and give
    // -1, but their kinds match nothing below, so that index is not used.
    const int track = std::stoi(f[0]) - 1;
    const uint32_t ticks = static_cast<uint32_t>(std::stoul(f[1]));
    // Fields are converted on demand, since a line may hold fewer numbers than others, or text.
    auto n = [&](size_t i) { return static_cast<uint32_t>(std::stoul(f[i])); };
    const std::string& kind = f[2];
    uint32_t word;
    // Each word is status, first data byte, second data byte, as the parser stores it. Pitch bend
    // comes as one 14-bit number and is split low seven bits first: 10000 is 78 x 128 + 16, so
    // channel 0 gives 0xE0104E.
    if (kind == "Note_on_c") word = (0x90 | n(3)) << 16 | n(4) << 8 | n(5);
    else if (kind == "Note_off_c") word = (0x80 | n(3)) << 16 | n(4) << 8 | n(5);
    else if (kind == "Control_c") word = (0xB0 | n(3)) << 16 | n(4) << 8 | n(5);
    else if (kind == "Poly_aftertouch_c") word = (0xA0 | n(3)) << 16 | n(4) << 8 | n(5);
    else if (kind == "Program_c") word = (0xC0 | n(3)) << 16 | n(4) << 8;
    else if (kind == "Channel_aftertouch_c") word = (0xD0 | n(3)) << 16 | n(4) << 8;
    else if (kind == "Pitch_bend_c") word = (0xE0 | n(3)) << 16 | (n(4) & 127) << 8 | n(4) >> 7;
    else {
      // Tempos are gathered across tracks in dump order; other kinds, such as system exclusive,
      // leave no entry, just as the parser stores no event for them.
      if (kind == "Tempo") tempos->push_back(n(3));
      continue;
    }
    (*events)[track].push_back({ticks, word});
  }
}

TEST_F(CsvMidiFixture, ReadsWhatMidicsvReads) {
  // The CSV covers the channel message kinds ReadDump knows, note ons with velocity 0, both system
  // exclusive forms and tick 268435455, the largest that one four-byte delta can reach.
  const Bytes bytes = Make("tracks", R"(0, 0, Header, 1, 3, 480
1, 0, Start_track
1, 0, Tempo, 500000
1, 0, Time_signature, 4, 2, 24, 8
1, 1920, Tempo, 400000
1, 268435455, Tempo, 300000
1, 268435455, End_track
2, 0, Start_track
2, 0, Program_c, 0, 5
2, 0, Note_on_c, 0, 60, 100
2, 240, Note_on_c, 0, 64, 90
2, 480, Note_on_c, 0, 60, 0
2, 480, Note_on_c, 0, 64, 0
2, 500, System_exclusive_packet, 2, 1, 2
2, 500, Control_c, 0, 7, 100
2, 720, Pitch_bend_c, 0, 10000
2, 268435455, Note_off_c, 0, 67, 64
2, 268435455, End_track
3, 0, Start_track
3, 10, Poly_aftertouch_c, 3, 60, 20
3, 20, Channel_aftertouch_c, 3, 30
3, 30, System_exclusive, 3, 67, 16, 247
3, 40, Note_on_c, 9, 36, 127
3, 40, End_track
0, 0, End_of_file
)");
  ASSERT_FALSE(bytes.empty());
  CMidiFile file;
  ASSERT_TRUE(ParseBytes(file, bytes));
  std::map<int, std::vector<std::pair<uint32_t, uint32_t>>> expected;
  std::vector<uint32_t> tempos;
  ReadDump(outside_tool::Run(midicsv + " " + midiPath), &expected, &tempos);
  EXPECT_EQ(file.format, 1u);
  EXPECT_EQ(file.division, 480u);
  ASSERT_EQ(file.trackCount, 3u);
  // The first track holds no channel events, so expected[0] is created empty here and the parsed
  // track must be empty too.
  for (int t = 0; t < 3; ++t) EXPECT_EQ(Events(file, static_cast<size_t>(t)), expected[t]) << "track " << t;
  std::vector<uint32_t> ours;
  for (const CMidiFile::Tempo& tempo : file.tempos) ours.push_back(tempo.microseconds);
  EXPECT_EQ(ours, tempos);
  EXPECT_EQ(file.timeSignature, 0x04021808u);
  EXPECT_EQ(file.tracks[1]->lengthTicks, 268435455u);
}

}  // namespace
