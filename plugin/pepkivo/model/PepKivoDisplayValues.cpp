// The display value objects' script classes.
#include "plugin/pepkivo/model/PepKivoDisplayValues.h"

#include "plugin/model/performance/CModule.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/presets/CPresetList.h"
#include "plugin/model/performance/UuidKeys.h"
#include "plugin/model/parameters/ValueKinds.h"
#include "plugin/pepkivo/model/ModelScriptRows.h"

using namespace ModelRows;

namespace {
// Getters can rely on receiving a text, whatever kind of value the Variant holds.
std::string TextOf(const Variant& v) { return v.IsString() ? v.GetCString() : ""; }

// Builds a separate array parameter from the list. Strings calls this before it empties that list,
// so the answer still shows the earlier texts.
ROCParam* TextArray(const VariantArray& texts) {
  ROCParam* array = newROCParam(ROC_ARRAY);
  for (int32_t i = 0; i < texts.GetCount(); ++i) array->AppendElement(newROCParam(TextOf(*texts.GetAt(i)).c_str()));
  return array;
}
}  // namespace

// --- PepKivoDisplayBase -------------------------------------------------------

#define LABEL(method) "PepKivoDisplayBase::" #method

// The order of the rows is compared in ModelScriptClasses_test, so a row added or moved here needs
// the same change in the table there.
void PepKivoDisplayBase::SetUp() {
  static const ScriptMethod<PepKivoDisplayBase> methods[] = {
      {"Unit", &PepKivoDisplayBase::Unit},
      {"UnitChars", &PepKivoDisplayBase::UnitChars},
      {"FltPntIndex", &PepKivoDisplayBase::FltPntIndex},
      {"RangedCurve", &PepKivoDisplayBase::RangedCurve},
      {"InvertInput", &PepKivoDisplayBase::InvertInput},
      {"InvertOutput", &PepKivoDisplayBase::InvertOutput},
      {"Sync", &PepKivoDisplayBase::Sync},
      {"IsHex", &PepKivoDisplayBase::IsHex},
      {"RangedValue", &PepKivoDisplayBase::RangedValue},
      {"UpdateRangedValueFromParameter", &PepKivoDisplayBase::UpdateRangedValueFromParameter},
      {"UpdateParameterValueFromRanged", &PepKivoDisplayBase::UpdateParameterValueFromRanged},
  };
  SetUpScriptClass<PepKivoDisplayBase>("PepKivoDisplayBase", "PepKivoBase", methods);
}

// Reads and stores one of several numbers packed into the Format word. The mask gives the bits
// where they lie in the word, and the shift brings them down to bit 0: with mask 0xFF00 and shift
// 8, a word of 0x1234 answers 0x12. A mask passed without its shift applied would pick the wrong
// bits. Without a core object the answer is 0 and nothing is stored.
int PepKivoDisplayBase::FormatField(ROCParams* args, ROCParam** result, const char* label, const char* name,
                                    uint32_t mask, uint32_t shift) {
  CDisplayBase* d = Display();
  return IntField(args, result, label, name, d ? static_cast<int32_t>((d->Format & mask) >> shift) : 0,
                  [d, mask, shift](int32_t value) {
                    // Works on the word as it stands when the setter runs, and passes mask and
                    // shift on so that just this field is replaced.
                    if (d) d->Format = WithField(d->Format, mask, shift, value);
                  });
}

// A one-bit flag of the format word: any non-zero argument sets it, 0 clears it.
int PepKivoDisplayBase::FormatFlag(ROCParams* args, ROCParam** result, const char* label, const char* name,
                                   uint32_t flag) {
  CDisplayBase* d = Display();
  // Answers 1 or 0 and not the bit itself, so a set flag of 0x400 reads as 1. Scripts use integers
  // for these flags, unlike the search flags of the directory mapping, which are booleans.
  return IntField(args, result, label, name, d && (d->Format & flag) != 0 ? 1 : 0, [d, flag](int32_t value) {
    if (d) d->Format = WithFlag(d->Format, flag, value != 0);
  });
}

int PepKivoDisplayBase::Unit(ROCParams* args, ROCParam** result) {
  // This field starts at bit 0 of the word, so there is nothing to shift.
  return FormatField(args, result, LABEL(Unit), "NewUnit", CDisplayBase::kUnitMask, 0);
}
int PepKivoDisplayBase::UnitChars(ROCParams* args, ROCParam** result) {
  // The mask is made from the shift and is eight bits wide, so the answer lies between 0 and 255.
  return FormatField(args, result, LABEL(UnitChars), "NewUnitChars", 0xFFu << CDisplayBase::kUnitCharsShift,
                     CDisplayBase::kUnitCharsShift);
}
int PepKivoDisplayBase::FltPntIndex(ROCParams* args, ROCParam** result) {
  return FormatField(args, result, LABEL(FltPntIndex), "NewFltPntIndex", CDisplayBase::kFltPntMask,
                     CDisplayBase::kFltPntShift);
}
int PepKivoDisplayBase::RangedCurve(ROCParams* args, ROCParam** result) {
  return FormatField(args, result, LABEL(RangedCurve), "NewRangedCurve", CDisplayBase::kCurveMask,
                     CDisplayBase::kCurveShift);
}
int PepKivoDisplayBase::InvertInput(ROCParams* args, ROCParam** result) {
  return FormatFlag(args, result, LABEL(InvertInput), "NewInvertInput", CDisplayBase::kInvertInput);
}
int PepKivoDisplayBase::InvertOutput(ROCParams* args, ROCParam** result) {
  return FormatFlag(args, result, LABEL(InvertOutput), "NewInvertOutput", CDisplayBase::kInvertOutput);
}
int PepKivoDisplayBase::Sync(ROCParams* args, ROCParam** result) {
  return FormatFlag(args, result, LABEL(Sync), "NewSync", CDisplayBase::kSync);
}
int PepKivoDisplayBase::IsHex(ROCParams* args, ROCParam** result) {
  return FormatFlag(args, result, LABEL(IsHex), "NewIsHex", CDisplayBase::kIsHex);
}

int PepKivoDisplayBase::RangedValue(ROCParams* args, ROCParam** result) {
  CDisplayBase* d = Display();
  // Touches the RangedValue field alone. Storing here does not call either of the Update rows
  // below, so a script that wants the parameter to follow has to call
  // UpdateParameterValueFromRanged itself.
  return IntField(args, result, LABEL(RangedValue), "NewRangedValue", d ? d->RangedValue : 0, [d](int32_t value) {
    if (d) d->RangedValue = value;
  });
}

int PepKivoDisplayBase::UpdateRangedValueFromParameter(ROCParams*, ROCParam** result) {
  // Without a core object there is nothing to update, and the call still ends normally with an
  // empty answer.
  if (CDisplayBase* d = Display()) d->UpdateRangedValueFromParameter(-1);
  return AnswerNothing(result);
}

int PepKivoDisplayBase::UpdateParameterValueFromRanged(ROCParams*, ROCParam** result) {
  if (CDisplayBase* d = Display()) d->UpdateParameterValueFromRanged(-1);
  return AnswerNothing(result);
}
#undef LABEL

// --- PepKivoDisplayValue ------------------------------------------------------

#define LABEL(method) "PepKivoDisplayValue::" #method

void PepKivoDisplayValue::SetUp() {
  static const ScriptMethod<PepKivoDisplayValue> methods[] = {
      {"RangeMin", &PepKivoDisplayValue::RangeMin},
      {"RangeMax", &PepKivoDisplayValue::RangeMax},
      {"EncoderSteps", &PepKivoDisplayValue::EncoderSteps},
      {"Intensity", &PepKivoDisplayValue::Intensity},
  };
  SetUpScriptClass<PepKivoDisplayValue>("PepKivoDisplayValue", "PepKivoDisplayBase", methods);
}

int PepKivoDisplayValue::RangeMin(ROCParams* args, ROCParam** result) {
  CDisplayValue* d = Value();
  // The answer comes from GetRangeMin while a given number goes straight into the field, so keep
  // the two apart when changing either side. RangeMax is built the same way.
  return IntField(args, result, LABEL(RangeMin), "NewRangeMin", d ? d->GetRangeMin() : 0, [d](int32_t value) {
    if (d) d->RangeMin = value;
  });
}

int PepKivoDisplayValue::RangeMax(ROCParams* args, ROCParam** result) {
  CDisplayValue* d = Value();
  // Neither range row compares its number with the other end, so the two can be set in either
  // order. Moving a range of 0 to 10 up to 20 to 30 by setting the minimum first passes through 20
  // to 10, and a check added here would refuse that step.
  return IntField(args, result, LABEL(RangeMax), "NewRangeMax", d ? d->GetRangeMax() : 0, [d](int32_t value) {
    if (d) d->RangeMax = value;
  });
}

int PepKivoDisplayValue::EncoderSteps(ROCParams* args, ROCParam** result) {
  CDisplayValue* d = Value();
  // The shared row does the type check and keeps the old number for the answer; without a core
  // object that is 0.
  return FloatField(args, result, LABEL(EncoderSteps), "NewEncoderSteps", d ? d->EncoderSteps : 0.0f,
                    [d](float value) {
                      if (d) d->EncoderSteps = value;
                    });
}

int PepKivoDisplayValue::Intensity(ROCParams* args, ROCParam** result) {
  CDisplayValue* d = Value();
  return FloatField(args, result, LABEL(Intensity), "NewIntensity", d ? d->Intensity : 0.0f, [d](float value) {
    if (d) d->Intensity = value;
  });
}
#undef LABEL

// --- PepKivoDisplayString -----------------------------------------------------

#define LABEL(method) "PepKivoDisplayString::" #method

void PepKivoDisplayString::SetUp() {
  static const ScriptMethod<PepKivoDisplayString> methods[] = {
      {"Strings", &PepKivoDisplayString::Strings},
      {"Values", &PepKivoDisplayString::Values},
  };
  SetUpScriptClass<PepKivoDisplayString>("PepKivoDisplayString", "PepKivoDisplayValue", methods);
}

// Getter-setter for the whole list of texts, written out here because the shared rows handle
// single values. A given array replaces the list and is not merged with it, so an empty array
// clears it.
int PepKivoDisplayString::Strings(ROCParams* args, ROCParam** result) {
  ROCParam* given = nullptr;
  // Checked before the core object is looked up, so a wrong argument is reported even when there
  // is no object.
  if (int error = ScriptArgs::OptionalArgument(args, result, LABEL(Strings), "Strings", ROC_ARRAY, 1, &given))
    return error;
  CDisplayString* d = StringDisplay();
  // An empty array and not an empty answer, so a script can count or loop over the result without
  // a special case.
  if (!d) return Answer(result, newROCParam(ROC_ARRAY));
  // Must be taken before the list is emptied below, or the answer would show no texts.
  ROCParam* old = TextArray(d->Strings);
  if (given) {
    // AddString adds to what is there. With a and b held and c given, leaving this out would end
    // with a, b and c instead of c alone.
    d->Strings.SetSize(0);
    for (uint32_t i = 0; i < given->ElementCount(); ++i) {
      Variant text;
      text.SetCString(given->Element(i)->String());
      d->AddString(text);
    }
  }
  return Answer(result, old);
}

// Follows the same steps as Strings, with integers. The two lists are replaced by separate calls
// and neither row empties the other one, so a script that changes both has to pass both arrays.
int PepKivoDisplayString::Values(ROCParams* args, ROCParam** result) {
  ROCParam* given = nullptr;
  if (int error = ScriptArgs::OptionalArgument(args, result, LABEL(Values), "Values", ROC_ARRAY, 1, &given))
    return error;
  CDisplayString* d = StringDisplay();
  ROCParam* old = newROCParam(ROC_ARRAY);
  if (!d) return Answer(result, old);
  // Collects the old numbers in full before the list is emptied, converting each stored Variant to
  // an integer.
  for (int32_t i = 0; i < d->Values.GetCount(); ++i)
    old->AppendElement(newROCParam(static_cast<int>(ValueKinds::ValueWord(*d->Values.GetAt(i)))));
  if (given) {
    // Emptied even when the given array has no elements, which is how a script clears the list.
    d->Values.SetSize(0);
    for (uint32_t i = 0; i < given->ElementCount(); ++i) d->AddValue(given->Element(i)->Int());
  }
  return Answer(result, old);
}
#undef LABEL

// --- PepKivoDisplayDirMapping -------------------------------------------------

#define LABEL(method) "PepKivoDisplayDirMapping::" #method

void PepKivoDisplayDirMapping::SetUp() {
  static const ScriptMethod<PepKivoDisplayDirMapping> methods[] = {
      {"ExtensionFilter", &PepKivoDisplayDirMapping::ExtensionFilter},
      {"Path", &PepKivoDisplayDirMapping::Path},
      {"FolderSearch", &PepKivoDisplayDirMapping::FolderSearch},
      {"FileSearch", &PepKivoDisplayDirMapping::FileSearch},
      {"AddAdditionalString", &PepKivoDisplayDirMapping::AddAdditionalString},
      {"AdditionalStrings", &PepKivoDisplayDirMapping::AdditionalStrings},
      {"AdditionalStringCount", &PepKivoDisplayDirMapping::AdditionalStringCount},
      {"AdditionalStringByIndex", &PepKivoDisplayDirMapping::AdditionalStringByIndex},
  };
  SetUpScriptClass<PepKivoDisplayDirMapping>("PepKivoDisplayDirMapping", "PepKivoDisplayValue", methods);
}

int PepKivoDisplayDirMapping::ExtensionFilter(ROCParams* args, ROCParam** result) {
  CDisplayDirMapping* d = Dir();
  // A missing core object and a field that holds no string both answer the empty text.
  return TextField(args, result, LABEL(ExtensionFilter), "NewExtensionFilter", d ? TextOf(d->ExtensionFilter) : "",
                   [d](const char* text) {
                     if (d) d->ExtensionFilter.SetCString(text);
                   });
}

int PepKivoDisplayDirMapping::Path(ROCParams* args, ROCParam** result) {
  CDisplayDirMapping* d = Dir();
  return TextField(args, result, LABEL(Path), "NewPath", d ? TextOf(d->Path) : "", [d](const char* text) {
    if (d) d->Path.SetCString(text);
  });
}

namespace {
// Three rows share the SearchFlags word, each with its own bit, and this helper reads and stores
// that bit as a boolean. It takes the core object as an argument because it is a free function
// without a wrapper of its own. A null object reads as false and stores nothing.
int SearchFlag(CDisplayDirMapping* d, ROCParams* args, ROCParam** result, const char* label, const char* name,
               uint32_t flag) {
  return BoolField(args, result, label, name, d && (d->SearchFlags & flag) != 0, [d, flag](bool on) {
    if (d) d->SearchFlags = WithFlag(d->SearchFlags, flag, on);
  });
}
}  // namespace

int PepKivoDisplayDirMapping::FolderSearch(ROCParams* args, ROCParam** result) {
  return SearchFlag(Dir(), args, result, LABEL(FolderSearch), "NewFolderSearch", CDisplayDirMapping::kFolderSearch);
}
int PepKivoDisplayDirMapping::FileSearch(ROCParams* args, ROCParam** result) {
  return SearchFlag(Dir(), args, result, LABEL(FileSearch), "NewFileSearch", CDisplayDirMapping::kFileSearch);
}
// This is the on-off flag and not the list of the same name. The texts themselves are reached
// through AddAdditionalString, AdditionalStringCount and AdditionalStringByIndex.
int PepKivoDisplayDirMapping::AdditionalStrings(ROCParams* args, ROCParam** result) {
  return SearchFlag(Dir(), args, result, LABEL(AdditionalStrings), "NewAdditionalStrings",
                    CDisplayDirMapping::kAdditionalStrings);
}

int PepKivoDisplayDirMapping::AddAdditionalString(ROCParams* args, ROCParam** result) {
  ROCParam* text = nullptr;
  if (int error =
          ScriptArgs::RequiredArgument(args, result, LABEL(AddAdditionalString), "NewString", ROC_STRING, 1, &text))
    return error;
  if (CDisplayDirMapping* d = Dir()) {
    Variant v;
    v.SetCString(text->String());
    // Adds the text without touching the flag that AdditionalStrings switches, so a script has to
    // set that on its own.
    d->AdditionalStrings.Add(v);
  }
  return AnswerNothing(result);
}

int PepKivoDisplayDirMapping::AdditionalStringCount(ROCParams* args, ROCParam** result) {
  CDisplayDirMapping* d = Dir();
  return IntField(args, result, LABEL(AdditionalStringCount), "NewAdditionalStringCount",
                  d ? d->AdditionalStrings.GetCount() : 0, [d](int32_t count) {
                    // Giving a count resizes the list: a smaller one drops entries, a larger one
                    // makes room that AdditionalStringByIndex can then fill. A negative count is
                    // ignored and the old count is still answered.
                    if (d && count >= 0) d->AdditionalStrings.SetSize(count);
                  });
}

int PepKivoDisplayDirMapping::AdditionalStringByIndex(ROCParams* args, ROCParam** result) {
  // The shared rows take one argument, while this one needs an index and may have a text after it,
  // so both are described to Check here. The index is required and the text, marked true, is
  // optional.
  if (int error = ScriptArgs::Check(args, result, LABEL(AdditionalStringByIndex),
                                    {{"Index", ROC_INT}, {"NewString", ROC_STRING, true}}))
    return error;
  CDisplayDirMapping* d = Dir();
  const int32_t index = args->Arg(1)->Int();
  // With three entries the indices 0 to 2 find one, while -1 and 3 give null. A null entry answers
  // the empty text and ignores a given string instead of raising an error.
  Variant* entry = d && index >= 0 && index < d->AdditionalStrings.GetCount() ? d->AdditionalStrings.GetAt(index)
                                                                                : nullptr;
  // Made before the entry is overwritten, so the answer holds the text from before the call.
  ROCParam* old = newROCParam(entry ? TextOf(*entry).c_str() : "");
  if (entry && args->Has(2)) entry->SetCString(args->Arg(2)->String());
  return Answer(result, old);
}
#undef LABEL

// --- PepKivoDisplayPresetListMapping ------------------------------------------

#define LABEL(method) "PepKivoDisplayPresetListMapping::" #method

void PepKivoDisplayPresetListMapping::SetUp() {
  static const ScriptMethod<PepKivoDisplayPresetListMapping> methods[] = {
      {"PresetList", &PepKivoDisplayPresetListMapping::PresetList},
      {"PresetListIndex", &PepKivoDisplayPresetListMapping::PresetListIndex},
      {"PresetListParameterIndex", &PepKivoDisplayPresetListMapping::PresetListParameterIndex},
      {"DestinationParameterUUID", &PepKivoDisplayPresetListMapping::DestinationParameterUUID},
  };
  SetUpScriptClass<PepKivoDisplayPresetListMapping>("PepKivoDisplayPresetListMapping", "PepKivoDisplayValue",
                                                    methods);
}

// Answers the preset list this mapping points to and, when given another, points the mapping
// there. The mapping keeps no pointer to the list: ModuleKey names a module, and the low half of
// IndexWord is the list's position within it. Reading therefore means finding the module and then
// the list, and storing means working out both from the given list. The old list is looked up
// before anything changes.
int PepKivoDisplayPresetListMapping::PresetList(ROCParams* args, ROCParam** result) {
  ROCParam* given = nullptr;
  if (int error =
          ScriptArgs::OptionalArgument(args, result, LABEL(PresetList), "NewPresetList", ROC_OBJECT, 1, &given))
    return error;
  CPresetList* newList = nullptr;
  // An argument that is present but holds no object counts as none, so the call just reads.
  if (given && given->Object()) {
    PepDispatch* wrapper = nullptr;
    if (int error = ScriptArgs::CheckWrapperClass(given, result, LABEL(PresetList), "NewPresetList", 1,
                                                  "PepKivoPresetList", &wrapper))
      return error;
    // Gives null when the core object is of another type, which again leaves a plain read.
    newList = dynamic_cast<CPresetList*>(given->Object());
  }
  CDisplayPresetListMapping* d = Mapping();
  // Goes up from the display object to its parameter, the module owning that and the performance
  // owning the module. Each step may be missing, and the null is passed along instead of being
  // read through.
  CParameter* parameter = d ? d->Parameter() : nullptr;
  CModule* own = parameter ? parameter->Owner : nullptr;
  CPerformance* performance = own ? own->OwnerPerformance() : nullptr;
  CModule* module = nullptr;
  if (d) {
    const UuidRef& key = d->ModuleKey;
    // The combined words are zero only when all four are, which means the key carries no UUID and
    // may name its module by context id alone.
    const bool zeroUuid = (key.uuid[0] | key.uuid[1] | key.uuid[2] | key.uuid[3]) == 0;
    // This test has to come first. A key that is zero as a whole stands for the parameter's own
    // module, and its UUID words are zero too, so it would otherwise end up in the lookup by
    // context id. The other lookups need a performance; without one, module stays null.
    if (IsZeroKey(key))
      module = own;
    else if (performance)
      module = zeroUuid ? performance->ModuleByContextID(KeyContextID(key)) : performance->ModuleByUUID(key);
  }
  // The module can be set only inside the block that tested d, so d needs no second test here.
  CPersistent* current = module ? module->PresetListAt(static_cast<int32_t>(d->PresetListIndex())) : nullptr;
  ROCParam* old = newROCParam(static_cast<RIOObject*>(current));
  // A list without an owner cannot be stored, since the mapping has to name a module. The mapping
  // then stays as it was and the old list is still answered.
  if (d && newList && newList->Owner()) {
    CModule* listModule = newList->Owner();
    // A list in the parameter's own module is stored as an empty key and not under that module's
    // key, which is the form the lookup above expects. With no own module, the comparison fails
    // and the full key is stored.
    d->ModuleKey = listModule == own ? UuidRef{} : listModule->Info.Key;
    const int32_t position = listModule->PresetListIndex(newList);
    // Replaces the low half and keeps the upper one, which holds the parameter index: 0x00050002
    // with position 7 becomes 0x00050007.
    d->IndexWord = (d->IndexWord & 0xFFFF0000u) | (static_cast<uint32_t>(position) & 0xFFFF);
  }
  return Answer(result, old);
}

int PepKivoDisplayPresetListMapping::PresetListIndex(ROCParams* args, ROCParam** result) {
  CDisplayPresetListMapping* d = Mapping();
  return IntField(args, result, LABEL(PresetListIndex), "NewPresetListIndex",
                  d ? static_cast<int32_t>(d->PresetListIndex()) : 0, [d](int32_t value) {
                    // Changes the position alone. ModuleKey stays, so the new index counts within
                    // the module already named there.
                    if (d) d->IndexWord = WithField(d->IndexWord, 0xFFFF, 0, value);
                  });
}

int PepKivoDisplayPresetListMapping::PresetListParameterIndex(ROCParams* args, ROCParam** result) {
  CDisplayPresetListMapping* d = Mapping();
  return IntField(args, result, LABEL(PresetListParameterIndex), "NewPresetListParameterIndex",
                  d ? static_cast<int32_t>(d->PresetListParameterIndex()) : 0, [d](int32_t value) {
                    // The upper half of the same word, so storing 5 in 0x00020003 gives 0x00050003
                    // and the list position stays 3.
                    if (d) d->IndexWord = WithField(d->IndexWord, 0xFFFF0000u, 16, value);
                  });
}

int PepKivoDisplayPresetListMapping::DestinationParameterUUID(ROCParams* args, ROCParam** result) {
  CDisplayPresetListMapping* d = Mapping();
  return TextField(args, result, LABEL(DestinationParameterUUID), "NewUuid",
                   d ? UuidText(d->DestinationParameterUUID) : "", [d](const char* text) {
                     // SetUuidFromText keeps the context id, which belonged to the earlier
                     // destination, so it is cleared here once the new UUID is in. A text that is
                     // no UUID changes neither part, and the call still answers the old UUID
                     // without an error.
                     if (d && SetUuidFromText(d->DestinationParameterUUID, text))
                       d->DestinationParameterUUID.contextId = 0;
                   });
}
#undef LABEL
