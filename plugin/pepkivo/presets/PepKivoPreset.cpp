/*
 * Lets a script rename, categorise, recall and empty a preset and reach its external presets, on
 * top of the value methods inherited from PepKivoBasicPreset. The methods fetch the model object
 * through FullPreset(), the same core object the base class sees through Preset(). The field
 * methods hand their helper the current value and a callback that stores a new one. Without a
 * preset they report empty text, 0 or null, and writes do nothing.
 */
#include "plugin/pepkivo/presets/PepKivoPreset.h"

#include "platform/base/objects/PepExceptions.h"
#include "plugin/core/values/Variant.h"
#include "plugin/model/presets/CPresetList.h"
#include "plugin/pepkivo/model/ModelScriptRows.h"

#define LABEL(method) "PepKivoPreset::" #method

using namespace ModelRows;

void PepKivoPreset::SetUp() {
  static const ScriptMethod<PepKivoPreset> methods[] = {
      {"Name", &PepKivoPreset::Name},
      {"Category", &PepKivoPreset::Category},
      {"Restore", &PepKivoPreset::Restore},
      {"Delete", &PepKivoPreset::Delete},
      {"ExternalPresetCount", &PepKivoPreset::ExternalPresetCount},
      {"ExternalPresetByIndex", &PepKivoPreset::ExternalPresetByIndex},
  };
  SetUpScriptClass<PepKivoPreset>("PepKivoPreset", "PepKivoBasicPreset", methods);
}

// A new name passes through a Variant because SetName takes the packed payload, not the C string.
// The variant is local to the callback, so the payload lives only for that call.
int PepKivoPreset::Name(ROCParams* args, ROCParam** result) {
  CPreset* preset = FullPreset();
  return TextField(args, result, LABEL(Name), "NewName",
                   preset ? PackedText(preset->GetName(), kPresetNameChars) : "", [preset](const char* text) {
                     if (!preset) return;
                     Variant packed;
                     packed.SetCString(text);
                     preset->SetName(packed.GetPayload());
                   });
}

int PepKivoPreset::Category(ROCParams* args, ROCParam** result) {
  CPreset* preset = FullPreset();
  // With Loaded set and number 4, a new category of 0x12345 answers 4 and leaves 0x2345 with
  // Loaded still set: only the bits under the mask are taken.
  return IntField(args, result, LABEL(Category), "NewCategory",
                  preset ? static_cast<int32_t>(preset->CategoryNumber()) : 0, [preset](int32_t category) {
                    // The bits above the number (Loaded among them) stay.
                    if (preset) preset->Category = WithField(preset->Category, CPreset::kCategoryMask, 0, category);
                  });
}

// The argument must be an object, then a PepKivoPresetList; either failure returns before the
// preset is touched.
int PepKivoPreset::Restore(ROCParams* args, ROCParam** result) {
  ROCParam* given = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(Restore), "PresetList", ROC_OBJECT, 1, &given))
    return error;
  PepDispatch* wrapper = nullptr;
  if (int error =
          ScriptArgs::CheckWrapperClass(given, result, LABEL(Restore), "PresetList", 1, "PepKivoPresetList", &wrapper))
    return error;
  CPreset* preset = FullPreset();
  // Object() gives the general object type, so the cast finds the CPresetList in it, or null,
  // which skips the recall.
  auto* list = dynamic_cast<CPresetList*>(given->Object());
  if (preset && list) preset->RestoreToList(list);
  return AnswerNothing(result);
}

// Empties the preset but does not remove it: the object stays in its place with no values, no
// external presets and category 0.
int PepKivoPreset::Delete(ROCParams*, ROCParam** result) {
  if (CPreset* preset = FullPreset()) preset->ClearAll();
  return AnswerNothing(result);
}

int PepKivoPreset::ExternalPresetCount(ROCParams* args, ROCParam** result) {
  CPreset* preset = FullPreset();
  return IntField(args, result, LABEL(ExternalPresetCount), "NewCount", preset ? preset->ExternalPresetCount() : 0,
                  [preset](int32_t count) {
                    if (preset) preset->SetExternalPresetCount(count);
                  });
}

// An index outside the external presets answers null rather than an error, unlike ValueByIndex in
// the base class.
int PepKivoPreset::ExternalPresetByIndex(ROCParams* args, ROCParam** result) {
  ROCParam* index = nullptr;
  if (int error =
          ScriptArgs::RequiredArgument(args, result, LABEL(ExternalPresetByIndex), "Index", ROC_INT, 1, &index))
    return error;
  CPreset* preset = FullPreset();
  return AnswerObject(result, preset ? preset->ExternalPresetAt(index->Int()) : nullptr);
}
