/*
 * Receives changes of the MIDI module's parameters and turns them into engine state. BindingTable
 * pairs parameter UUIDs with handlers; the simple ones store the value, the others go on to
 * SetPartSetting, SetPartMode or AssignModuleToPart. SetPartSetting ends notes before a change
 * that could strand them, SetPartMode stops the part before binding its new module, and
 * AssignModuleToPart detaches before it attaches. The last two also update the controller maps.
 */
#include "plugin/midi/BusyGuard.h"
#include "plugin/midi/CMidiEngine.h"
#include "plugin/midi/MidiUuid.h"
#include "plugin/midi/ParameterValues.h"
#include "plugin/model/parameters/BindingTable.h"
#include "plugin/model/presets/CExternalPresetList.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/presets/CPresetList.h"

// The engine's settings: the parameters of the MIDI module, tied to these
// handlers by the binding table; the part settings and the switch of a part
// between direct, arpeggiator and step-sequencer mode.

using MidiUuid::Parse;

namespace {

constexpr BindingRow Row(MidiUuid::Words u, ControllerHandler handler) {
  return BindingRow{{u.w[0], u.w[1], u.w[2], u.w[3]}, handler};
}

constexpr MidiUuid::Words kPartGroup = Parse("C733D900-01F8-11D7-96E3-00A02442E774");
constexpr MidiUuid::Words PartRow(uint32_t first) { return MidiUuid::WithFirst(kPartGroup, first); }

// The order is the setting number: OnPartSetting gets it as the row index modulo 8, so moving an
// entry would remap the parameters.
enum PartSetting { kPort, kChannel, kTranspose, kVelocityHigh, kVelocityLow, kKeyHigh, kKeyLow, kMode };

constexpr int32_t kMultiModule = 50;
// The module ID of mode 0; modes 1 to 8 are added to it, giving 91 to 98.
constexpr int32_t kNoExternalModule = 90;

bool IsModeContextID(int32_t id) { return id >= 90 && id <= 99; }

CPresetList* FirstPresetList(CModule* module) {
  return module != nullptr && module->PresetListCount() > 0 ? AsPresetList(module->PresetListAt(0)) : nullptr;
}

}  // namespace

int CMidiEngine::OnMasterPort(CParameter* parameter) {
  masterPort_ = ParameterValues::Int(parameter);
  return 0;
}

// A handler receives only the parameter, so the index of the field is a template argument and each
// table row that uses it names its own instantiation.
template <int N>
int CMidiEngine::OnStoredSetting(CParameter* parameter) {
  storedSettings_[N] = ParameterValues::Int(parameter);
  return 0;
}

template <int N>
int CMidiEngine::OnStoredFlag(CParameter* parameter) {
  storedFlags_[N] = ParameterValues::Int(parameter) != 0;
  return 0;
}

int CMidiEngine::OnMasterChannel(CParameter* parameter) {
  masterChannel_ = ParameterValues::Int(parameter);
  return 0;
}

int CMidiEngine::OnInputFlags(CParameter* parameter) {
  inputFlags_ = ParameterValues::Word(parameter);
  return 0;
}

int CMidiEngine::OnControllerOutput(CParameter* parameter) {
  controllerOutput_ = ParameterValues::Int(parameter);
  return 0;
}

int CMidiEngine::OnClockSync(CParameter* parameter) {
  clockSyncMode_ = ParameterValues::Int(parameter);
  if (clockSyncMode_ == 0) RestartInternalClock();
  return 0;
}

template <int P>
int CMidiEngine::OnPartStoredSetting(CParameter* parameter) {
  parts_[P]->storedSetting = ParameterValues::Int(parameter);
  return 0;
}

template <int P>
int CMidiEngine::OnPartStoredFlag(CParameter* parameter) {
  parts_[P]->storedFlag = ParameterValues::Int(parameter) != 0;
  return 0;
}

template <int P, int F>
int CMidiEngine::OnPartSetting(CParameter* parameter) {
  if (F == kMode)
    SetPartMode(P, ParameterValues::Int(parameter));
  else
    SetPartSetting(P, F, ParameterValues::Int(parameter));
  return 0;
}

template <int K>
int CMidiEngine::OnAssignment(CParameter* parameter) {
  AssignModuleToPart(K, ParameterValues::Int(parameter));
  return 0;
}

namespace {

// Writes one row per index, with IDs counting up from first. The index reaches handlerOf as an
// integral_constant, whose type carries the value, because a plain int argument could not serve as
// a template argument.
template <typename F, size_t... I>
void FillRows(BindingRow* out, uint32_t first, F handlerOf, std::index_sequence<I...>) {
  ((out[I] = Row(PartRow(first + static_cast<uint32_t>(I)), handlerOf(std::integral_constant<int, static_cast<int>(I)>{}))),
   ...);
}

}  // namespace

const BindingRow* CMidiEngine::BindingTable() {
  using E = CMidiEngine;
  struct Table {
    // 66 rows: 15 single ones, 4 + 4 for the parts, 7 for OnNothing, 32 part settings, 3 more and
    // the closing row with no handler. Adding a row means raising this number.
    BindingRow rows[66];
    Table() {
      auto h = [](int (E::*f)(CParameter*)) { return static_cast<ControllerHandler>(f); };
      BindingRow* r = rows;
      *r++ = Row(Parse("80C44C30-CC7F-4CE0-8D84-F79E81277987"), h(&E::OnMasterPort));
      *r++ = Row(Parse("954FAF69-3099-4C07-8EFD-F359E10D3E31"), h(&E::OnStoredSetting<0>));
      *r++ = Row(Parse("E5C14E7F-016E-11D7-8777-EE2D029B4C23"), h(&E::OnStoredFlag<0>));
      *r++ = Row(Parse("E5C14E80-016E-11D7-8777-EE2D029B4C23"), h(&E::OnMasterChannel));
      *r++ = Row(Parse("E5C14E81-016E-11D7-8777-EE2D029B4C23"), h(&E::OnNothing));
      *r++ = Row(Parse("E5C14E82-016E-11D7-8777-EE2D029B4C23"), h(&E::OnStoredFlag<1>));
      *r++ = Row(Parse("E5C14E83-016E-11D7-8777-EE2D029B4C23"), h(&E::OnStoredSetting<1>));
      *r++ = Row(Parse("E5C14E84-016E-11D7-8777-EE2D029B4C23"), h(&E::OnStoredSetting<2>));
      *r++ = Row(Parse("E5C14E85-016E-11D7-8777-EE2D029B4C23"), h(&E::OnStoredSetting<3>));
      *r++ = Row(Parse("E5C14E86-016E-11D7-8777-EE2D029B4C23"), h(&E::OnInputFlags));
      *r++ = Row(Parse("E5C14E88-016E-11D7-8777-EE2D029B4C23"), h(&E::OnControllerOutput));
      *r++ = Row(PartRow(0xC733D90D), h(&E::OnClockSync));
      *r++ = Row(PartRow(0xC733D90E), h(&E::OnTempoWhole));
      *r++ = Row(PartRow(0xC733D90F), h(&E::OnTempoHundredths));
      *r++ = Row(PartRow(0xC733D910), h(&E::OnStoredSetting<4>));
      FillRows(r, 0xC733D911, [&](auto i) { return h(&E::OnPartStoredSetting<decltype(i)::value>); },
               std::make_index_sequence<kParts>{});
      r += kParts;
      FillRows(r, 0xC733D915, [&](auto i) { return h(&E::OnPartStoredFlag<decltype(i)::value>); },
               std::make_index_sequence<kParts>{});
      r += kParts;
      for (uint32_t id = 0xC733D919; id <= 0xC733D91F; ++id) *r++ = Row(PartRow(id), h(&E::OnNothing));
      // For example, 0xC733D92F is index 15: part 15 / 8 = 1, setting 15 % 8 = 7, its mode.
      FillRows(r, 0xC733D920,
               [&](auto i) { return h(&E::OnPartSetting<decltype(i)::value / 8, decltype(i)::value % 8>); },
               std::make_index_sequence<kParts * 8>{});
      r += kParts * 8;
      *r++ = Row(Parse("79F6CE99-21D4-4758-80AF-F2F4BDE44E14"), h(&E::OnAssignment<0>));
      *r++ = Row(Parse("B02DD9B4-4ACD-467B-AE9C-A71E3524BCEE"), h(&E::OnAssignment<1>));
      *r++ = Row(Parse("99AFB7EB-8E85-413E-85CF-D71A28F512D7"), h(&E::OnStoredSetting<5>));
      *r = BindingRow{{0, 0, 0, 0}, nullptr};
    }
  };
  static const Table table;
  return table.rows;
}

void CMidiEngine::SetPartSetting(int32_t p, int32_t setting, int32_t value) {
  if (p < 0 || p >= kParts) return;
  CMidiPart& part = *parts_[p];
  // A window that narrows first silences the part; one that widens is stored.
  auto window = [&](int32_t& field, bool narrows) {
    // Lowering keyHigh from 100 to 90 narrows the window and can leave a sounding key outside it,
    // so the notes end under the old bounds first.
    if (!narrows) {
      field = value;
      return;
    }
    BusyGuard busy(busy_[p]);
    AllNotesOff(p + 1, 0, 0);
    field = value;
  };
  switch (setting) {
    case kPort:
    case kTranspose: {
      BusyGuard busy(busy_[p]);
      // AllNotesOff counts the parts from 1. It runs before the assignment so that the notes end
      // while the port and transposition they started with still stand.
      AllNotesOff(p + 1, 0, 0);
      (setting == kPort ? part.port : part.transpose) = value;
      break;
    }
    case kChannel: {
      BusyGuard busy(busy_[p]);
      AllNotesOff(p + 1, 1, 0);
      part.SetChannel(value);
      break;
    }
    case kVelocityHigh:
      window(part.velocityHigh, value < part.velocityHigh);
      break;
    case kVelocityLow:
      window(part.velocityLow, value > part.velocityLow);
      break;
    case kKeyHigh:
      window(part.keyHigh, value < part.keyHigh);
      break;
    case kKeyLow:
      window(part.keyLow, value > part.keyLow);
      break;
    default:
      break;
  }
}

// Points the preset links at the module of the new mode, stops the part, then binds the
// arpeggiator (modes 1 to 4) or the sequencer (5 to 8) and registers controllers. Modes outside 0
// to 8 change nothing.
void CMidiEngine::SetPartMode(int32_t p, int32_t mode) {
  if (p < 0 || p >= kParts || mode < 0 || mode > 8) return;
  CMidiPart& part = *parts_[p];
  CPerformance* performance = MidiPerformance();
  const int32_t external = kNoExternalModule + mode;
  if (performance != nullptr) {
    if (CPresetList* list = FirstPresetList(performance->ModuleByContextID(p + 1))) {
      for (int32_t i = 0; i < list->ExternalListCount(); ++i) {
        CExternalPresetList* link = list->ExternalListAt(i);
        if (link != nullptr && IsModeContextID(link->TargetContextID())) {
          link->Target.contextId = static_cast<uint32_t>(external);
          break;
        }
      }
    }
    if (CPresetList* list = FirstPresetList(performance->ModuleByContextID(kMultiModule))) {
      int32_t position = 0;
      for (int32_t i = 0; i < list->ExternalListCount(); ++i) {
        CExternalPresetList* link = list->ExternalListAt(i);
        if (link == nullptr || !IsModeContextID(link->TargetContextID())) continue;
        // Here the links of the parts share one list: the link to a mode module at position p,
        // counted from 0 and passing over other links, is the one of part p.
        if (position++ == p) {
          link->Target.contextId = static_cast<uint32_t>(external);
          break;
        }
      }
    }
  }
  const int32_t old = part.mode;
  // The mode is -1 while the part is between two modes; the old value is kept to know what to
  // clean up.
  part.mode = -1;
  BusyGuard busy(busy_[p]);
  part.StopAll();
  if (old == 1 || old == 2) maps_[p].Empty(128, 207);
  if (old == 1) part.arpeggiator.Release();
  if (mode == 0) {
    part.mode = 0;
    return;
  }
  // Two modules are in play: the mode picks the one that is bound, the part picks the one whose
  // controllers are registered. Part 1 in mode 3 binds module 93 and registers from module 92.
  // When the target is missing, Attach gets null and unbinds, yet the mode is still set.
  CModule* target = performance != nullptr ? performance->ModuleByContextID(external) : nullptr;
  CModule* own;
  if (mode <= 4) {
    part.arpeggiator.Attach(target);
    part.mode = 1;
    own = performance != nullptr ? performance->ModuleByContextID(91 + p) : nullptr;
  } else {
    part.sequencer.Attach(target);
    part.mode = 2;
    own = performance != nullptr ? performance->ModuleByContextID(95 + p) : nullptr;
  }
  if (own == nullptr) return;
  for (int32_t i = 0; i < own->ParameterCount(); ++i) {
    CUnresolvedParameter* entry = own->ParameterAt(i);
    CParameter* parameter = entry != nullptr ? entry->Resolved() : nullptr;
    if (parameter != nullptr && parameter->MIDIController != 0) RegisterController(parameter, p);
  }
}

void CMidiEngine::AssignModuleToPart(int32_t k, int32_t value) {
  if (k < 0 || k > 1) return;
  // Has to come before the new assignment, since DetachModule reads the old one to find the map to
  // clean.
  DetachModule(110 + k);
  const int64_t slot = static_cast<int64_t>(value) - 1;
  // 0 and below mean unassigned, 1 to 5 give slots 0 to 4, and from 6 on it is the master slot.
  assignment_[k] = slot < 0 ? -1 : slot >= 5 ? kMasterSlot : static_cast<int32_t>(slot);
  AttachModule(MidiPerformance(), 110 + k);
}
