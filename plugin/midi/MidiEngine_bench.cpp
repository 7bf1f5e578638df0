// The MIDI file reader against a plain byte scan, and the dispatch through
// four parts. The reader's benchmark times the parse and its baseline (one
// pass of sum = sum * 31 + byte over the same image) in the same iteration
// and reports parse time / scan time as the counter "ratio".
// Goals: ratio at most 3; DispatchMidiEvent under 1 us per event amortised.

#include <chrono>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "plugin/midi/CMidiEngine.h"
#include "plugin/midi/CMidiFile.h"
#include "plugin/model/performance/CPerformance.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Chunk lengths in a MIDI file are big-endian, so the highest byte goes out first: 0x00010000
// becomes 00 01 00 00.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// About 1 MB in 16 tracks: running-status notes, controllers and sysex
// packets, deltas of 0 or 24.
std::vector<uint32_t> Image() {
  constexpr int kTracks = 16;
  // 65536 bytes a track; the loop ends with the first event that reaches this, so a track can run
  // a few bytes over and its length is taken from the finished events.
  constexpr size_t kTrackBytes = 1024 * 1024 / kTracks;
  // Format 1 with 96 ticks per quarter note. kTracks fills only the low byte of the two-byte track
  // count, so it must stay below 256.
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, kTracks, 0, 96};
  for (int t = 0; t < kTracks; ++t) {
    std::vector<uint8_t> events;
    uint32_t i = 0;
    while (events.size() < kTrackBytes) {
      const uint8_t delta = (i & 1) ? 24 : 0;
      // Eight events take 30 bytes. The sysex packet of case 7 ends running status, so case 0 has
      // to write a status byte again.
      switch (i % 8) {
        case 0:
          events.insert(events.end(), {delta, static_cast<uint8_t>(0x90 | (t & 15)), 60, 100});
          break;
        case 5:
          events.insert(events.end(), {delta, static_cast<uint8_t>(0xB0 | (t & 15)), 7, 90});
          break;
        case 7:
          events.insert(events.end(), {delta, 0xF0, 4, 0x43, 0x10, 0x01, 0xF7});
          break;
        default:
          // No status byte: after case 0 the pair is a note, but at i % 8 == 6 it continues the
          // controller status of case 5. Both bytes stay below 0x80, or they would be read as a
          // status.
          events.insert(events.end(), {delta, static_cast<uint8_t>(60 + i % 12), static_cast<uint8_t>(i & 0x7F)});
          break;
      }
      ++i;
    }
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    Put32(file, static_cast<uint32_t>(events.size()));
    file.insert(file.end(), events.begin(), events.end());
  }
  std::vector<uint32_t> words((file.size() + 3) / 4, 0);
  // Byte i goes to bits 8 * (i % 4) of its word, which keeps file order in memory on a
  // little-endian machine: "MThd" becomes 0x6468544D.
  for (size_t i = 0; i < file.size(); ++i) words[i / 4] |= static_cast<uint32_t>(file[i]) << (8 * (i % 4));
  return words;
}

uint32_t Scan(const std::vector<uint32_t>& image) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(image.data());
  uint32_t sum = 0;
  for (size_t i = 0; i < image.size() * 4; ++i) sum = sum * 31 + bytes[i];
  return sum;
}

void BM_MidiFileParse(benchmark::State& state) {
  const std::vector<uint32_t> image = Image();
  double subject = 0, baseline = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    // Destroyed at the end of the iteration, after both measurements, so its destructor counts in
    // neither sum.
    CMidiFile file;
    benchmark::DoNotOptimize(file.Parse(image.data(), image.size()));
    subject += Seconds(start);
    start = Clock::now();
    benchmark::DoNotOptimize(Scan(image));
    baseline += Seconds(start);
  }
  state.counters["ratio"] = baseline > 0 ? subject / baseline : 0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(image.size() * 4));
}
BENCHMARK(BM_MidiFileParse)->Unit(benchmark::kMillisecond);

void BM_DispatchMidiEvent(benchmark::State& state) {
  CMidiEngine engine;
  // The engine is a local, so the previous one is put back below, once the inner block has
  // destroyed the performance and while this engine still exists.
  CMidiEngine* previous = CMidiEngine::Install(&engine);
  {
    CPerformance performance;
    auto* midi = new CModule();
    midi->SetContextID(CMidiEngine::kMidiModuleContextID);
    performance.AppendModule(midi);
    midi->AttachToPerformance(&performance);
    engine.AttachPerformance(&performance);
    for (int p = 0; p < 4; ++p) {
      engine.Part(p).channel = CMidiPart::kChannelAny;
      engine.Part(p).port = 2;
    }
    const uint32_t words[] = {0x903C64, 0x803C00, 0xB00705, 0xE00040, 0xD01000, 0xB04040, 0xA03C10, 0xC00300};
    uint32_t word;
    for (auto _ : state) {
      for (uint32_t w : words) engine.DispatchMidiEvent(w, 0);
      // Emptying the rings gives each iteration the same start; the cost is part of the reported
      // time per event.
      for (int p = 0; p < 4; ++p)
        while (engine.Part(p).PopEvent(&word)) benchmark::DoNotOptimize(word);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 8);
  }
  CMidiEngine::Install(previous);
}
BENCHMARK(BM_DispatchMidiEvent);

}  // namespace
