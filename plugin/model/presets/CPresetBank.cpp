/*
 * Holds the presets of one bank with the bank's name, flags and file position, and moves that
 * record in and out of a word stream. The slot array stores untyped pointers to CPersistent, so an
 * element is cast through that base on its way in and out, and DeletePersistent frees it.
 * WriteTocEntry and ReadTocEntry must keep the same order: one position word, five name words and
 * one flags word, seven in total.
 */
#include "plugin/model/presets/CPresetBank.h"

#include "plugin/core/values/Variant.h"
#include "plugin/core/streams/WordStream.h"
#include "plugin/model/presets/CPreset.h"

#include <algorithm>
#include <new>

namespace {
void* NewPreset() { return static_cast<CPersistent*>(CPreset::Create()); }
}  // namespace

CPresetBank::~CPresetBank() { ClearPresets(); }

void CPresetBank::SetName(const uint32_t* text) { SetPresetName(name_, text); }

void CPresetBank::CopyNameFrom(const CPresetBank& other) {
  std::copy(std::begin(other.name_), std::end(other.name_), std::begin(name_));
}

CPreset* CPresetBank::PresetAt(int32_t index) const {
  return static_cast<CPreset*>(static_cast<CPersistent*>(presets_.GetAt(index)));
}

int32_t CPresetBank::SetPresetCount(int32_t n) {
  return presets_.SetSize(std::max(n, 0), true, &NewPreset, &DeletePersistent);
}

bool CPresetBank::AddPreset(CPreset* preset) {
  return presets_.Add(static_cast<CPersistent*>(preset)) >= 0;
}

void CPresetBank::ClearPresets() { presets_.SetSize(0, false, nullptr, &DeletePersistent); }

void CPresetBank::WriteTocEntry(WordStream& stream) const {
  const uint32_t position = static_cast<uint32_t>(FilePosition);
  stream.WriteWord(&position);
  stream.WriteWords(name_, kPresetNameWords);
  stream.WriteWord(&Flags);
}

void CPresetBank::WriteEmptyTocEntry(WordStream& stream) {
  // Read back by ReadTocEntry, the all-ones position word becomes -1, the value a new bank has
  // before it is stored.
  static const uint32_t kEmpty[kTocRowWords] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                               0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  stream.WriteWords(kEmpty, kTocRowWords);
}

void CPresetBank::ReadTocEntry(WordStream& stream) {
  uint32_t position = 0;
  uint32_t words[kPresetNameWords] = {};
  stream.ReadWord(&position);
  stream.ReadWords(words, kPresetNameWords);
  stream.ReadWord(&Flags);
  FilePosition = static_cast<int32_t>(position);
  ReadPresetNameWords(name_, words);
}

void CPresetBank::ReadHeader(WordStream& stream) {
  Variant name;
  name.Read(stream);
  // A variant of another type leaves the bank unnamed; the flags word is read in both cases.
  if (name.IsString())
    SetName(name.GetPayload());
  else
    std::fill(std::begin(name_), std::end(name_), 0u);
  stream.ReadWord(&Flags);
}

CPersistent* CPresetBank::Create() { return new (std::nothrow) CPresetBank(); }
