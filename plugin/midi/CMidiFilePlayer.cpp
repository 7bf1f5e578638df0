/*
 * Loads a MIDI file by name, keeps it with the samples per tick of its first tempo, and holds a
 * started flag that Stop clears along with the file.
 */
#include "plugin/midi/CMidiFilePlayer.h"

#include <new>

double CMidiFilePlayer::SamplesPerTickOf(uint32_t tempo, uint32_t division) {
  if (division == 0) return 0.0;
  return static_cast<double>(tempo) * kSampleRate / (static_cast<double>(division) * 1000000.0);
}

void CMidiFilePlayer::Load(const Variant& name) {
  name_.Assign(name);
  // This stops a started player even when the load below fails.
  Stop();
  // The earlier file goes before the next is read.
  file_.reset();
  samplesPerTick_ = 0.0;
  std::unique_ptr<CMidiFile> file(new (std::nothrow) CMidiFile(name_));
  // A file without tracks is dropped, leaving samplesPerTick_ at 0.
  if (file == nullptr || file->tracks.empty()) return;
  const uint32_t tempo = file->tempos.empty() ? kDefaultTempo : file->tempos.front().microseconds;
  samplesPerTick_ = SamplesPerTickOf(tempo, file->division);
  file_ = std::move(file);
}

void CMidiFilePlayer::Play() {
  if (state_ == 0) Start();
}

void CMidiFilePlayer::Stop() {
  if (state_ == 0) return;
  state_ = 0;
  file_.reset();
}
