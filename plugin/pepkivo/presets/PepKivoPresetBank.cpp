/*
 * Gives a script a bank's name, its presets by index, the reverse search from preset to index, and
 * its write protection flag. PresetByIndex and PresetIndex are counterparts: both count from 0,
 * and the second walks the slots the first one reads. Without a bank the methods report empty
 * text, 0, null, -1 or false, and writes do nothing.
 */
#include "plugin/pepkivo/presets/PepKivoPresetBank.h"

#include "platform/base/objects/PepExceptions.h"
#include "plugin/core/values/Variant.h"
#include "plugin/model/presets/CPreset.h"
#include "plugin/pepkivo/model/ModelScriptRows.h"

#define LABEL(method) "PepKivoPresetBank::" #method

using namespace ModelRows;

void PepKivoPresetBank::SetUp() {
  static const ScriptMethod<PepKivoPresetBank> methods[] = {
      {"Name", &PepKivoPresetBank::Name},
      {"PresetCount", &PepKivoPresetBank::PresetCount},
      {"PresetByIndex", &PepKivoPresetBank::PresetByIndex},
      {"PresetIndex", &PepKivoPresetBank::PresetIndex},
      {"WriteProtected", &PepKivoPresetBank::WriteProtected},
  };
  SetUpScriptClass<PepKivoPresetBank>("PepKivoPresetBank", "PepKivoBase", methods);
}

int PepKivoPresetBank::Name(ROCParams* args, ROCParam** result) {
  CPresetBank* bank = Bank();
  // The old name is unpacked before the callback can replace it; SetName wants the packed form, so
  // the new text goes through a Variant first.
  return TextField(args, result, LABEL(Name), "NewName", bank ? PackedText(bank->GetName(), kPresetNameChars) : "",
                   [bank](const char* text) {
                     if (!bank) return;
                     Variant packed;
                     packed.SetCString(text);
                     bank->SetName(packed.GetPayload());
                   });
}

// Read only: arguments are ignored, so a script cannot resize a bank here.
int PepKivoPresetBank::PresetCount(ROCParams*, ROCParam** result) {
  CPresetBank* bank = Bank();
  return AnswerLong(result, bank ? bank->PresetCount() : 0);
}

int PepKivoPresetBank::PresetByIndex(ROCParams* args, ROCParam** result) {
  ROCParam* index = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(PresetByIndex), "Index", ROC_INT, 1, &index))
    return error;
  CPresetBank* bank = Bank();
  return AnswerObject(result, bank ? bank->PresetAt(index->Int()) : nullptr);
}

int PepKivoPresetBank::PresetIndex(ROCParams* args, ROCParam** result) {
  ROCParam* given = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(PresetIndex), "Preset", ROC_OBJECT, 1, &given))
    return error;
  RIOObject* object = given->Object();
  // An empty reference is a plain "not found". It must be sorted out before the class test, whose
  // error path calls GetTypeName on the object.
  if (!object) return AnswerLong(result, -1);
  if (!PepIsKindOf(Dispatcher(object), "PepKivoPreset"))
    return PepArgDispatchException(result, LABEL(PresetIndex), object->GetTypeName(), "PepKivoPreset", 1);
  CPresetBank* bank = Bank();
  const int32_t count = bank ? bank->PresetCount() : 0;
  // Slots are compared by address, so a preset with equal contents elsewhere does not match. A
  // preset that belongs to another bank runs through the loop and ends at -1.
  for (int32_t i = 0; i < count; ++i)
    if (bank->PresetAt(i) == object) return AnswerLong(result, i);
  return AnswerLong(result, -1);
}

int PepKivoPresetBank::WriteProtected(ROCParams* args, ROCParam** result) {
  CPresetBank* bank = Bank();
  const bool old = bank && (bank->Flags & CPresetBank::kWriteProtected) != 0;
  return BoolField(args, result, LABEL(WriteProtected), "NewWriteProtected", old, [bank](bool on) {
    // Only the one bit changes: flags of 5 become 0x80000005 when switched on and return to 5 when
    // switched off.
    if (bank) bank->Flags = WithFlag(bank->Flags, CPresetBank::kWriteProtected, on);
  });
}
