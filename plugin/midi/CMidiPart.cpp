/*
 * Takes incoming MIDI words for one part, filters and transposes notes, and passes them to the
 * output ring, the arpeggiator or the step sequencer according to mode. The sequencer sends its
 * own notes back through Output, which sets the part's channel. Words wait in the ring until
 * PopEvent takes them. Stopping silences the generators first and then queues the all-notes-off
 * word behind their releases.
 */
#include "plugin/midi/CMidiPart.h"

#include "plugin/midi/CMidiEngine.h"
#include "plugin/midi/ControllerEventRing.h"
#include "plugin/midi/MidiDirectSink.h"
#include "plugin/midi/ParameterValues.h"
#include "plugin/midi/MidiUuid.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/parameters/CParameter.h"

namespace {
constexpr MidiUuid::Words kSynthChannel = MidiUuid::Parse("3B149E4C-E0F4-4819-8060-B1711F41C39A");
// The channel bits are zero here, so AllNotesOff can OR the part's channel in.
constexpr uint32_t kAllNotesOff = 0xB07B00;
constexpr uint32_t kResetWord = 0xFE0000;
constexpr uint32_t kAllSoundOff = 0xB07800;
}  // namespace

// The sequencer gets this pointer before the ring and channel are initialised, so its constructor
// may store it but must not send.
CMidiPart::CMidiPart(CMidiEngine*) : sequencer(this) {}

bool CMidiPart::PushEvent(uint32_t word) {
  // The counters run on without being reset, and their unsigned difference is the fill level.
  // Because 32 divides 2^32, slots and difference stay right when a counter wraps.
  if (writeCount - readCount >= kRingWords) return false;
  ring[writeCount % kRingWords] = word;
  ++writeCount;
  return true;
}

bool CMidiPart::PopEvent(uint32_t* word) {
  if (readCount == writeCount) return false;
  *word = ring[readCount % kRingWords];
  ++readCount;
  return true;
}

void CMidiPart::Output(uint32_t word, bool queued) {
  // On channel 9, 0x903C64 becomes 0x993C64.
  if (channel != kChannelAny) word = (word & ~0x0F0000u) | (static_cast<uint32_t>(channel) & 15) << 16;
  if (queued)
    PushEvent(word);
  else
    MidiDirectSink::Send(index, word);
}

void CMidiPart::FilterEvent(uint32_t word) {
  // Dropping the top status bit gives 0 for note off, 1 for note on and 3 for control change;
  // kinds above 1 skip the note filters.
  const uint32_t kind = (word >> 20) & 7;
  if (kind > 1) {
    Output(word, true);
    return;
  }
  const int32_t key = static_cast<int32_t>((word >> 8) & 0x7F);
  if (key < keyLow || key > keyHigh) return;
  const int32_t velocity = static_cast<int32_t>(word & 0x7F);
  // Releases, including a note on with velocity 0, skip the velocity range; otherwise a key could
  // start and not end.
  if (kind == 1 && velocity != 0 && (velocity < velocityLow || velocity > velocityHigh)) return;
  const int64_t transposed = static_cast<int64_t>(key) + transpose;
  if (transposed < 0 || transposed > 127) return;
  // Transposing by 12 turns 0x903C64 into 0x904864.
  const uint32_t moved = static_cast<uint32_t>(transposed) << 8 | (word & 0xFF00FF);
  switch (mode) {
    case 0:
      Output(moved, true);
      break;
    case 1:
      arpeggiator.NoteIn(moved);
      break;
    case 2:
      sequencer.KeyIn(moved);
      break;
    default:
      break;  // switching modes
  }
}

void CMidiPart::SetBank(uint32_t controller, uint32_t value) {
  if (controller == 32)
    bankLsb = static_cast<int32_t>(value);
  else
    bankMsb = static_cast<int32_t>(value);
}

void CMidiPart::ProgramChange(uint32_t word) {
  if (synth == nullptr) return;
  // Bank MSB 1 and LSB 2 give 1 x 128 + 2 = 130.
  const uint32_t bank = (static_cast<uint32_t>(bankMsb) << 7) | static_cast<uint32_t>(bankLsb);
  ControllerEventRing::Push({synth->ContextID(), bank, (word >> 8) & 0x7F});
}

bool CMidiPart::AllNotesOff(bool soundOff) {
  if (mode == 1) arpeggiator.Stop();
  if (mode == 2) sequencer.Stop();
  const uint32_t n = soundOff ? 5 : 1;
  // When the new words would fill the ring, the unread ones are discarded. With sound off, 26
  // waiting words stay but 27 are dropped, since 27 + 5 reaches 32.
  if (UnreadWords() + n >= kRingWords) readCount = writeCount;
  const uint32_t ch = (static_cast<uint32_t>(channel) & 15) << 16;
  bool pushed = PushEvent(ch | kAllNotesOff);
  if (soundOff) {
    for (int i = 0; i < 3; ++i) pushed = PushEvent(kResetWord);
    pushed = PushEvent(ch | kAllSoundOff);
  }
  return pushed;
}

void CMidiPart::StopAll() {
  arpeggiator.Stop();
  sequencer.Stop();
  AllNotesOff(false);
}

void CMidiPart::SetChannel(int32_t value) {
  channel = value;
  if (synth != nullptr) {
    if (CParameter* parameter = ParameterValues::Find(synth, kSynthChannel.w)) ParameterValues::SetAndSend(parameter, value);
  }
  arpeggiator.Stop();
  sequencer.Stop();
}
