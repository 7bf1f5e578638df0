/*
 * Keeps one table per part and one for the master, each taking an incoming controller word
 * straight to a parameter. Modules fill the tables through AttachModule, RebuildControllerMap and
 * RegisterController; DetachModule takes their entries out again, along with their tempo receivers
 * and their arpeggiator and sequencer bindings. ControllerIn then only has to index a table, while
 * ControllerOut works from the changed parameter's owner to a part and does not read the tables. A
 * raised busy counter keeps ControllerOut from sending for that slot.
 */
#include <cmath>

#include "plugin/midi/BusyGuard.h"
#include "plugin/midi/CMidiEngine.h"
#include "plugin/midi/MidiUuid.h"
#include "plugin/midi/ParameterValues.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/CPerformance.h"

// The controller maps: filled from the controller assignments of module
// parameters, emptied range by range when modules leave, read by incoming
// controllers; and the reverse way, a parameter change sent as a controller.

using MidiUuid::Parse;

namespace {

// Kinds 0 to 5 of each part's parameters in the master module.
constexpr MidiUuid::Words kPerPartUuids[CMidiEngine::kPerPartKinds][CMidiEngine::kParts] = {
    {Parse("805EDD75-C7AB-455F-A8CB-17A78D551BF9"), Parse("37A1B404-C66F-4547-BA3D-563FFB6DE09C"), Parse("96C091D2-8F7F-49CD-885A-E805453B2F1B"), Parse("414D4BF0-14E5-4425-9431-3CE161CAEC57")},
    {Parse("4680BC7D-81EE-407E-ACCB-098EF2753E04"), Parse("20E8866A-A483-4B59-ABC6-B778BB69E8C0"), Parse("C540ED92-9A23-4C05-9345-C05C92D4DF24"), Parse("E0258ACF-4705-44AA-B3DD-E83ED6DDBE84")},
    {Parse("9F961873-9691-4EB6-A762-452989574D21"), Parse("8B0AD836-0A88-44AA-8613-75A7C51AF763"), Parse("4FF6280B-2B7F-4AEA-836E-DC41DC49C331"), Parse("82AF7B2A-303E-4614-BFA6-B90BB8E1CC7E")},
    {Parse("0087A577-4055-42B5-9A5D-49A2736698AB"), Parse("E3569C0A-C090-419A-812E-BBB11AD4D474"), Parse("C93CD306-D65A-4BF3-BF04-5C222D435980"), Parse("0A372D69-2D1F-4C0C-A1F2-FB48FF50B77F")},
    {Parse("3A5155BD-D1A7-43F1-8F7F-15DC32E43D38"), Parse("E6803728-D8A0-4AAD-854B-4F7C4CF92A88"), Parse("794295C6-CEA6-4251-81E2-11E5C244E3D0"), Parse("C09EADC1-FC71-4B31-89EA-472E77BBB79E")},
    {Parse("1ED34E01-2FFE-44A8-AB2C-FAD642B796B2"), Parse("AE09D15E-A97E-416A-A398-7C4F6D9078D7"), Parse("E2A6FA59-2A92-4F74-A6B6-16A193C1BE77"), Parse("46663CAD-E493-45FA-B756-25A30A44D30E")},
};

// Master map ranges of the master effects 1 to 3 (ContextIDs 100 to 102).
constexpr int kEffectBounds[4] = {70, 80, 90, 115};
constexpr int kMasterModuleEntries = 70;
constexpr int32_t kMasterModule = 120;

// Entries a detached part module keeps: volume and pan.
constexpr int kKeptVolume = 7;
constexpr int kKeptPan = 10;

CParameter* AsParameter(CUnresolvedParameter* parameter) {
  return parameter != nullptr ? parameter->Resolved() : nullptr;
}

}  // namespace

bool CMidiEngine::IsPerPartMasterParameter(const CParameter* parameter) const {
  if (parameter == nullptr) return false;
  for (const auto& kind : perPart_)
    for (const CParameter* p : kind)
      if (p == parameter) return true;
  return false;
}

// The callers pass only parameters whose MIDIController is not 0, since a zero word would claim
// entry 0. A later registration of the same controller replaces the earlier one, while the last
// received value stays.
int CMidiEngine::RegisterController(CParameter* parameter, int32_t slot) {
  if (parameter == nullptr || slot < 0 || slot >= kBusyCounterCount) return 1;
  ControllerMap& map = maps_[slot];
  const int a = ControllerMap::IndexOf(parameter->MIDIController);
  map.entries[a].parameter = parameter;
  if (parameter->MIDIController2 == 0) {
    // A single controller: whatever pair stood here before is gone.
    map.entries[a].link = 0;
    return 1;
  }
  const int b = ControllerMap::IndexOf(parameter->MIDIController2);
  // For the pair 0x300700 and 0x302700, entry 7 links to 39 as the high half and entry 39 back to
  // 7 as the low half, so whichever half arrives can find the other.
  map.entries[a].link = static_cast<uint32_t>(b) | ControllerMapEntry::kHighHalf;
  map.entries[b].parameter = parameter;
  map.entries[b].link = static_cast<uint32_t>(a) | ControllerMapEntry::kLowHalf;
  return 1;
}

int CMidiEngine::RebuildControllerMap(CPerformance* performance, int32_t contextID, int32_t slot) {
  if (performance == nullptr || slot < 0 || slot > kMasterSlot) return 1;
  CModule* module = performance->ModuleByContextID(contextID);
  if (module == nullptr) return 1;
  // The module pointer is captured by reference, so the effect branch below can swap the module
  // and still use this.
  auto registerAll = [&](int32_t into, bool skipPerPart) {
    for (int32_t i = 0; i < module->ParameterCount(); ++i) {
      CParameter* parameter = AsParameter(module->ParameterAt(i));
      if (parameter == nullptr || parameter->MIDIController == 0) continue;
      if (skipPerPart && IsPerPartMasterParameter(parameter)) continue;
      RegisterController(parameter, into);
    }
  };
  if (slot < kParts) {
    BusyGuard busy(busy_[slot]);
    registerAll(slot, false);
    AddTempoParameters(module);
    if (contextID >= 1 && contextID <= 4) parts_[slot]->synth = module;
    // Registered after the module's own parameters, so a per-part parameter of the master module
    // wins when both use the same controller.
    for (int kind = 0; kind < kPerPartKinds; ++kind) {
      CParameter* parameter = perPart_[kind][slot];
      if (parameter != nullptr && parameter->MIDIController != 0) RegisterController(parameter, slot);
    }
    return 1;
  }
  if (contextID == kMasterModule) {
    BusyGuard busy(busy_[kMasterSlot]);
    // Only the master's own range, 0 to 69, is emptied; the effects' entries from 70 up stay.
    maps_[kMasterSlot].Empty(0, kMasterModuleEntries - 1);
    // perPart_ has to be filled before registerAll, which uses it to keep these parameters out of
    // the master table; they go into the table of part p instead.
    for (int kind = 0; kind < kPerPartKinds; ++kind)
      for (int p = 0; p < kParts; ++p) perPart_[kind][p] = ParameterValues::Find(module, kPerPartUuids[kind][p].w);
    registerAll(kMasterSlot, true);
    for (int kind = 0; kind < kPerPartKinds; ++kind)
      for (int p = 0; p < kParts; ++p) {
        CParameter* parameter = perPart_[kind][p];
        if (parameter != nullptr && parameter->MIDIController != 0) RegisterController(parameter, p);
      }
    AddTempoParameters(module);
    return 1;
  }
  if (contextID >= 100 && contextID <= 102) {
    // The effect comes from the performance of the engine's MIDI module.
    module = ModuleOfMidiPerformance(contextID);
    if (module == nullptr) return 1;
    BusyGuard busy(busy_[kMasterSlot]);
    registerAll(kMasterSlot, false);
    AddTempoParameters(module);
  }
  return 1;
}

void CMidiEngine::AttachModule(CPerformance* performance, int32_t contextID) {
  const int32_t slot = PartOfContextID(contextID);
  if (slot >= 0 && slot <= kMasterSlot)
    RebuildControllerMap(performance, contextID, slot);
  else if (slot == -1)
    LowerBusyCounters();
}

// Has to run while the module can still be found in the performance: its pointer is needed to
// match owners, and without it everything after the null check below is skipped.
void CMidiEngine::DetachModule(int32_t contextID) {
  if (contextID == kMidiModuleContextID) {
    // The MIDI module leaves: the engine keeps nothing of it.
    midiModule_ = nullptr;
    // TrackMidiClock posts the tempo to these two, so they must not outlive the module.
    tempoWhole_ = tempoHundredths_ = nullptr;
    return;
  }
  if (contextID >= 91 && contextID <= 98) {
    // Every arpeggiator and sequencer bound to the leaving module lets go.
    if (CModule* leaving = ModuleOfMidiPerformance(contextID)) {
      // Modules 91 to 98 are bound by mode, not by part: parts 0 and 2, both in mode 3, are both
      // bound to module 93.
      for (CMidiPart* part : parts_) {
        if (part->arpeggiator.Module() == leaving) part->arpeggiator.Attach(nullptr);
        if (part->sequencer.Module() == leaving) part->sequencer.Attach(nullptr);
      }
    }
  }
  const int32_t slot = PartOfContextID(contextID);
  if (slot == -1 || slot == 5) return;
  CModule* leaving = ModuleOfMidiPerformance(contextID);
  if (contextID >= 100 && contextID <= 102) {
    const int i = contextID - 100;
    BusyGuard busy(busy_[kMasterSlot]);
    maps_[kMasterSlot].Empty(kEffectBounds[i], kEffectBounds[i + 1] - 1);
    if (leaving != nullptr) RemoveTempoParameters(leaving);
  } else if (contextID == 110 || contextID == 111) {
    const int k = contextID - 110;
    // Read before it is cleared, as the old slot tells which table holds the entries: 208 to 227
    // for module 110, 228 to 247 for module 111.
    const int32_t s = assignment_[k];
    assignment_[k] = -1;
    if (s >= 0 && s <= kMasterSlot) {
      BusyGuard busy(busy_[s]);
      maps_[s].Empty(208 + 20 * k, 227 + 20 * k);
      if (leaving != nullptr) RemoveTempoParameters(leaving);
    }
  } else if (contextID == kMasterModule) {
    BusyGuard busy(busy_[kMasterSlot]);
    for (auto& kind : perPart_)
      for (CParameter*& p : kind) p = nullptr;
  }
  if (leaving == nullptr) return;
  const int32_t s = slot;
  BusyGuard busy(busy_[s]);
  ControllerMap& map = maps_[s];
  // These entries go whoever owns them. Volume and pan are spared because they can hold the master
  // module's per-part parameters; the owner sweep below still drops them if they belong to the
  // leaving module.
  for (int e = 0; e < 128; ++e)
    if (e != kKeptVolume && e != kKeptPan) map.entries[e] = ControllerMapEntry{};
  map.Empty(238, 247);
  // No map entry (7 and 10 included) and no tempo receiver keeps a parameter
  // of the leaving module.
  for (ControllerMap& other : maps_) {
    for (ControllerMapEntry& entry : other.entries)
      if (entry.parameter != nullptr && entry.parameter->Owner == leaving) entry = ControllerMapEntry{};
  }
  RemoveTempoParameters(leaving);
  // Catches receivers of the module that the lookup by UUID did not return. The last receiver
  // moves into the freed place, so i stays put to test it next.
  for (int i = 0; i < tempoReceiverCount_;) {
    if (tempoReceivers_[i]->Owner == leaving) {
      tempoReceivers_[i] = tempoReceivers_[--tempoReceiverCount_];
      tempoReceivers_[tempoReceiverCount_] = nullptr;
    } else {
      ++i;
    }
  }
  if (contextID >= 1 && contextID <= 4) parts_[s]->synth = nullptr;
}

void CMidiEngine::ControllerIn(uint32_t word, int32_t slot) {
  if (slot < 0 || slot >= kBusyCounterCount) return;
  ControllerMap& map = maps_[slot];
  // Dropping the top bit makes a received 0xB0 match an assignment of kind 3, and 0xA0 one of kind
  // 2; 0xA03C10 gives index 60 + 128 = 188, as IndexOf would.
  const uint32_t kind = (word >> 20) & 7;
  const int index = static_cast<int>((word >> 8) & 0x7F) + (kind == 2 ? 128 : 0);
  ControllerMapEntry& entry = map.entries[index];
  if (entry.parameter == nullptr) return;
  const uint32_t v = word & 0x7F;
  entry.lastValue = v;
  CParameter* parameter = entry.parameter;
  if ((entry.link & (ControllerMapEntry::kHighHalf | ControllerMapEntry::kLowHalf)) != 0) {
    const ControllerMapEntry& partner = map.entries[(entry.link & ControllerMapEntry::kPartnerMask) & 0xFF];
    const uint32_t other = partner.lastValue & 127;
    // With controllers 7 and 39 freshly paired, 0xB00705 first gives 5 x 128 + 0 = 640 and
    // 0xB02701 then 641. Each half sets the parameter at once, using the last value stored for the
    // other half.
    const uint32_t value = (entry.link & ControllerMapEntry::kLowHalf) == 0 ? v << 7 | other : other << 7 | v;
    parameter->SetFromMidi(static_cast<int32_t>(value), true);
  } else {
    parameter->SetFromMidi(static_cast<int32_t>(v), false);
  }
}

void CMidiEngine::SendControllerWord(int32_t slot, uint32_t word) { parts_[slot]->Output(word, false); }

void CMidiEngine::ControllerOut(CParameter* parameter, float value) {
  if (controllerOutput_ == 0 || parameter == nullptr || parameter->MIDIController == 0) return;
  const int32_t id = parameter->Owner != nullptr ? parameter->Owner->ContextID() : -1;
  int32_t slot = -1;
  if (id >= 1 && id <= 4) {
    slot = id - 1;
  } else if (id == kMasterModule) {
    slot = kMasterSlot;
    for (int kind = 0; kind < kPerPartKinds; ++kind)
      for (int p = 0; p < kParts; ++p)
        if (perPart_[kind][p] == parameter) slot = p;
  } else if (id >= 91 && id <= 94) {
    slot = id - 91;
  } else if (id >= 95 && id <= 99) {
    slot = id - 95;
  } else if (id == 110 || id == 111) {
    slot = assignment_[id - 110];
  } else if (id >= 100 && id <= 102) {
    slot = kMasterSlot;
  }
  // Master and effect parameters that belong to no part end here, as do those of an unassigned
  // module (-1); a busy slot sends nothing.
  if (slot < 0 || slot >= kMasterSlot || busy_[slot] != 0) return;
  // NaN fails every comparison and so gives 0.
  const double x = static_cast<double>(value);
  if (parameter->MIDIController2 == 0) {
    const double n = x * 128.0;
    // 0.5 gives 64; 1.0 would give 128 and is held at 127; negative values become 0. The mask
    // below keeps the assignment's status and controller number and clears the data byte.
    const uint32_t v = n >= 127.0 ? 127 : n > 0.0 ? static_cast<uint32_t>(n) : 0;
    SendControllerWord(slot, (parameter->MIDIController & 0xFFFF00) | v);
    return;
  }
  const double m = x * 16384.0;
  // 0.5 gives 8192, sent as 64 and then 0, the high half first.
  const uint32_t v = m >= 16383.0 ? 16383 : m > 0.0 ? static_cast<uint32_t>(m) : 0;
  SendControllerWord(slot, (parameter->MIDIController & 0xFFFF00) | v >> 7);
  SendControllerWord(slot, (parameter->MIDIController2 & 0xFFFF00) | (v & 127));
}
