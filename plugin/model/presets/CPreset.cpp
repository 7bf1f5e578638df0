/*
 * Extends the value array of a preset with external presets, a name, a category word and a file
 * position. Storing, recalling and comparing handle the preset's own values first, then pair
 * external preset i with external list i of the list. A bank's slot entry supplies name, category
 * and position with kLoaded cleared, and ReadValues later fetches the values once and sets that
 * bit. The full and difference forms share one header, and the stream sizes decide which reference
 * is worth using.
 */
#include "plugin/model/presets/CPreset.h"

#include "plugin/core/streams/WordStream.h"
#include "plugin/model/presets/CExternalPresetList.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/presets/CPresetList.h"
#include "plugin/model/parameters/SendSuspendGuard.h"

#include <algorithm>
#include <new>

namespace {

// The array holds untyped pointers; ExternalPresetAt casts back through CPersistent*, so they must
// go in as that same type.
void* NewExternalPreset() { return static_cast<CPersistent*>(CExternalPreset::Create()); }

// An external preset count read from a file: each array takes at least one
// word, so a count beyond the words left is cut to them.
int32_t BoundedCount(WordStream& stream, uint32_t count) {
  // A negative answer would turn into a huge unsigned limit without the max. With 12 words left, a
  // count of 1000 becomes 12.
  const uint32_t left = static_cast<uint32_t>(std::max(stream.GetWordsLeft(), 0));
  return static_cast<int32_t>(std::min(count, left));
}

}  // namespace

CPreset::CPreset() = default;

CPreset::~CPreset() { externals_.SetSize(0, false, nullptr, &DeletePersistent); }

CExternalPreset* CPreset::ExternalPresetAt(int32_t index) const {
  return static_cast<CExternalPreset*>(static_cast<CPersistent*>(externals_.GetAt(index)));
}

// The array may end up with fewer entries than asked for, or with null ones if creation fails, so
// callers loop to ExternalPresetCount() and test each pointer.
int32_t CPreset::SetExternalPresetCount(int32_t n) {
  return externals_.SetSize(std::max(n, 0), true, &NewExternalPreset, &DeletePersistent);
}

bool CPreset::CompareWithList(CPresetList* list) {
  SendSuspendGuard guard(list);
  if (!CBasicPreset::CompareWithList(list)) return false;
  if (list == nullptr) return ExternalPresetCount() == 0;
  // External lists added since the preset was stored do not make it differ, but missing ones do.
  if (list->ExternalListCount() < ExternalPresetCount()) return false;
  for (int32_t i = 0; i < ExternalPresetCount(); ++i) {
    CExternalPreset* external = ExternalPresetAt(i);
    CPresetList* target = list->ExternalListAt(i)->ResolveList(list);
    // A target that cannot be found counts as equal.
    if (external != nullptr && target != nullptr && !external->CompareWithList(target)) return false;
  }
  return true;
}

void CPreset::StoreFromList(CPresetList* list) {
  CBasicPreset::StoreFromList(list);
  if (list == nullptr) return;
  SetExternalPresetCount(list->ExternalListCount());
  for (int32_t i = 0; i < ExternalPresetCount(); ++i) {
    CExternalPresetList* link = list->ExternalListAt(i);
    CExternalPreset* external = ExternalPresetAt(i);
    // Without the capture bit the external preset is left as it is, not cleared.
    if (link == nullptr || external == nullptr || !link->IsCapture()) continue;
    // Storing follows IndexOverride when it is set, whereas comparing and recalling use the index
    // in the link word.
    if (CPresetList* target = link->ResolveCurrentList(list)) external->StoreFromList(target);
  }
}

void CPreset::RestoreToList(CPresetList* list) {
  SendSuspendGuard guard(list);
  CBasicPreset::RestoreToList(list);
  if (list == nullptr) return;
  // The owner is told after the preset's own values are in place but before the external lists.
  // IsActive is read only in the loop below, so links switched on or off by either step already
  // count in this recall.
  if (CModule* owner = list->Owner()) owner->NotifyPresetRestored(list);
  const int32_t n = std::min(ExternalPresetCount(), list->ExternalListCount());
  for (int32_t i = 0; i < n; ++i) {
    CExternalPresetList* link = list->ExternalListAt(i);
    CExternalPreset* external = ExternalPresetAt(i);
    if (link == nullptr || external == nullptr || !link->IsActive()) continue;
    if (CPresetList* target = link->ResolveList(list)) external->RestoreToList(target);
  }
}

void CPreset::ReadExternalValues(WordStream& stream) {
  uint32_t count = 0;
  stream.ReadWord(&count);
  SetExternalPresetCount(BoundedCount(stream, count));
  for (int32_t i = 0; i < ExternalPresetCount(); ++i)
    if (CExternalPreset* external = ExternalPresetAt(i)) external->ReadValues(stream);
}

int32_t CPreset::ReadValues(WordStream& stream) {
  // A loaded preset takes nothing from the stream, so the stream position does not move; reading
  // again needs kLoaded cleared first.
  if (IsLoaded()) return ValueCount();
  Category |= kLoaded;
  values_.Read(stream);
  ReadExternalValues(stream);
  return ValueCount();
}

// Reads regardless of kLoaded and adds the external values to the answer, which ReadValues does
// not. As in the base method, the matched values must already be here, in the external presets
// too.
int32_t CPreset::ReadValuesDelta(WordStream& stream) {
  int32_t total = CBasicPreset::ReadValuesDelta(stream);
  uint32_t count = 0;
  stream.ReadWord(&count);
  SetExternalPresetCount(BoundedCount(stream, count));
  for (int32_t i = 0; i < ExternalPresetCount(); ++i)
    if (CExternalPreset* external = ExternalPresetAt(i)) total += external->ReadValuesDelta(stream);
  Category |= kLoaded;
  return total;
}

// Name, category word and file position stay, and so does kLoaded; ClearAll resets those as well.
void CPreset::Clear() {
  CBasicPreset::Clear();
  SetExternalPresetCount(0);
}

void CPreset::SetName(const uint32_t* text) { SetPresetName(name_, text); }

// Copies everything but FilePosition, so the copy keeps its own place in the file while taking
// over the loaded state.
CPreset& CPreset::Assign(const CPreset& other) {
  if (&other == this) return *this;
  CBasicPreset::Assign(other);
  std::copy(std::begin(other.name_), std::end(other.name_), std::begin(name_));
  Category = other.Category;
  SetExternalPresetCount(other.ExternalPresetCount());
  for (int32_t i = 0; i < ExternalPresetCount(); ++i) {
    CExternalPreset* mine = ExternalPresetAt(i);
    const CExternalPreset* theirs = other.ExternalPresetAt(i);
    if (mine == nullptr) continue;
    if (theirs != nullptr)
      mine->CBasicPreset::Assign(*theirs);
    else
      mine->Clear();
  }
  return *this;
}

void CPreset::ClearAll() {
  FilePosition = -1;
  std::fill(std::begin(name_), std::end(name_), 0u);
  Clear();
  Category = 0;
}

// The category word goes out with kLoaded as it stands; ReadHeader removes the bit.
void CPreset::WriteHeader(WordStream& stream) const {
  Variant name;
  name.SetString(name_, kPresetNameChars);
  name.Write(stream);
  stream.WriteWord(&Category);
}

void CPreset::ReadHeader(WordStream& stream) {
  Variant name;
  name.Read(stream);
  if (name.IsString()) {
    SetName(name.GetPayload());
  } else {
    std::fill(std::begin(name_), std::end(name_), 0u);
  }
  uint32_t category = 0;
  stream.ReadWord(&category);
  // kLoaded describes memory, not the file. If it were kept, the ReadValues call in ReadWithHeader
  // would return without reading.
  Category = category & ~kLoaded;
}

// Must consume exactly what ReadHeader does, or whatever follows is read from the wrong place.
void CPreset::SkipHeader(WordStream& stream) {
  Variant name;
  name.Skip(stream);
  uint32_t category = 0;
  stream.ReadWord(&category);
}

void CPreset::WriteFull(WordStream& stream) {
  WriteHeader(stream);
  // WriteValues is not overridden and covers just the preset's own values, so the external ones
  // are written below. ReadValues, in contrast, reads both.
  WriteValues(stream);
  const uint32_t count = static_cast<uint32_t>(ExternalPresetCount());
  stream.WriteWord(&count);
  for (int32_t i = 0; i < ExternalPresetCount(); ++i) {
    if (CExternalPreset* external = ExternalPresetAt(i)) {
      external->WriteValues(stream);
    } else {
      // A lone zero count reads back as an empty external preset and keeps the following ones
      // aligned.
      const uint32_t none = 0;
      stream.WriteWord(&none);
    }
  }
}

uint32_t CPreset::ReadWithHeader(WordStream& stream) {
  ReadHeader(stream);
  ReadValues(stream);
  return Category;
}

void CPreset::WriteDelta(WordStream& stream, const CPreset* reference) {
  WriteHeader(stream);
  WriteValuesDelta(stream, reference);
  const uint32_t count = static_cast<uint32_t>(ExternalPresetCount());
  stream.WriteWord(&count);
  for (int32_t i = 0; i < ExternalPresetCount(); ++i) {
    // External preset i is compared with external preset i of the reference; without one, its
    // values are written in full.
    const CBasicPreset* against = reference != nullptr ? reference->ExternalPresetAt(i) : nullptr;
    if (CExternalPreset* external = ExternalPresetAt(i)) {
      external->WriteValuesDelta(stream, against);
    } else {
      const uint32_t none = 0;
      stream.WriteWord(&none);
    }
  }
}

// Replaces name and category but fills in only the values that differ, so the reference must have
// been assigned to this preset beforehand.
void CPreset::ReadDeltaWithHeader(WordStream& stream) {
  ReadHeader(stream);
  ReadValuesDelta(stream);
}

int32_t CPreset::GetStreamSize(bool nameRequired) const {
  const int32_t length = NameLength();
  if (nameRequired && length == 0) return 0;
  // The name takes its characters plus a terminator, rounded up to words: 5 characters need (5 +
  // 4) / 4 = 2. The last 3 are the word ahead of the text, the category and the external count.
  int32_t words = (length + 1 + 3) / 4 + CBasicPreset::GetStreamSize() + 3;
  for (int32_t i = 0; i < ExternalPresetCount(); ++i) {
    const CExternalPreset* external = ExternalPresetAt(i);
    words += external != nullptr ? external->GetStreamSize() : 1;
  }
  return words;
}

int32_t CPreset::GetDeltaStreamSize(bool nameRequired, const CPreset* reference) const {
  const int32_t length = NameLength();
  if (nameRequired && length == 0) return 0;
  const CBasicPreset* values = reference;
  // The 2 stands for the word ahead of the name text and the category, the final 1 for the
  // external count; the reference index is added on return.
  int32_t words = (length + 1 + 3) / 4 + 2 + CBasicPreset::GetDeltaStreamSize(values) + 1;
  for (int32_t i = 0; i < ExternalPresetCount(); ++i) {
    const CExternalPreset* external = ExternalPresetAt(i);
    const CBasicPreset* against = reference != nullptr ? reference->ExternalPresetAt(i) : nullptr;
    words += external != nullptr ? external->GetDeltaStreamSize(against) : 1;
  }
  return words + 1;
}

const CPreset* CPreset::FindBestReference(const CPreset* const* candidates, int32_t count) const {
  if (candidates == nullptr || count <= 0) return nullptr;
  const int32_t full = GetStreamSize(false);
  if (full < 5) return nullptr;
  const CPreset* best = nullptr;
  // Starting from the full size means a candidate must save at least one word. With a 5-character
  // name, ten values of 2 words and no external presets, the full form takes 2 + 21 + 3 = 26
  // words, and against an identical reference 2 + 2 + 2 + 1 + 1 = 8.
  int32_t smallest = full;
  for (int32_t i = 0; i < count; ++i) {
    if (candidates[i] == nullptr) continue;
    const int32_t delta = GetDeltaStreamSize(false, candidates[i]);
    if (delta < smallest) {
      best = candidates[i];
      smallest = delta;
    }
  }
  return best;
}

void CPreset::WriteEntry(WordStream& stream) const {
  // A position of -1 goes out as 0xFFFFFFFF, the same first word as in an empty entry.
  const uint32_t position = static_cast<uint32_t>(FilePosition);
  stream.WriteWord(&position);
  stream.WriteWords(name_, kPresetNameWords);
  stream.WriteWord(&Category);
}

void CPreset::WriteEmptyEntry(WordStream& stream) {
  // ReadEntry turns this into position -1 and category 0xFFFEFFFF, as it clears only kLoaded; the
  // category number is then 0xFFFF, not 0.
  static const uint32_t kEmpty[kEntryWords] = {0xFFFFFFFFu, 0, 0, 0, 0, 0, 0xFFFFFFFFu};
  stream.WriteWords(kEmpty, kEntryWords);
}

void CPreset::ReadEntry(WordStream& stream) {
  uint32_t position = 0;
  uint32_t words[kPresetNameWords] = {};
  uint32_t category = 0;
  stream.ReadWord(&position);
  stream.ReadWords(words, kPresetNameWords);
  stream.ReadWord(&category);
  FilePosition = static_cast<int32_t>(position);
  ReadPresetNameWords(name_, words);
  // The entry carries no values, so the bit must be off for the first ReadValues to fetch them.
  Category = category & ~kLoaded;
}

CPersistent* CPreset::Create() { return new (std::nothrow) CPreset(); }
