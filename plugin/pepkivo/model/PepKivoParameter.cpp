// A module parameter's fields, flags and display value object.
#include "plugin/pepkivo/model/PepKivoParameter.h"

#include "plugin/core/objects/ObjectTypeTable.h"
#include "plugin/model/displays/CDisplayBase.h"
#include "plugin/pepkivo/model/ModelScriptRows.h"

// Builds the method label passed to the field helpers, so a row and its label can't drift apart.
#define LABEL(method) "PepKivoParameter::" #method

using namespace ModelRows;

void PepKivoParameter::SetUp() {
  // Static, so the table outlives this call. The text is the name scripts use and must match their
  // spelling, including Symetric and the lower-case is... names.
  static const ScriptMethod<PepKivoParameter> methods[] = {
      {"CreateDisplayDirMapping", &PepKivoParameter::CreateDisplayDirMapping},
      {"CreateDisplayPresetListMapping", &PepKivoParameter::CreateDisplayPresetListMapping},
      {"CreateDisplayString", &PepKivoParameter::CreateDisplayString},
      {"CreateDisplayValue", &PepKivoParameter::CreateDisplayValue},
      {"DisplayObject", &PepKivoParameter::DisplayObject},
      {"DeleteDisplayObject", &PepKivoParameter::DeleteDisplayObject},
      {"RangeMin", &PepKivoParameter::RangeMin},
      {"RangeMax", &PepKivoParameter::RangeMax},
      {"Intensity", &PepKivoParameter::Intensity},
      {"Name", &PepKivoParameter::Name},
      {"ShortName", &PepKivoParameter::ShortName},
      {"RangedCurve", &PepKivoParameter::RangedCurve},
      {"InvertInput", &PepKivoParameter::InvertInput},
      {"InvertOutput", &PepKivoParameter::InvertOutput},
      {"Sync", &PepKivoParameter::Sync},
      {"DisableSend2PC", &PepKivoParameter::DisableSend2PC},
      {"NotComparable", &PepKivoParameter::NotComparable},
      {"Unit", &PepKivoParameter::Unit},
      {"Symetric", &PepKivoParameter::Symetric},
      {"MIDIEqualize", &PepKivoParameter::MIDIEqualize},
      {"MIDIController", &PepKivoParameter::MIDIController},
      {"MIDIController2", &PepKivoParameter::MIDIController2},
      {"isString", &PepKivoParameter::isString},
      {"isArray", &PepKivoParameter::isArray},
      {"isUuid", &PepKivoParameter::isUuid},
      {"isInt", &PepKivoParameter::isInt},
      {"isFloat", &PepKivoParameter::isFloat},
      {"isUndefined", &PepKivoParameter::isUndefined},
      {"isCBParameter", &PepKivoParameter::isCBParameter},
      {"isNormalParameter", &PepKivoParameter::isNormalParameter},
  };
  // A new method needs a row here and a higher kMethodCount in the header; changing only one of
  // them stops the build.
  static_assert(sizeof methods / sizeof methods[0] == kMethodCount, "one row per method");
  // The second name is the script base class.
  SetUpScriptClass<PepKivoParameter>("PepKivoParameter", "PepUnresolvedKivoParameter", methods);
}

// Shared by the four Create rows, which differ only in the type number. It replaces the
// parameter's display object and answers the new one, or null without a parameter.
int PepKivoParameter::MakeDisplay(ROCParams*, ROCParam** result, uint32_t type) {
  CParameter* parameter = Parameter();
  if (!parameter) return AnswerObject(result, nullptr);
  // Null when nothing was made or the object is not a display. The next line passes that null on,
  // so a failed creation leaves the parameter without a display.
  auto* display = dynamic_cast<CDisplayBase*>(CreateObjectByType(type));
  parameter->SetDisplayObject(display);
  // Its position is computed at the parameter's next change, not here.
  if (display) display->BindParameter(parameter);
  return AnswerObject(result, display);
}

int PepKivoParameter::CreateDisplayDirMapping(ROCParams* args, ROCParam** result) {
  return MakeDisplay(args, result, kDirMappingType);
}
int PepKivoParameter::CreateDisplayPresetListMapping(ROCParams* args, ROCParam** result) {
  return MakeDisplay(args, result, kPresetListMappingType);
}
int PepKivoParameter::CreateDisplayString(ROCParams* args, ROCParam** result) {
  return MakeDisplay(args, result, kDisplayStringType);
}
int PepKivoParameter::CreateDisplayValue(ROCParams* args, ROCParam** result) {
  return MakeDisplay(args, result, kDisplayValueType);
}

int PepKivoParameter::DisplayObject(ROCParams*, ROCParam** result) {
  CParameter* parameter = Parameter();
  // A pure read: a parameter without a display answers null and none is made.
  return AnswerObject(result, parameter ? parameter->DisplayObject : nullptr);
}

int PepKivoParameter::DeleteDisplayObject(ROCParams*, ROCParam** result) {
  // Clearing goes through the same setter as MakeDisplay, with null as the new display. Without a
  // parameter the call does nothing.
  if (CParameter* parameter = Parameter()) parameter->SetDisplayObject(nullptr);
  return AnswerNothing(result);
}

// Makes a row for a whole-number field. The value crosses the script boundary as int32_t and is
// cast back to the field's own type, so an unsigned field above 0x7FFFFFFF shows as negative in
// scripts. A wrapper without a parameter gives 0 and ignores the new value.
#define INT_FIELD_ROW(method, argName, field)                                                        \
  int PepKivoParameter::method(ROCParams* args, ROCParam** result) {                                 \
    CParameter* p = Parameter();                                                                     \
    return IntField(args, result, LABEL(method), argName, p ? static_cast<int32_t>(p->field) : 0,     \
                    [p](int32_t value) {                                                             \
                      if (p) p->field = static_cast<decltype(p->field)>(value);                      \
                    });                                                                              \
  }

// Range limits are stored as given: these rows don't compare the minimum with the maximum. Both
// controller rows use the argument name NewMIDICtrl, so only the method label tells their errors
// apart.
INT_FIELD_ROW(RangeMin, "NewRangeMin", RangeMin)
INT_FIELD_ROW(RangeMax, "NewRangeMax", RangeMax)
INT_FIELD_ROW(MIDIController, "NewMIDICtrl", MIDIController)
INT_FIELD_ROW(MIDIController2, "NewMIDICtrl", MIDIController2)

int PepKivoParameter::Intensity(ROCParams* args, ROCParam** result) {
  CParameter* p = Parameter();
  // The lambda captures the pointer itself, so it needs its own null test besides the one for the
  // value read here.
  return FloatField(args, result, LABEL(Intensity), "NewIntensity", p ? p->Intensity : 0.0f, [p](float value) {
    if (p) p->Intensity = value;
  });
}

int PepKivoParameter::Name(ROCParams* args, ROCParam** result) {
  CParameter* p = Parameter();
  // The name is a packed field of kNameChars characters, not a C string, so it is unpacked for
  // reading and packed again for writing. Both directions must use the same width.
  return TextField(args, result, LABEL(Name), "NewName", p ? PackedText(p->Name, CParameter::kNameChars) : "",
                   [p](const char* text) {
                     if (p) SetPackedText(p->Name, CParameter::kNameChars, text);
                   });
}

int PepKivoParameter::ShortName(ROCParams* args, ROCParam** result) {
  CParameter* p = Parameter();
  // Works like Name, but with the narrower limit kShortNameChars; mixing up the two constants
  // would read or write at the wrong width.
  return TextField(args, result, LABEL(ShortName), "NewShortName",
                   p ? PackedText(p->ShortName, CParameter::kShortNameChars) : "", [p](const char* text) {
                     if (p) SetPackedText(p->ShortName, CParameter::kShortNameChars, text);
                   });
}

int PepKivoParameter::RangedCurve(ROCParams* args, ROCParam** result) {
  CParameter* p = Parameter();
  // The curve sits at shift 0 of Flags, so the masked bits are already its number and need no
  // shifting.
  return IntField(args, result, LABEL(RangedCurve), "NewRangedCurve",
                  p ? static_cast<int32_t>(p->Flags & CParameter::kRangedCurveMask) : 0, [p](int32_t value) {
                    // Flags also holds the unit and the on/off flags, so the value is merged in
                    // under the mask instead of being assigned to the whole word.
                    if (p) p->Flags = WithField(p->Flags, CParameter::kRangedCurveMask, 0, value);
                  });
}

int PepKivoParameter::Unit(ROCParams* args, ROCParam** result) {
  CParameter* p = Parameter();
  // Unit() supplies the number for reading; the setter below has to name both mask and shift,
  // because the unit does not start at bit 0.
  return IntField(args, result, LABEL(Unit), "NewUnit", p ? static_cast<int32_t>(p->Unit()) : 0, [p](int32_t value) {
    if (p) p->Flags = WithField(p->Flags, CParameter::kUnitMask, CParameter::kUnitShift, value);
  });
}

// Shared by the on/off rows, each of which passes its own label, argument name and flag bit.
int PepKivoParameter::FlagRow(ROCParams* args, ROCParam** result, const char* label, const char* name,
                              uint32_t flag) {
  CParameter* p = Parameter();
  // Reads give exactly 1 or 0, whatever the position of the bit. On writing, any value but 0
  // counts as on, so setting 2 or -1 reads back as 1.
  return IntField(args, result, label, name, p && (p->Flags & flag) != 0 ? 1 : 0, [p, flag](int32_t value) {
    if (p) p->Flags = WithFlag(p->Flags, flag, value != 0);
  });
}

// LABEL has to be used inside the macro, where the method name is known; FlagRow itself only sees
// the finished text.
#define FLAG_ROW(method, argName, flag) \
  int PepKivoParameter::method(ROCParams* args, ROCParam** result) { \
    return FlagRow(args, result, LABEL(method), argName, flag);     \
  }

// These rows all work on the same Flags word as RangedCurve and Unit, so a new flag must use a bit
// outside their masks.
FLAG_ROW(InvertInput, "NewInvertInput", CParameter::kInvertInput)
FLAG_ROW(InvertOutput, "NewInvertOutput", CParameter::kInvertOutput)
FLAG_ROW(Sync, "NewSync", CParameter::kSync)
FLAG_ROW(DisableSend2PC, "NewDisableSend2PC", CParameter::kDisableSend2PC)
FLAG_ROW(NotComparable, "NewNotComparable", CParameter::kNotComparable)
FLAG_ROW(Symetric, "NewSymetric", CParameter::kSymetric)
FLAG_ROW(MIDIEqualize, "NewMIDIEqualize", CParameter::kMIDIEqualize)

#define KIND_ROW(method, test)                                          \
  int PepKivoParameter::method(ROCParams*, ROCParam** result) {         \
    CParameter* p = Parameter();                                        \
    return Answer(result, p != nullptr && (test));                      \
  }

KIND_ROW(isString, p->Value.GetType() == Variant::kTypeString)
KIND_ROW(isArray, p->Value.IsVariantArray())
KIND_ROW(isUuid, p->Value.IsObjectKey())
KIND_ROW(isInt, p->Value.IsInteger())
KIND_ROW(isFloat, p->Value.IsFloat())
KIND_ROW(isUndefined, p->Value.GetType() == Variant::kTypeEmpty)
KIND_ROW(isCBParameter, p->GetObjectType() == 49)
KIND_ROW(isNormalParameter, p->GetObjectType() == CParameter::kObjectType)
