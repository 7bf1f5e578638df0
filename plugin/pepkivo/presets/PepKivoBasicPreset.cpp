#include "plugin/pepkivo/presets/PepKivoBasicPreset.h"

#include <cstring>

#include "platform/base/objects/PepExceptions.h"
#include "platform/base/objects/ValueText.h"
#include "plugin/core/values/Variant.h"
#include "plugin/model/parameters/DeviceValue.h"
#include "plugin/pepkivo/model/ModelScriptRows.h"

#define LABEL(method) "PepKivoBasicPreset::" #method

using namespace ModelRows;

void PepKivoBasicPreset::SetUp() {
  static const ScriptMethod<PepKivoBasicPreset> methods[] = {
      {"ValueCount", &PepKivoBasicPreset::ValueCount},
      {"ValueByIndex", &PepKivoBasicPreset::ValueByIndex},
      {"StringValueByIndex", &PepKivoBasicPreset::StringValueByIndex},
      {"GetDeviceValueByIndex", &PepKivoBasicPreset::GetDeviceValueByIndex},
      {"SetDeviceValueByIndex", &PepKivoBasicPreset::SetDeviceValueByIndex},
  };
  SetUpScriptClass<PepKivoBasicPreset>("PepKivoBasicPreset", "PepKivoBase", methods);
}

void PepKivoExternalPreset::SetUp() { SetUpScriptClass<PepKivoExternalPreset>("PepKivoExternalPreset", "PepKivoBasicPreset"); }

namespace {

constexpr const char* kOutOfRange = "\"Index out of Range\"";

// Value Index of the preset, or null when there is no preset or no such value.
Variant* ValueAt(CBasicPreset* preset, const ROCParam* index) {
  return preset ? preset->ValueAt(index->Int()) : nullptr;
}

// A value as the script sees it: a fresh host value filled by the variant,
// with the host array ready for the kinds that need one; none when the
// variant cannot be turned.
ROCParam* ScriptValueOf(const Variant& value) {
  ROCParam* answer = newROCParam();
  if (value.IsVariantArray() || (value.HasPayload() && !value.IsString())) answer->SetArray();
  if (!value.ToROCParam(*answer, true)) answer->SetNone();
  return answer;
}

}  // namespace

int PepKivoBasicPreset::ValueCount(ROCParams* args, ROCParam** result) {
  CBasicPreset* preset = Preset();
  return IntField(args, result, LABEL(ValueCount), "NewCount", preset ? preset->ValueCount() : 0,
                  [preset](int32_t count) {
                    if (preset) preset->Values().SetSize(count);
                  });
}

int PepKivoBasicPreset::ValueByIndex(ROCParams* args, ROCParam** result) {
  ROCParam* index = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(ValueByIndex), "Index", ROC_INT, 1, &index))
    return error;
  Variant* value = ValueAt(Preset(), index);
  if (!value) return PepArgUserException(result, LABEL(ValueByIndex), kOutOfRange, 2);
  if (ROCParam* newValue = args->Arg(2)) value->SetFromROCParam(*newValue, true);
  return Answer(result, ScriptValueOf(*value));
}

int PepKivoBasicPreset::StringValueByIndex(ROCParams* args, ROCParam** result) {
  ROCParam* index = nullptr;
  ROCParam* newText = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(StringValueByIndex), "Index", ROC_INT, 1, &index))
    return error;
  if (int error =
          ScriptArgs::OptionalArgument(args, result, LABEL(StringValueByIndex), "NewValue", ROC_STRING, 2, &newText))
    return error;
  Variant* value = ValueAt(Preset(), index);
  if (!value) return PepArgValueException(result, LABEL(StringValueByIndex), "Index", 2);
  ROCParam* scriptValue = ScriptValueOf(*value);
  const std::string old = HostTextForm(*scriptValue);
  // A value with no script value (a raw block such as a device value) has no
  // type to parse the text in: it stays. An unset value takes the text.
  const bool parsable = value->IsEmpty() || !scriptValue->IsType(ROC_NONE);
  if (newText && parsable && HostParseText(*scriptValue, newText->String()))
    value->SetFromROCParam(*scriptValue, true);
  deleteROCParam(scriptValue);
  return Answer(result, newROCParam(old.c_str()));
}

int PepKivoBasicPreset::GetDeviceValueByIndex(ROCParams* args, ROCParam** result) {
  if (int error = ScriptArgs::Check(args, result, LABEL(GetDeviceValueByIndex),
                                    {{"Index", ROC_INT},
                                     {"Device", ROC_STRING, true},
                                     {"PresetFilePath", ROC_STRING, true},
                                     {"PresetName", ROC_STRING, true},
                                     {"Bank", ROC_INT, true},
                                     {"Preset", ROC_INT, true},
                                     {"Flags", ROC_INT, true}}))
    return error;
  Variant* value = ValueAt(Preset(), args->Arg(1));
  if (!value) return PepArgUserException(result, LABEL(GetDeviceValueByIndex), kOutOfRange, 7);
  DeviceValue device;
  // Every field is read within the block, whichever of the two lengths it has.
  if (!value->HasPayload() || !DeviceValue::Parse(*value, device)) return Answer(result, false);
  ROCParam* out = args->Arg(2);
  if (out) out->SetStr(device.moduleName.c_str());
  // The path and the preset name only where the block still holds them.
  out = args->Arg(3);
  if (out && device.hasPath) out->SetStr(device.path.c_str());
  out = args->Arg(4);
  if (out && device.hasPresetName) out->SetStr(device.presetName.c_str());
  // A word counts only with all its four bytes inside the block.
  const uint32_t size = value->GetSize();
  const uint32_t position = device.hasPresetPart && device.positionOffset + 4 <= size ? device.position : 0;
  const uint32_t category = device.hasPresetPart && device.positionOffset + 8 <= size ? device.category : 0;
  if ((out = args->Arg(5))) out->SetInt(static_cast<int32_t>(position >> 16));
  if ((out = args->Arg(6))) out->SetInt(static_cast<int32_t>(position & 0xFFFF));
  if ((out = args->Arg(7))) out->SetInt(static_cast<int32_t>(category));
  return Answer(result, true);
}

int PepKivoBasicPreset::SetDeviceValueByIndex(ROCParams* args, ROCParam** result) {
  if (int error = ScriptArgs::Check(args, result, LABEL(SetDeviceValueByIndex),
                                    {{"Index", ROC_INT},
                                     {"Device", ROC_STRING},
                                     {"PresetFilePath", ROC_STRING},
                                     {"PresetName", ROC_STRING},
                                     {"Bank", ROC_INT},
                                     {"Preset", ROC_INT},
                                     {"Flags", ROC_INT}}))
    return error;
  Variant* value = ValueAt(Preset(), args->Arg(1));
  if (!value) return PepArgUserException(result, LABEL(SetDeviceValueByIndex), kOutOfRange, 7);
  DeviceValue device;
  device.moduleName = args->Arg(2)->String();
  device.path = args->Arg(3)->String();
  device.presetName = args->Arg(4)->String();
  device.position = static_cast<uint32_t>(args->Arg(5)->Int()) << 16 | static_cast<uint32_t>(args->Arg(6)->Int());
  device.category = static_cast<uint32_t>(args->Arg(7)->Int());
  // Without the trailing zero byte a device parameter's value carries; a
  // block too large for a value's size field leaves the value as it was.
  Variant block;
  if (!device.Build(block, false)) return Answer(result, false);
  value->Assign(block);
  return Answer(result, true);
}
