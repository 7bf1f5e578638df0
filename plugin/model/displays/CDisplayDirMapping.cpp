/*
 * Lets a parameter choose from fixed additional strings followed by names found in a directory.
 * Both lists share one run of positions, which ChoiceCount, Choice and the lookup by text must
 * number alike. An integer parameter holds the position itself, a string parameter the chosen
 * text, so both update methods branch on the kind of value. Rescan replaces the scanned names,
 * which are not stored with the object.
 */
#include "plugin/model/displays/CDisplayDirMapping.h"

#include <new>

#include "plugin/core/files/DirectoryScan.h"
#include "plugin/core/streams/WordStream.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/parameters/ValueKinds.h"

using namespace ValueKinds;

namespace {

// First position in the array whose text equals the value ignoring case, or -1.
int32_t FindIgnoringCase(const VariantArray& texts, const Variant& value) {
  for (int32_t i = 0; i < texts.GetCount(); ++i) {
    if (EqualTextIgnoringCase(*texts.GetAt(i), value)) return i;
  }
  return -1;
}

}  // namespace

CDisplayDirMapping::CDisplayDirMapping() {
  Path.SetCString("");
  ExtensionFilter.SetCString("");
}

CPersistent* CDisplayDirMapping::Create() { return new (std::nothrow) CDisplayDirMapping(); }

int CDisplayDirMapping::Read(WordStream& stream) {
  CDisplayValue::Read(stream);
  Path.Read(stream);
  ExtensionFilter.Read(stream);
  stream.ReadWord(&SearchFlags);
  // Emptied first, because the stream holds strings only when the flag is set; otherwise a second
  // Read could keep old ones.
  AdditionalStrings.SetSize(0);
  if ((SearchFlags & kAdditionalStrings) != 0) AdditionalStrings.Read(stream);
  return 1;
}

void CDisplayDirMapping::Write(WordStream& stream) {
  CDisplayValue::Write(stream);
  Path.Write(stream);
  ExtensionFilter.Write(stream);
  uint32_t flags = SearchFlags;
  // Set in a copy, so writing does not change SearchFlags. A flag that is already set still writes
  // the array, even an empty one, because Read will expect it.
  if (AdditionalStrings.GetCount() > 0) flags |= kAdditionalStrings;
  stream.WriteWord(&flags);
  if ((flags & kAdditionalStrings) != 0) AdditionalStrings.Write(stream);
}

void CDisplayDirMapping::Rescan() {
  Entries.SetSize(0);
  // Only the two search bits reach the scan; kAdditionalStrings concerns the stored form.
  DirectoryScan scan(wxString::FromUTF8(Path.GetCString()), wxString::FromUTF8(ExtensionFilter.GetCString()),
                     SearchFlags & (kFileSearch | kFolderSearch));
  while (const char* name = scan.Next()) {
    Variant entry;
    entry.SetCString(name);
    Entries.Add(entry);
  }
}

void CDisplayDirMapping::SetParameter(CParameter* parameter) {
  CDisplayBase::SetParameter(parameter);
  Rescan();
}

int32_t CDisplayDirMapping::ChoiceCount() const { return AdditionalStrings.GetCount() + Entries.GetCount(); }

const Variant* CDisplayDirMapping::Choice(int32_t position) const {
  if (position < 0) return nullptr;
  if (position < AdditionalStrings.GetCount()) return AdditionalStrings.GetAt(position);
  // Makes the position relative to Entries: with 2 additional strings, position 3 becomes entry 1.
  position -= AdditionalStrings.GetCount();
  if (position < Entries.GetCount()) return Entries.GetAt(position);
  return nullptr;
}

bool CDisplayDirMapping::UpdateRangedValueFromParameter(int32_t) {
  if (parameter_ == nullptr) return false;
  const Variant& value = parameter_->Value;
  const int32_t old = RangedValue;
  if (IsIntegerScalar(value)) {
    // Taken without a range check; for a position outside the lists Choice answers null and no
    // text is shown.
    RangedValue = static_cast<int32_t>(ValueWord(value));
  } else if (IsString(value)) {
    // The additional strings are searched first, so a name in both lists gets the lower position.
    // A hit in Entries is shifted past them: entry 1 after 2 strings is position 3. Text found in
    // neither gives -1.
    int32_t position = FindIgnoringCase(AdditionalStrings, value);
    if (position < 0) {
      const int32_t entry = FindIgnoringCase(Entries, value);
      position = entry < 0 ? -1 : AdditionalStrings.GetCount() + entry;
    }
    RangedValue = position;
  } else {
    return false;
  }
  return RangedValue != old;
}

bool CDisplayDirMapping::UpdateParameterValueFromRanged(int32_t) {
  CParameter* parameter = parameter_;
  if (parameter == nullptr) return false;
  Variant& value = parameter->Value;
  if (IsIntegerScalar(value)) {
    // An unchanged position neither notifies nor sends.
    if (ValueWord(value) == static_cast<uint32_t>(RangedValue)) return false;
    SetValueWord(value, static_cast<uint32_t>(RangedValue));
    parameter->OnChanged();
    parameter->Send();
    return true;
  }
  if (IsString(value)) {
    // A position without a choice, such as -1, leaves the parameter's text alone.
    const Variant* text = Choice(RangedValue);
    if (text == nullptr || text->Equals(value)) return false;
    Variant copy;
    copy.Assign(*text);
    parameter->SetValue(copy);
    parameter->Send();
    return true;
  }
  return false;
}

bool CDisplayDirMapping::Step(int32_t ticks, float speed, int32_t) {
  ClearOnReversal(ticks);
  const int32_t n = ChoiceCount();
  // With nothing to choose from, the position becomes -1, for which Choice has no text.
  if (n == 0) {
    RangedValue = -1;
    return false;
  }
  Accumulate(ticks, speed, n, true);
  return TakePosition(ClampChoicePosition(Target(), n, GetRangeMin(), GetRangeMax()));
}

int CDisplayDirMapping::FormatDisplayValue(char* buffer, int size) {
  const Variant* text = Choice(RangedValue);
  if (text == nullptr || buffer == nullptr || size <= 0) return 0;
  return text->Format(buffer, size);
}
