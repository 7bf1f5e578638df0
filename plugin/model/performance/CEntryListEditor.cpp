/*
 * Turns changes of eight editing fields into edits of an entry list that lies across four parallel
 * integer arrays. Attach binds the fields to the reactions; a reaction calls Locate, which
 * refreshes the array pointers and maps the selected entry number to a word position, then changes
 * words and sends the arrays concerned. Index 0 of each array is a count word, and entries start
 * at index 1. A pair takes two positions, a head of type 16 and a tail of type 8 right after it.
 */
#include "plugin/model/performance/CEntryListEditor.h"

#include <algorithm>

#include "plugin/midi/MidiUuid.h"
#include "plugin/model/parameters/BindingTable.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/parameters/CParameter.h"

using MidiUuid::Parse;

namespace {

constexpr MidiUuid::Words kModuleUuid = Parse("4D3FD585-1423-425F-82A7-FFD386BE7FC7");

// Indexed by Array, so the order must follow that enum.
constexpr MidiUuid::Words kArrayUuids[CEntryListEditor::kArrayCount] = {
    Parse("EA28FCCA-1EEB-11D5-96E3-00A02442E774"),  // EntryWords
    Parse("EA28FCCB-1EEB-11D5-96E3-00A02442E774"),  // FieldA
    Parse("EA28FCCC-1EEB-11D5-96E3-00A02442E774"),  // FieldB
    Parse("EA28FCC8-1EEB-11D5-96E3-00A02442E774"),  // FieldC
};

// In 0x7F440203 the type is 3, the mark 2 and the value byte 0x44; the top byte is none of these.
constexpr uint32_t Type(uint32_t word) { return word & 0xFF; }
constexpr uint32_t Mark(uint32_t word) { return (word >> 8) & 0xFF; }
constexpr uint32_t ValueByte(uint32_t word) { return (word >> 16) & 0xFF; }
constexpr uint32_t WithMark(uint32_t word, uint32_t mark) { return (word & ~0xFF00u) | (mark & 0xFF) << 8; }

}  // namespace

const uint32_t* CEntryListEditor::GetModuleUUID() const { return kModuleUuid.w; }

const uint32_t* CEntryListEditor::ArrayUUID(Array array) { return kArrayUuids[array].w; }

const BindingRow* CEntryListEditor::BindingTable() {
  using E = CEntryListEditor;
  auto h = [](int (E::*f)(CParameter*)) { return static_cast<ControllerHandler>(f); };
  auto row = [](MidiUuid::Words u, ControllerHandler handler) {
    return BindingRow{{u.w[0], u.w[1], u.w[2], u.w[3]}, handler};
  };
  // FieldParameter indexes this table by Field, so the rows must keep the enum's order, or values
  // would be read from and published to the wrong field.
  static const BindingRow table[] = {
      row(Parse("AFC83C79-91B8-4459-8B00-1FA286131C9E"), h(&E::Select)),
      row(Parse("3099CE26-BFF4-4C46-B731-F644A68B336C"), h(&E::Use)),
      row(Parse("E8615942-56EA-436E-8AF9-10570BEE5A11"), h(&E::SetType)),
      row(Parse("94B631E9-F1D7-4807-BF52-27A3933749AC"), h(&E::SetFieldC)),
      row(Parse("AC5BE9D8-1FBF-4889-A3A0-D5E8327D4EF6"), h(&E::SetFieldA)),
      row(Parse("923D36AF-2533-4DF2-9FAA-E6823B7F2D46"), h(&E::SetFieldB)),
      row(Parse("838874A7-6640-424F-B7D7-0CD24469263A"), h(&E::SetMark)),
      row(Parse("75EE957C-0113-49B2-B887-853026A70548"), h(&E::SetValueByte)),
      BindingRow{{0, 0, 0, 0}, nullptr},
  };
  return table;
}

// Binds all fields or none: if one is missing, those already bound are released. Module must be
// set before Select runs, because the fields are found through it.
int CEntryListEditor::Attach(CModule* module) {
  const int missing = BindCallbackParameters(module, BindingTable(), false);
  if (missing != 0) {
    UnbindCallbackParameters(module, BindingTable());
    Module = nullptr;
    return missing;
  }
  Module = module;
  return Select(nullptr);
}

int CEntryListEditor::Detach(CModule* module) {
  UnbindCallbackParameters(module != nullptr ? module : Module, BindingTable());
  Module = nullptr;
  return 0;
}

CParameter* CEntryListEditor::FieldParameter(Field field) const {
  if (Module == nullptr) return nullptr;
  CUnresolvedParameter* parameter = Module->ParameterByUUID(BindingTable()[field].uuid);
  return parameter != nullptr ? parameter->Resolved() : nullptr;
}

CParameter* CEntryListEditor::ArrayParameter(Array array) const {
  if (Module == nullptr) return nullptr;
  CUnresolvedParameter* parameter = Module->ParameterByUUID(ArrayUUID(array));
  return parameter != nullptr ? parameter->Resolved() : nullptr;
}

int32_t CEntryListEditor::FieldValue(Field field) const {
  CParameter* parameter = FieldParameter(field);
  return parameter != nullptr ? parameter->Value.GetInteger() : 0;
}

// Stores into the Variant itself and not through SetValue, so publishing a value does not start
// that field's own reaction.
void CEntryListEditor::Publish(Field field, int32_t value) {
  CParameter* parameter = FieldParameter(field);
  if (parameter == nullptr) return;
  parameter->Value.SetInteger(value);
  parameter->RefreshDisplay();
}

void CEntryListEditor::SendArray(Array array) {
  if (CParameter* parameter = ArrayParameter(array)) parameter->Send();
}

void CEntryListEditor::SendAll() {
  SendArray(kFieldA);
  SendArray(kFieldB);
  SendArray(kFieldC);
  SendArray(kEntryWords);
}

// The capacity is the shortest of the four arrays, so that no move or field
// write leaves any of them; a missing array or one that is no integer array
// leaves nothing to edit.
void CEntryListEditor::Refresh() {
  uint32_t* words[kArrayCount] = {};
  int32_t capacity = 0;
  for (int a = 0; a < kArrayCount; ++a) {
    CParameter* parameter = ArrayParameter(static_cast<Array>(a));
    if (parameter == nullptr || parameter->Value.GetType() != Variant::kTypeInteger ||
        !parameter->Value.HasPayload()) {
      // Earlier arrays may already have set a capacity.
      capacity = 0;
      break;
    }
    words[a] = parameter->Value.GetPayload();
    const int32_t n = static_cast<int32_t>(parameter->Value.GetWordCount());
    capacity = a == 0 ? n : std::min(capacity, n);
  }
  if (capacity < 1) {
    Capacity = 0;
    Count = 0;
    EntryWords = FieldA = FieldB = FieldC = nullptr;
    return;
  }
  Capacity = capacity;
  EntryWords = words[kEntryWords];
  FieldA = words[kFieldA];
  FieldB = words[kFieldB];
  FieldC = words[kFieldC];
  // A stored 5 gives a Count of 4 used positions, a stored 0 gives -1.
  Count = static_cast<int32_t>(EntryWords[0] - 1u);
}

// The count words differ by one: for n = 4, FieldA and FieldB hold 4, EntryWords and FieldC hold
// 5. Sending is left to the caller.
void CEntryListEditor::SetCount(int32_t n) {
  if (Capacity < 1) return;
  Count = n;
  FieldA[0] = static_cast<uint32_t>(n);
  FieldB[0] = static_cast<uint32_t>(n);
  EntryWords[0] = static_cast<uint32_t>(n) + 1u;
  FieldC[0] = static_cast<uint32_t>(n) + 1u;
}

// Returns the position of the selected entry's last word, 0 for selection 0, and -1 if there is no
// such entry. An entry ends where the next word is not a tail: with words 1, 16, 8, 5, entry 2
// ends at position 3. The walk runs to the capacity and not to Count, so that unused positions can
// be selected and put to use.
int32_t CEntryListEditor::Locate() {
  Refresh();
  const int32_t s = FieldValue(kSelectedEntry);
  if (s == 0) return 0;
  if (s < 0) return -1;
  int32_t ends = 0;
  for (int32_t p = 1; p <= Capacity - 1; ++p) {
    const bool last = p == Capacity - 1;
    if (last || Type(EntryWords[p + 1]) != kPairTail) {
      if (++ends == s) return p;
    }
  }
  return -1;
}

void CEntryListEditor::PublishPosition(int32_t p) {
  const uint32_t word = EntryWords[p];
  Publish(kEntryInUse, p <= Count ? 1 : 0);
  Publish(kEntryType, static_cast<int32_t>(Type(word)));
  Publish(kEntryMark, static_cast<int32_t>(Mark(word)));
  Publish(kEntryValue, static_cast<int32_t>(ValueByte(word)));
  // A pair is located at its tail, but its fields are shown from the head.
  const int32_t q = FieldPosition(p, Type(word) == kPairTail);
  Publish(kFieldAInput, static_cast<int32_t>(FieldA[q]));
  Publish(kFieldBInput, static_cast<int32_t>(FieldB[q]));
  Publish(kFieldCInput, static_cast<int32_t>(FieldC[q]));
}

void CEntryListEditor::MoveWord(int32_t from, int32_t to) {
  EntryWords[to] = EntryWords[from];
  FieldA[to] = FieldA[from];
  FieldB[to] = FieldB[from];
  FieldC[to] = FieldC[from];
}

// Removes the tails by moving later words down over them; k is the number of tails passed so far.
// A nonzero mark drops by the distance its word moves. Words 1, 16, 8, 5 become 1, 16, 5 and Count
// goes from 4 to 3; the old head stays as a single word.
void CEntryListEditor::Compact() {
  Refresh();
  if (Capacity < 2) {
    SetCount(Count);
    return;
  }
  int32_t k = 0;
  for (int32_t p = 1; p <= Capacity - 1; ++p) {
    const uint32_t word = EntryWords[p];
    if (Type(word) == kPairTail) {
      ++k;
      continue;
    }
    if (k == 0) continue;
    MoveWord(p, p - k);
    if (Mark(word) != 0) EntryWords[p - k] = WithMark(word, Mark(word) - static_cast<uint32_t>(k));
  }
  SetCount(Count - k);
}

void CEntryListEditor::ClearMark() {
  Refresh();
  for (int32_t p = 1; p <= Capacity - 1; ++p) {
    if (Mark(EntryWords[p]) != 0) {
      EntryWords[p] = WithMark(EntryWords[p], 0);
      return;
    }
  }
}

void CEntryListEditor::InsertPair() {
  Compact();
  // Must follow Compact, which may have moved the selected entry.
  const int32_t p = Locate();
  // The tail needs a position of its own below the capacity.
  if (p < 1 || p + 1 >= Capacity) return;
  // Runs from the top down so that no word is overwritten before it is copied. The word at
  // Capacity - 1 drops out, and moved marks rise by one with their words.
  for (int32_t i = Capacity - 2; i >= p + 1; --i) {
    MoveWord(i, i + 1);
    const uint32_t mark = Mark(EntryWords[i + 1]);
    if (mark != 0) EntryWords[i + 1] = WithMark(EntryWords[i + 1], mark + 1);
  }
  EntryWords[p + 1] = kPairTail;
  FieldA[p + 1] = FieldA[p];
  FieldB[p + 1] = FieldB[p];
  FieldC[p + 1] = 0;
  // Assigning the whole word also clears its mark and value byte.
  EntryWords[p] = kPairHead;
  // An entry at or beyond the end stretches the used range to its tail; one further inside adds a
  // single position.
  SetCount(p + 1 > Count ? p + 1 : Count + 1);
}

// Cuts the list off from the selected entry on: that entry and all positions after it are reset.
// For a pair the cut starts at the head, so that no head is left without its tail.
void CEntryListEditor::Truncate() {
  const int32_t p = Locate();
  if (p < 1) return;
  const int32_t h = Type(EntryWords[p]) == kPairTail && p > 1 ? p - 1 : p;
  if (h >= Capacity) {
    SetCount(h - 1);
    return;
  }
  for (int32_t i = h; i <= Capacity - 1; ++i) {
    if (Mark(EntryWords[i]) != 0) Publish(kEntryMark, 0);
    EntryWords[i] = 0;
    FieldA[i] = 0;
    FieldB[i] = 0;
    // 4 is what SetFieldC stores for an input of 0.
    FieldC[i] = 4;
  }
  SetCount(h - 1);
}

// Falls back to entry 1 when the selection has no position, and to 0 when entry 1 has none either,
// as with a capacity below 2.
int CEntryListEditor::Select(CParameter*) {
  int32_t p = Locate();
  if (p > 0) {
    PublishPosition(p);
    return 0;
  }
  Publish(kSelectedEntry, 1);
  p = Locate();
  if (p > 0)
    PublishPosition(p);
  else
    Publish(kSelectedEntry, 0);
  return 0;
}

int CEntryListEditor::Use(CParameter*) {
  // The null parameter makes SetType go on even when the type is unchanged, which is how an unused
  // position joins the list.
  if (FieldValue(kEntryInUse) != 0) return SetType(nullptr);
  Truncate();
  SendAll();
  return 0;
}

int CEntryListEditor::SetType(CParameter* parameter) {
  int32_t p = Locate();
  if (p < 1) return 0;
  const uint32_t t = static_cast<uint32_t>(FieldValue(kEntryType)) & 0xFF;
  const uint32_t c = Type(EntryWords[p]);
  if (parameter != nullptr && t == c) return 0;
  // The selected pair must lose its tail before it takes a new type; afterwards Locate finds the
  // entry at its former head.
  if (c == kPairTail) {
    Compact();
    p = Locate();
    if (p < 1) return 0;
  }
  if (t != kPairTail) {
    EntryWords[p] = t;
    // Choosing a type beyond the end stretches the list up to p, taking in the positions between.
    if (p >= Count) {
      SetCount(p);
      Publish(kEntryInUse, 1);
    }
  } else {
    InsertPair();
  }
  SendAll();
  return 0;
}

int CEntryListEditor::SetFieldA(CParameter*) {
  const int32_t p = Locate();
  if (p < 1) return 0;
  FieldA[FieldPosition(p, FieldValue(kEntryType) == static_cast<int32_t>(kPairTail))] =
      static_cast<uint32_t>(FieldValue(kFieldAInput));
  SendArray(kFieldA);
  return 0;
}

int CEntryListEditor::SetFieldB(CParameter*) {
  const int32_t p = Locate();
  if (p < 1) return 0;
  const uint32_t value = static_cast<uint32_t>(FieldValue(kFieldBInput));
  FieldB[p] = value;
  // Both words of a pair carry B, while A and C are written to the head alone.
  if (FieldValue(kEntryType) == static_cast<int32_t>(kPairTail) && p > 1) FieldB[p - 1] = value;
  SendArray(kFieldB);
  return 0;
}

int CEntryListEditor::SetFieldC(CParameter*) {
  const int32_t p = Locate();
  if (p < 1) return 0;
  // |value| * 0.91875 + 4 stays within 32 bits for every 32-bit value.
  const double scaled = static_cast<double>(FieldValue(kFieldCInput)) * 0.91875 + 4.0;
  // The cast drops the fraction towards zero: 100 gives 95.875 and stores 95.
  FieldC[FieldPosition(p, FieldValue(kEntryType) == static_cast<int32_t>(kPairTail))] =
      static_cast<uint32_t>(static_cast<int32_t>(scaled));
  SendArray(kFieldC);
  return 0;
}

int CEntryListEditor::SetMark(CParameter*) {
  const int32_t p = Locate();
  if (p < 1) return 0;
  const uint32_t m = static_cast<uint32_t>(FieldValue(kEntryMark)) & 0xFF;
  if (m == Mark(EntryWords[p])) return 0;
  // The list holds one mark at a time, so the old one goes first. No word moves, so p stays valid.
  ClearMark();
  const uint32_t v = static_cast<uint32_t>(FieldValue(kEntryValue)) & 0xFF;
  // The mask keeps the type and the top byte; the value byte is written again from its field.
  EntryWords[p] = (EntryWords[p] & 0xFF0000FFu) | m << 8 | v << 16;
  SendArray(kEntryWords);
  return 0;
}

int CEntryListEditor::SetValueByte(CParameter*) {
  const int32_t p = Locate();
  if (p < 1) return 0;
  const uint32_t v = static_cast<uint32_t>(FieldValue(kEntryValue)) & 0xFF;
  if (v == ValueByte(EntryWords[p])) return 0;
  EntryWords[p] = (EntryWords[p] & 0xFF00FFFFu) | v << 16;
  SendArray(kEntryWords);
  return 0;
}
