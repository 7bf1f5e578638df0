/*
 * Moves values between the parameters of a preset list and a value array, and between that array
 * and word streams, either whole or as a difference against a reference. Position is the only tie
 * between a value and its parameter, so gaps are kept as cleared values and extra entries on
 * either side need their own handling. The size methods count the words that the writing methods
 * produce and have to change along with them.
 */
#include "plugin/model/presets/CBasicPreset.h"

#include "plugin/core/streams/WordStream.h"
#include "plugin/core/values/WordString.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/presets/CPresetList.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

bool SameStringIgnoringCase(const Variant& a, const Variant& b) {
  // Both must be strings before their payloads are compared as text.
  return a.IsString() && b.IsString() && WordStrICompare(a.GetPayload(), b.GetPayload()) == 0;
}

// A parameter whose differing value does not make a preset differ.
bool ExemptFromCompare(CUnresolvedParameter* parameter) {
  CParameter* resolved = parameter->Resolved();
  return resolved != nullptr && (resolved->Flags & (CParameter::kNotComparable | CParameter::kFrozen)) != 0;
}

}  // namespace

// A preset shorter than the list can still match, as parameters beyond its values are not looked
// at; a longer one cannot. A null list matches only an empty preset.
bool CBasicPreset::CompareWithList(CPresetList* list) {
  if (list == nullptr) return ValueCount() == 0;
  if (ValueCount() > list->ParameterCount()) return false;
  for (int32_t i = 0; i < ValueCount(); ++i) {
    CUnresolvedParameter* parameter = list->ParameterAt(i);
    const Variant& value = *ValueAt(i);
    if (parameter == nullptr || parameter->IsEqual(value)) continue;
    if (ExemptFromCompare(parameter)) continue;
    Variant current;
    parameter->GetValue(current);
    // Text differing only in case counts as equal: "Lead" matches "LEAD".
    if (SameStringIgnoringCase(current, value)) continue;
    return false;
  }
  return true;
}

void CBasicPreset::StoreFromList(CPresetList* list) {
  if (list == nullptr) return;
  const int32_t n = list->ParameterCount();
  values_.SetSize(n);
  // Runs to the array's real size, not to n, in case the resize fell short.
  for (int32_t i = 0; i < values_.GetCount(); ++i) {
    Variant* value = values_.GetAt(i);
    CUnresolvedParameter* parameter = list->ParameterAt(i);
    if (parameter == nullptr) {
      // Clearing the value instead of dropping it keeps later values in line with their
      // parameters.
      value->Clear();
      continue;
    }
    Variant current;
    value->Assign(parameter->GetValue(current));
  }
}

void CBasicPreset::RestoreToList(CPresetList* list) {
  if (list == nullptr) return;
  // When the counts differ, the surplus values are ignored and the surplus parameters keep what
  // they have.
  const int32_t n = std::min(ValueCount(), list->ParameterCount());
  for (int32_t i = 0; i < n; ++i)
    if (CUnresolvedParameter* parameter = list->ParameterAt(i)) parameter->SetFromUser(*ValueAt(i));
}

int32_t CBasicPreset::ReadValues(WordStream& stream) {
  values_.Read(stream);
  return values_.GetCount();
}

int32_t CBasicPreset::WriteValues(WordStream& stream) {
  values_.Write(stream);
  return values_.GetCount();
}

bool CBasicPreset::SameAsReference(int32_t index, const CBasicPreset* reference) const {
  // A value beyond the end of the reference has nothing to match and is written out.
  return reference != nullptr && index < reference->ValueCount() &&
         ValueAt(index)->Equals(*reference->ValueAt(index));
}

// Writes the count, one mask bit per value, then just the values whose bit is clear. With 40
// values the mask takes two words, and value 35 has bit 3 of the second.
int32_t CBasicPreset::WriteValuesDelta(WordStream& stream, const CBasicPreset* reference) {
  const int32_t n = ValueCount();
  const uint32_t count = static_cast<uint32_t>(n);
  stream.WriteWord(&count);
  if (n == 0) return 0;
  std::vector<uint32_t> mask(static_cast<size_t>(MaskWords(n)), 0);
  for (int32_t i = 0; i < n; ++i)
    if (SameAsReference(i, reference)) mask[static_cast<size_t>(i / 32)] |= 1u << (i % 32);
  stream.WriteWords(mask.data(), static_cast<int32_t>(mask.size()));
  for (int32_t i = 0; i < n; ++i)
    if ((mask[static_cast<size_t>(i / 32)] & (1u << (i % 32))) == 0) ValueAt(i)->Write(stream);
  return n;
}

// Values with a set mask bit are not in the stream and are skipped here, so the reference's values
// must already be in the array.
int32_t CBasicPreset::ReadValuesDelta(WordStream& stream) {
  uint32_t count = 0;
  stream.ReadWord(&count);
  // A count whose mask words are not in the stream is not believed: the
  // values end there, as at the end of a short stream.
  const uint32_t left = static_cast<uint32_t>(stream.GetWordsLeft());
  // MaskWords adds 31 to the count, and 0x7FFFFFE0 + 31 = 0x7FFFFFFF is the largest sum that fits
  // an int32_t.
  if (count > 0x7FFFFFE0u || static_cast<uint32_t>(MaskWords(static_cast<int32_t>(count))) > left) count = 0;
  const int32_t n = static_cast<int32_t>(count);
  if (values_.SetSize(n) != n) return 0;
  if (n == 0) return 0;
  std::vector<uint32_t> mask(static_cast<size_t>(MaskWords(n)), 0);
  stream.ReadWords(mask.data(), static_cast<int32_t>(mask.size()));
  for (int32_t i = 0; i < n; ++i)
    if ((mask[static_cast<size_t>(i / 32)] & (1u << (i % 32))) == 0) ValueAt(i)->Read(stream);
  return n;
}

void CBasicPreset::Clear() { values_.SetSize(0); }

void CBasicPreset::Assign(const CBasicPreset& other) {
  if (&other == this) return;
  if (values_.SetSize(other.ValueCount()) != other.ValueCount()) return;
  for (int32_t i = 0; i < other.ValueCount(); ++i) ValueAt(i)->Assign(*other.ValueAt(i));
}

int32_t CBasicPreset::GetStreamSize() const {
  int32_t words = 1;
  for (int32_t i = 0; i < ValueCount(); ++i) words += ValueAt(i)->GetStreamSize();
  return words;
}

// Uses the same test as WriteValuesDelta, so the size agrees with what is written: the count, the
// mask and the unmatched values.
int32_t CBasicPreset::GetDeltaStreamSize(const CBasicPreset* reference) const {
  const int32_t n = ValueCount();
  int32_t words = 1 + MaskWords(n);
  for (int32_t i = 0; i < n; ++i)
    if (!SameAsReference(i, reference)) words += ValueAt(i)->GetStreamSize();
  return words;
}

// Answers null when memory runs out, so callers must test the result.
CPersistent* CBasicPreset::Create() { return new (std::nothrow) CBasicPreset(); }

CPersistent* CExternalPreset::Create() { return new (std::nothrow) CExternalPreset(); }
