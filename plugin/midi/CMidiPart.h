#pragma once
#include <cstdint>

#include "plugin/midi/CArpeggiator.h"
#include "plugin/midi/CStepSequencer.h"

class CModule;
class CMidiEngine;

// One of the engine's four MIDI parts: its filters, transposition and mode,
// its arpeggiator and step sequencer, and the ring of words it plays.
class CMidiPart {
 public:
  static constexpr uint32_t kRingWords = 32;
  static constexpr int32_t kChannelAny = 16;

  explicit CMidiPart(CMidiEngine* engine);

  // Appends a word to the output ring; false (the word dropped) when full.
  bool PushEvent(uint32_t word);
  // Unless the part listens on every channel, the part channel replaces the
  // word's; queued words go on the ring, others to the direct sink.
  void Output(uint32_t word, bool queued);
  void FilterEvent(uint32_t word);
  void SetBank(uint32_t controller, uint32_t value);
  void ProgramChange(uint32_t word);
  // Control change 123 (and with sound off three resets and control change
  // 120), making room first; answers the last push.
  bool AllNotesOff(bool soundOff);
  void StopAll();
  void SetChannel(int32_t channel);

  uint32_t UnreadWords() const { return writeCount - readCount; }
  // Takes the oldest unread word (the consumer outside the engine).
  bool PopEvent(uint32_t* word);

  CArpeggiator arpeggiator;
  CStepSequencer sequencer;
  uint32_t ring[kRingWords] = {};
  uint32_t readCount = 0;
  uint32_t writeCount = 0;
  CModule* synth = nullptr;
  int32_t index = 0;
  int32_t port = 0;
  int32_t storedSetting = 0;
  int32_t channel = 0;
  int32_t transpose = 0;
  int32_t keyHigh = 127;
  int32_t keyLow = 0;
  int32_t velocityHigh = 127;
  int32_t velocityLow = 1;
  int32_t mode = 0;
  int32_t bankLsb = 0;
  int32_t bankMsb = 0;
  uint8_t storedFlag = 0;
};
