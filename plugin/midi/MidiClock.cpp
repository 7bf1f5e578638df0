/*
 * Turns the time between incoming timing clocks into a tempo and hands it to the registered
 * receivers. TrackMidiClock averages the last 32 clocks, starts over when the mean drifts from the
 * reference by more than 1 percent, and takes a new tempo only after a further run of steady
 * clocks. The tempo can also come from the two tempo parameters, and both ways end in PushTempo.
 * Modules enter and leave the receiver list through AddTempoParameters and RemoveTempoParameters.
 */
#include <cmath>

#include "platform/win32/mmtimer/MultimediaTimer.h"
#include "plugin/midi/CMidiEngine.h"
#include "plugin/midi/MidiUuid.h"
#include "plugin/midi/ParameterValues.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/parameters/CParameter.h"

// The clock follower (tempo from incoming MIDI timing clocks, averaged and
// taken only once steady), the tempo parameters and the push of the tempo
// into every registered receiver as a phase increment.

namespace {

constexpr MidiUuid::Words kTempoReceiver = MidiUuid::Parse("BEFE7425-3B12-4249-A815-3B4DB45D295E");
// 44100 samples x 60 seconds / 24 clocks a quarter note.
constexpr double kClockTempoFactor = 110250.0;
constexpr double kMinTempo = 30.0;
constexpr double kMaxTempo = 250.0;
constexpr int32_t kSettleClocks = 16;

// The low 32 bits of a value truncated in 64 bits; beyond them (or not a
// number) 0.
uint32_t LowWord(double value) {
  // Written as a negation so that NaN, which fails the comparison, is caught too; the bound lies
  // below 2^63, from which on the cast would be undefined.
  if (!(std::fabs(value) < 9.0e18)) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

}  // namespace

uint32_t CMidiEngine::TimeInSamples() { return LowWord(static_cast<double>(timeGetTime()) * 44100.0 * 0.001); }

// At tempo 120 the step is 120 / 60 / 44100 x 2^32 = 194783 per sample, one full 32-bit turn a
// beat.
uint32_t CMidiEngine::TempoIncrement44100(double tempo) { return LowWord(tempo / 60.0 / 44100.0 * 4294967296.0); }

uint32_t CMidiEngine::TempoIncrement48000(double tempo) { return LowWord(tempo * 1491.3080888888887); }

void CMidiEngine::RestartInternalClock() { TrackMidiClock(); }

void CMidiEngine::TrackMidiClock() {
  if (clockSyncMode_ == 0) return;
  const uint32_t now = TimeInSamples();
  const uint32_t d = now - lastClockTime_;
  // Two clocks within one timer step measure no time and say nothing.
  if (d == 0) return;
  // At tempo 120 a clock comes about every 918.75 samples, and 110250 / 918.75 = 120.
  const double t = kClockTempoFactor / static_cast<double>(d);
  historySum_ = historySum_ - history_[historyIndex_] + t;
  history_[historyIndex_] = t;
  lastClockTime_ = now;
  historyIndex_ = (historyIndex_ + 1) % kHistory;
  // This is 1/32 and, like the 32.0 below, relies on kHistory being 32.
  const double mean = historySum_ * 0.03125;
  const double ratio = mean / referenceTempo_;
  if (ratio > 1.01 || ratio < 0.99) {
    referenceTempo_ = mean;
    candidateTempo_ = 0.0;
    candidateCount_ = 0;
    averaging_ = 1;
    return;
  }
  if (settled_ != 0) {
    settled_ = 0;
    // Filling the history with the new tempo puts the mean level with the reference, so that old
    // clocks cannot start another averaging.
    for (double& h : history_) h = candidateTempo_;
    tempo_ = candidateTempo_;
    historySum_ = candidateTempo_ * 32.0;
    referenceTempo_ = candidateTempo_;
    const double whole = std::trunc(tempo_);
    if (tempoWhole_ != nullptr) ParameterValues::Post(tempoWhole_, static_cast<int32_t>(LowWord(whole)));
    if (tempoHundredths_ != nullptr)
      ParameterValues::Post(tempoHundredths_, static_cast<int32_t>(LowWord((tempo_ - whole) * 100.0)));
    PushTempo(true);
    return;
  }
  if (averaging_ != 0) {
    // Sixteen clocks each add 1/16 of their tempo; the seventeenth marks the result as settled,
    // and the next steady one takes it over.
    if (candidateCount_ == kSettleClocks) {
      candidateCount_ = kSettleClocks + 1;
      settled_ = 1;
      averaging_ = 0;
    } else {
      candidateTempo_ += t * 0.0625;
      ++candidateCount_;
    }
  }
}

void CMidiEngine::PushTempo(bool fromClock) {
  const uint32_t at44100 = TempoIncrement44100(tempo_);
  const uint32_t at48000 = TempoIncrement48000(tempo_);
  for (int i = 0; i < tempoReceiverCount_; ++i) {
    CParameter* receiver = tempoReceivers_[i];
    const uint32_t unit = receiver->Unit();
    const int32_t value = static_cast<int32_t>(unit == 1 || unit == 2 ? at48000 : at44100);
    if (fromClock)
      ParameterValues::Post(receiver, value);
    else
      ParameterValues::SetAndSend(receiver, value);
  }
}

int CMidiEngine::OnTempoWhole(CParameter* parameter) {
  // The fraction is kept: 120.25 with a new whole part of 130 becomes 130.25.
  double tempo = tempo_ - std::trunc(tempo_) + ParameterValues::Int(parameter);
  if (tempo < kMinTempo) tempo = kMinTempo;
  if (tempo >= kMaxTempo) tempo = kMaxTempo;
  tempo_ = tempo;
  PushTempo(false);
  return 0;
}

int CMidiEngine::OnTempoHundredths(CParameter* parameter) {
  tempo_ = std::trunc(tempo_) + ParameterValues::Int(parameter) * 0.01;
  PushTempo(false);
  return 0;
}

void CMidiEngine::AddTempoParameters(CModule* module) {
  CParameter* receiver = ParameterValues::Find(module, kTempoReceiver.w);
  if (receiver == nullptr || tempoReceiverCount_ >= kTempoReceivers) return;
  // A rebuild can register the same module again; its receiver must stand in the list only once.
  for (int i = 0; i < tempoReceiverCount_; ++i)
    if (tempoReceivers_[i] == receiver) return;
  tempoReceivers_[tempoReceiverCount_++] = receiver;
  ParameterValues::SetAndSend(receiver, static_cast<int32_t>(TempoIncrement48000(tempo_)));
}

void CMidiEngine::RemoveTempoParameters(CModule* module) {
  CParameter* receiver = ParameterValues::Find(module, kTempoReceiver.w);
  if (receiver == nullptr) return;
  for (int i = 0; i < tempoReceiverCount_; ++i) {
    if (tempoReceivers_[i] != receiver) continue;
    // The last entry fills the gap, so the order of the receivers is not kept.
    tempoReceivers_[i] = tempoReceivers_[--tempoReceiverCount_];
    tempoReceivers_[tempoReceiverCount_] = nullptr;
    return;
  }
}
