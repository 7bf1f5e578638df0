/*
 * Ties the modules of a performance to the four parts and the master, and routes incoming MIDI
 * words to them. AttachPerformance binds the MIDI module's settings, attaches the arpeggiator and
 * sequencer modules, fills the controller maps and finally lowers the busy counters. Reset raises
 * those counters, so DispatchMidiEvent passes over each slot until an attach has finished.
 * Pointers to modules and parameters are borrowed: Clear drops them together, ForgetParameter and
 * ForgetModule one at a time.
 */
#include "plugin/midi/CMidiEngine.h"

#include <new>

#include "plugin/midi/MidiUuid.h"
#include "plugin/midi/ParameterValues.h"
#include "plugin/model/parameters/BindingTable.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/CPerformance.h"

namespace {

CMidiEngine* g_engine = nullptr;

constexpr MidiUuid::Words kTempoWhole = MidiUuid::Parse("C733D90E-01F8-11D7-96E3-00A02442E774");
constexpr MidiUuid::Words kTempoHundredths = MidiUuid::Parse("C733D90F-01F8-11D7-96E3-00A02442E774");

constexpr uint32_t kInputControllers = 1;
constexpr uint32_t kInputSystemExclusive = 2;

}  // namespace

CMidiEngine::CMidiEngine() {
  // The parts must exist before Reset, which writes to each of them.
  for (int p = 0; p < kParts; ++p) parts_[p] = new CMidiPart(this);
  Reset();
}

CMidiEngine::~CMidiEngine() {
  // Parameters that outlive the engine must not call into it.
  if (midiModule_ != nullptr) UnbindCallbackParameters(midiModule_, BindingTable());
  // All parts are unbound before the first is deleted, so no parameter is left calling into a
  // deleted part.
  for (CMidiPart* part : parts_) {
    if (CModule* module = part->arpeggiator.Module()) part->arpeggiator.UnbindCallbackParameters(module, CArpeggiator::BindingTable());
    if (CModule* module = part->sequencer.Module()) part->sequencer.UnbindCallbackParameters(module, CStepSequencer::BindingTable());
  }
  for (CMidiPart*& part : parts_) {
    delete part;
    part = nullptr;
  }
}

CMidiEngine* CMidiEngine::Global() { return g_engine; }

void CMidiEngine::CreateGlobal() {
  // If the engine object cannot be allocated the pointer stays null, so users of Global must be
  // ready for null. A second call keeps the existing engine.
  if (g_engine == nullptr) g_engine = new (std::nothrow) CMidiEngine();
}

void CMidiEngine::DestroyGlobal() {
  delete g_engine;
  g_engine = nullptr;
}

// Deletes neither engine; the caller stays responsible for both the old and the new one.
CMidiEngine* CMidiEngine::Install(CMidiEngine* engine) {
  CMidiEngine* old = g_engine;
  g_engine = engine;
  return old;
}

int32_t CMidiEngine::BusyCounter(int index) const {
  return index >= 0 && index < kBusyCounterCount ? busy_[index] : 0;
}

// Takes back the one raise that Reset made. A slot already at 0 stays there, so attaching again
// without a Reset does no harm to the count.
void CMidiEngine::LowerBusyCounters() {
  for (int32_t& counter : busy_) {
    if (counter > 0) --counter;
  }
}

void CMidiEngine::EmptyMaps() {
  for (ControllerMap& map : maps_) map.EmptyAll();
}

void CMidiEngine::Reset() {
  midiModule_ = nullptr;
  playing = 0;
  EmptyMaps();
  for (auto& kind : perPart_)
    for (CParameter*& p : kind) p = nullptr;
  for (CParameter*& p : tempoReceivers_) p = nullptr;
  tempoReceiverCount_ = 0;
  tempoWhole_ = tempoHundredths_ = nullptr;
  assignment_[0] = assignment_[1] = -1;
  for (double& h : history_) h = 120.0;
  // Must equal the sum of the history just filled: 32 entries of 120.0.
  historySum_ = 3840.0;
  historyIndex_ = 0;
  tempo_ = 120.0;
  masterChannel_ = 15;
  inputFlags_ = kInputControllers;
  controllerOutput_ = 1;
  clockSyncMode_ = 0;
  // Stored setting 1 keeps its value.
  for (int i = 1; i < 6; ++i) storedSettings_[i] = 0;
  storedFlags_[0] = storedFlags_[1] = 0;
  // Holds every slot out of the dispatch until LowerBusyCounters runs.
  for (int32_t& counter : busy_) counter = 1;
  for (int p = 0; p < kParts; ++p) {
    parts_[p]->arpeggiator.Attach(nullptr);
    parts_[p]->index = p;
  }
}

// Each part owns one ContextID in three ranges: 3, 93 and 97 all give part 2. An unassigned 110 or
// 111 gives 5, which is past the end of maps_, so callers must test the slot before using it as an
// index.
int32_t CMidiEngine::PartOfContextID(int32_t id) const {
  if (id >= 1 && id <= 4) return id - 1;
  if (id >= 91 && id <= 94) return id - 91;
  if (id >= 95 && id <= 98) return id - 95;
  if (id == 100 || id == 101 || id == 102 || id == 120) return kMasterSlot;
  if (id == 110 || id == 111) return assignment_[id - 110] < 0 ? 5 : assignment_[id - 110];
  return -1;
}

CPerformance* CMidiEngine::MidiPerformance() const {
  return midiModule_ != nullptr ? midiModule_->OwnerPerformance() : nullptr;
}

CModule* CMidiEngine::ModuleOfMidiPerformance(int32_t contextID) const {
  CPerformance* performance = MidiPerformance();
  return performance != nullptr ? performance->ModuleByContextID(contextID) : nullptr;
}

void CMidiEngine::AttachPerformance(CPerformance* performance) {
  if (performance == nullptr) {
    // Reset leaves the counters at 1 and the next call brings them to 0, so an engine with no
    // performance is not left busy.
    Reset();
    LowerBusyCounters();
    return;
  }
  CModule* midi = performance->ModuleByContextID(kMidiModuleContextID);
  // A performance without a MIDI module leaves the engine as it was.
  if (midi == nullptr) return;
  midiModule_ = midi;
  // Binding runs the setting handlers with the parameters' current values, so channels, modes and
  // tempo are in force before the part modules are attached.
  BindCallbackParameters(midi, BindingTable(), true);
  for (int p = 0; p < kParts; ++p) {
    CModule* sequencerModule = performance->ModuleByContextID(95 + p);
    CModule* arpeggiatorModule = performance->ModuleByContextID(91 + p);
    // Comes before the arpeggiator is bound, so that its handler for the tempo parameter already
    // reads the current tempo increment.
    if (arpeggiatorModule != nullptr) AddTempoParameters(arpeggiatorModule);
    parts_[p]->arpeggiator.Attach(arpeggiatorModule);
    parts_[p]->sequencer.Attach(sequencerModule);
    parts_[p]->arpeggiator.partIndex = p;
    parts_[p]->sequencer.partIndex = p;
  }
  // The order counts where two modules use the same controller, because registering a parameter
  // replaces what the map entry held.
  for (int p = 0; p < kParts; ++p) {
    RebuildControllerMap(performance, p + 1, p);
    RebuildControllerMap(performance, 91 + p, p);
    RebuildControllerMap(performance, 95 + p, p);
  }
  RebuildControllerMap(performance, 120, kMasterSlot);
  for (int32_t id = 100; id <= 102; ++id) RebuildControllerMap(performance, id, kMasterSlot);
  tempoWhole_ = ParameterValues::Find(midiModule_, kTempoWhole.w);
  tempoHundredths_ = ParameterValues::Find(midiModule_, kTempoHundredths.w);
  RestartInternalClock();
  LowerBusyCounters();
}

void CMidiEngine::Clear() {
  // Goes first, while the parts still have their synths and modules. Unlike Reset, Clear leaves
  // settings, tempo and busy counters alone.
  AllNotesOff(0, 1, 0);
  for (CMidiPart* part : parts_) {
    part->synth = nullptr;
    part->arpeggiator.Attach(nullptr);
    part->sequencer.Attach(nullptr);
  }
  EmptyMaps();
  for (CParameter*& p : tempoReceivers_) p = nullptr;
  tempoReceiverCount_ = 0;
  // The modules go next: nothing of theirs may stay behind.
  midiModule_ = nullptr;
  tempoWhole_ = tempoHundredths_ = nullptr;
  for (auto& kind : perPart_)
    for (CParameter*& p : kind) p = nullptr;
}

// Parts count from 1 here and 0 means all of them, so 2 reaches parts_[1]. Other numbers are
// ignored.
void CMidiEngine::AllNotesOff(int32_t part, int32_t soundOff, uint32_t) {
  if (part == 0) {
    for (CMidiPart* p : parts_) p->AllNotesOff(soundOff != 0);
  } else if (part >= 1 && part <= kParts) {
    parts_[part - 1]->AllNotesOff(soundOff != 0);
  }
}

void CMidiEngine::DispatchMidiEvent(uint32_t word, int port) {
  // The status byte sits in bits 16 to 23, followed by the two data bytes. 0x903C64 gives kind 1
  // (note on) and low 0 (the channel).
  const uint32_t kind = (word >> 20) & 7;
  const int32_t low = static_cast<int32_t>((word >> 16) & 15);
  if (kind == 7) {
    if (low == 0) return;  // system exclusive: its sink does nothing
    if (low == 8) {
      // Mode 1 follows port 0 and mode 2 follows port 1. A clock ends here whether or not it is
      // followed.
      if ((clockSyncMode_ == 1 && port == 0) || (clockSyncMode_ == 2 && port == 1)) TrackMidiClock();
      return;
    }
    // Stop (0xFC) silences the parts on either port. With sync off it falls through to the loop,
    // where kind 7 does nothing.
    if (low == 12 && clockSyncMode_ != 0) {
      AllNotesOff(0, 0, 0);
      return;
    }
  }
  // Read at each use: a controller set through a map can change the flags
  // (through a bound setting) halfway through this dispatch.
  auto controllers = [this] { return (inputFlags_ & kInputControllers) != 0; };
  for (int p = 0; p < kParts; ++p) {
    CMidiPart& part = *parts_[p];
    if (busy_[p] > 0) continue;
    // Port 2 on either side matches every port.
    if (part.port != port && part.port != 2 && port != 2) continue;
    if (part.channel != low && part.channel != CMidiPart::kChannelAny) continue;
    switch (kind) {
      case 0:
      case 1:
      case 5:
      case 6:
        part.FilterEvent(word);
        break;
      case 2:
        // Key pressure goes to the controller map, not to the part's ring.
        if (controllers()) ControllerIn(word, p);
        break;
      case 3: {
        // Controllers 0 and 32 select the bank. Those from 120 up are channel mode messages and
        // are passed on even when controller input is off, as is the sustain pedal (64) outside
        // mode 2.
        const uint32_t c = (word >> 8) & 0xFF;
        if (c == 0 || c == 32)
          part.SetBank(c, word & 127);
        else if (c >= 120 || (c == 64 && part.mode != 2))
          part.FilterEvent(word);
        else if (controllers())
          ControllerIn(word, p);
        break;
      }
      case 4:
        part.ProgramChange(word);
        break;
      default:
        break;
    }
  }
  // The master has no ring, so it takes just the two kinds that a controller map can use.
  if (busy_[kMasterSlot] == 0 && (masterPort_ == port || masterPort_ == 2 || port == 2) &&
      (masterChannel_ == low || masterChannel_ == CMidiPart::kChannelAny) && controllers() && (kind == 2 || kind == 3))
    ControllerIn(word, kMasterSlot);
}

void CMidiEngine::PlayMidiFile(const Variant& path, int32_t contextID, uint8_t flags) {
  const int32_t slot = contextID == -1 ? -1 : PartOfContextID(contextID);
  // A master, unassigned or unserved module has no part channel, so the file then gets
  // kChannelAny.
  fileChannel_ = slot >= 0 && slot < kParts ? parts_[slot]->channel : CMidiPart::kChannelAny;
  filePath_.Assign(path);
  player_.Load(filePath_);
  player_.Play();
  playing = 1;
  fileFlags_ = flags;
}

void CMidiEngine::StopMidiFile() {
  playing = 0;
  player_.Stop();
  // Sound off is requested too, so that notes the file left held end with it.
  AllNotesOff(0, 1, 0);
}

void CMidiEngine::ForgetParameter(const CParameter* parameter) {
  if (parameter == nullptr) return;
  // A controller pair holds its parameter in two entries, so the scan does not stop at the first
  // match.
  for (ControllerMap& map : maps_) {
    for (ControllerMapEntry& entry : map.entries)
      if (entry.parameter == parameter) entry = ControllerMapEntry{};
  }
  for (int i = 0; i < tempoReceiverCount_;) {
    if (tempoReceivers_[i] == parameter) {
      // Fills the gap with the last receiver and leaves i in place, because the moved one still
      // has to be tested. Removing index 0 of three moves index 2 to 0 and leaves two.
      tempoReceivers_[i] = tempoReceivers_[--tempoReceiverCount_];
      tempoReceivers_[tempoReceiverCount_] = nullptr;
    } else {
      ++i;
    }
  }
  for (auto& kind : perPart_)
    for (CParameter*& p : kind)
      if (p == parameter) p = nullptr;
  if (tempoWhole_ == parameter) tempoWhole_ = nullptr;
  if (tempoHundredths_ == parameter) tempoHundredths_ = nullptr;
  for (CMidiPart* part : parts_) part->arpeggiator.Forget(parameter);
}

// Clears module pointers only; the module's parameters must each go through ForgetParameter.
void CMidiEngine::ForgetModule(const CModule* module) {
  if (module == nullptr) return;
  if (midiModule_ == module) midiModule_ = nullptr;
  for (CMidiPart* part : parts_) {
    if (part->synth == module) part->synth = nullptr;
    part->arpeggiator.ForgetModule(module);
    part->sequencer.ForgetModule(module);
  }
}
