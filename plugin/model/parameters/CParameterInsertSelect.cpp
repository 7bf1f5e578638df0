/*
 * Stores the absolute part number but translates it while a part's preset list is guarded by
 * SendSuspendGuard. GetValue turns the number into that part's view and SetFromUser turns a 1 back
 * into the part number. Outside a guard both work on the plain value.
 */
#include "plugin/model/parameters/CParameterInsertSelect.h"

#include <new>

#include "plugin/model/performance/SignedWords.h"
#include "plugin/model/presets/CExternalPresetList.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/presets/CPresetList.h"
#include "plugin/model/performance/PartSetup.h"
#include "plugin/model/parameters/SendSuspendGuard.h"
#include "plugin/model/parameters/ValueKinds.h"

CParameterInsertSelect::CParameterInsertSelect() { ValueKinds::SetInteger(Value, 0); }

int CParameterInsertSelect::Read(WordStream& stream) {
  const int result = CParameter::Read(stream);
  DeviceContextID = ReadSignedWord(stream);
  return result;
}

void CParameterInsertSelect::Write(WordStream& stream) {
  CParameter::Write(stream);
  WriteSignedWord(stream, DeviceContextID);
}

// Reading has a side effect: under a guard it also sets or clears capture on the guarded list's
// link to the insert's list. Seen from part 2, a stored 2 reads as 1 and a stored 3 as 0.
Variant& CParameterInsertSelect::GetValue(Variant& out) {
  out.Assign(Value);
  const int32_t part = PartSetup::PartOfGuardedList();
  if (part == 0) return out;
  CPresetList* guarded = SendSuspendGuard::Owner();
  CPresetList* insert = PartSetup::FirstPresetListAt(OwnerPerformance(), DeviceContextID);
  CExternalPresetList* link = insert != nullptr ? guarded->ExternalListFor(insert) : nullptr;
  const int32_t value = ValueKinds::IsIntegerScalar(Value) ? Value.GetInteger() : -1;
  if (value == part) {
    if (link != nullptr) link->SetCapture(true);
    ValueKinds::SetInteger(out, 1);
  } else if (value >= 5 && value <= 7) {
    // Values 5 to 7 match no single part here: they stay as stored, and the link is captured.
    if (link != nullptr) link->SetCapture(true);
  } else {
    if (link != nullptr) link->SetCapture(false);
    ValueKinds::SetInteger(out, 0);
  }
  return out;
}

void CParameterInsertSelect::SetFromUser(const Variant& value) {
  const int32_t part = PartSetup::PartOfGuardedList();
  // Reverses GetValue's translation: a 1 arriving for part 3 is stored as 3.
  if (part != 0 && ValueKinds::IsIntegerScalar(value) && value.GetInteger() == 1) {
    Variant translated;
    ValueKinds::SetInteger(translated, part);
    CParameter::SetFromUser(translated);
    return;
  }
  CParameter::SetFromUser(value);
}

CPersistent* CParameterInsertSelect::Create() { return new (std::nothrow) CParameterInsertSelect(); }
