#pragma once
#include <cstdint>
#include <memory>

#include "plugin/core/values/Variant.h"
#include "plugin/midi/CMidiFile.h"

// Holds the loaded MIDI file and its start state. Starting prepares the
// player; nothing here plays the events over time.
class CMidiFilePlayer {
 public:
  static constexpr double kSampleRate = 44100.0;
  static constexpr uint32_t kDefaultTempo = 500000;

  ~CMidiFilePlayer() { Stop(); }

  void Load(const Variant& name);
  void Play();
  void Start() { state_ = 1; }
  // When started: stopped, and the loaded file deleted.
  void Stop();

  const CMidiFile* File() const { return file_.get(); }
  int32_t State() const { return state_; }
  double SamplesPerTick() const { return samplesPerTick_; }
  const Variant& Name() const { return name_; }

  // Samples of one tick: tempo x 44100 / (division x 1000000); 0 for division 0.
  static double SamplesPerTickOf(uint32_t tempo, uint32_t division);

 private:
  std::unique_ptr<CMidiFile> file_;
  int32_t state_ = 0;
  Variant name_;
  double samplesPerTick_ = 0.0;
};
