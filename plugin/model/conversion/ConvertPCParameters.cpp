/*
 * Turns host parameters into module parameters, in order, until one fails. ConvertPCParameter
 * fills flags, ranges, names, key and value from the host object and its pad; MakeDisplayValue
 * then builds on those fields, so it runs last. Failure travels as an exception to
 * ConvertPCParameters, which shows it and answers false.
 */
#include "plugin/model/conversion/ConvertPCParameters.h"

#include <cstring>
#include <memory>

#include "platform/base/objects/PepDispatch.h"
#include "platform/base/objects/RODModule.h"
#include "plugin/model/displays/CDisplayValue.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/conversion/ROCParamToVariant.h"
#include "plugin/model/parameters/ValueKinds.h"
#include "plugin/model/parameters/FieldBits.h"
#include "plugin/model/presets/PackedText.h"

namespace {

constexpr int kMaxDecimalPlaces = 15;

// 10^d, exact for every d a format word can hold.
double PowerOfTen(uint32_t d) {
  double power = 1.0;
  // A d of 2 gives 100 and a d of 0 gives 1; anything above 15 stops at 10^15.
  for (uint32_t i = 0; i < d && i < static_cast<uint32_t>(kMaxDecimalPlaces); ++i) power *= 10.0;
  return power;
}

uint32_t WordOf(const ROCParam& value) {
  // A float hands over its bit pattern, not a rounded number: 2.0f becomes 0x40000000. Other types
  // are read as integers.
  if (value.Type() == ROC_FLOAT) {
    const float f = value.Float();
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
  }
  return static_cast<uint32_t>(value.Int());
}

// The first object linked to the pad whose script wrapper is a text controller.
const RIOObject* TextController(const std::vector<RIOObject*>& links) {
  for (const RIOObject* object : links) {
    // The kind is asked of the script wrapper, because the host object's C++ type does not show
    // it. Null links are passed over.
    if (object && PepIsKindOf(object->GetDispatch(true), "ScriptTextController")) return object;
  }
  return nullptr;
}

// Step 10: the parameter's display value object.
void MakeDisplayValue(CParameter* p, const ROCParameter& host) {
  auto* display = new CDisplayValue();
  p->SetDisplayObject(display);
  display->SetParameter(p);
  // Moves the curve bits from the parameter's flags into the curve field of the display format.
  display->Format = WithField(display->Format, CDisplayBase::kCurveMask, CDisplayBase::kCurveShift,
                                         static_cast<int32_t>(p->Flags & CParameter::kRangedCurveMask));
  const RIOObject* controller = nullptr;
  const std::vector<RIOObject*>* links = host.pad->LinkHolder();
  // Only a value that fits in one word qualifies; text and arrays must not be overwritten by a
  // single word.
  const bool single = !p->Value.HasPayload() && !p->Value.IsVariantArray();
  if (links && single) {
    if (const ROCParam* held = host.pad->HeldValue()) ValueKinds::SetValueWord(p->Value, WordOf(*held));
    controller = TextController(*links);
  }
  // A variable the controller lacks leaves the display's own default in place; the parameter's
  // range is used only when there is no controller at all.
  if (controller) {
    if (const ROCParam* v = controller->GetVariable("Intensity", -1)) display->Intensity = v->Float();
    if (const ROCParam* v = controller->GetVariable("Min", -1)) display->RangeMin = v->Int();
    if (const ROCParam* v = controller->GetVariable("Max", -1)) display->RangeMax = v->Int();
    if (const ROCParam* v = controller->GetVariable("Step", -1))
      display->EncoderSteps = v->Int() != 0 ? static_cast<float>(v->Int()) : 1.0f;
    if (const ROCParam* v = controller->GetVariable("Invert", -1)) {
      // The two flags are always opposites: Invert 1 clears the output flag and sets the input
      // flag.
      display->Format = WithFlag(display->Format, CDisplayBase::kInvertOutput, v->Int() == 0);
      display->Format = WithFlag(display->Format, CDisplayBase::kInvertInput, v->Int() != 0);
    }
  } else {
    // Conversion sets both invert flags of the parameter together, so reading one is enough.
    const bool invertOutput = (p->Flags & CParameter::kInvertOutput) != 0;
    display->Intensity = p->Intensity;
    display->RangeMin = p->RangeMin;
    display->RangeMax = p->RangeMax;
    display->Format = WithFlag(display->Format, CDisplayBase::kInvertOutput, !invertOutput);
    display->Format = WithFlag(display->Format, CDisplayBase::kInvertInput, invertOutput);
  }
  // Must come last, since it works from the range and format set above: 20 in 0 to 100 with
  // inverted output gives 80.
  display->UpdateRangedValueFromParameter(-1);
}

}  // namespace

CParameter* ConvertPCParameter(RIOObject* hostObject, RODModule* root, bool makeDisplayValue) {
  auto* host = dynamic_cast<ROCParameter*>(hostObject);
  // An object that is null or of another type fails the same way as a missing pad, only without a
  // name to report.
  if (!host || !host->pad) throw KivoConversionException{1, {host ? host->GetName() : ""}};
  // Held by a unique_ptr so that an exception further down frees the half-filled parameter.
  auto p = std::make_unique<CParameter>();
  // Only the curve bits of the taper are kept, so 0x23 leaves 3.
  p->Flags = (host->taper & CParameter::kRangedCurveMask) |
             (host->invert != 0 ? CParameter::kInvertInput | CParameter::kInvertOutput : 0);
  // Ranges are stored as scaled integers: with 2 decimal places 0.5 becomes 50 and 2.25 becomes
  // 225. Without places 2.25 is cut to 2, and results outside 32 bits stop at the limits.
  const double scale = PowerOfTen(host->DecimalPlaces());
  p->RangeMin = ValueKinds::SaturateToInt32(scale * host->minimum);
  p->RangeMax = ValueKinds::SaturateToInt32(scale * host->maximum);
  p->Intensity = static_cast<float>(host->intensity);
  SetPackedText(p->ShortName, CParameter::kShortNameChars,
                           host->label.empty() ? host->GetName() : host->label.c_str());
  SetPackedText(p->Name, CParameter::kNameChars, host->GetName());
  hvUuid uuid;
  std::memcpy(uuid.bytes, host->keyUuid, 16);
  p->Key.SetUuid(uuid);
  // Context id 0 stands for the root module and is also used when the parameter has no module.
  p->Key.contextId = host->module == root || !host->module ? 0u : static_cast<uint32_t>(host->module->ContextID());
  Variant value;
  // A pad that holds nothing leaves the variant in its initial state, and that is what gets set.
  if (const ROCParam* held = host->pad->HeldValue()) ROCParamToVariant(*held, value);
  p->SetValue(value);
  if (makeDisplayValue) MakeDisplayValue(p.get(), *host);
  // From here the caller owns the parameter.
  return p.release();
}

bool ConvertPCParameters(CModule* module, RODModule* root, const std::vector<RIOObject*>& hostParameters,
                         bool makeDisplayValues) {
  try {
    for (RIOObject* host : hostParameters) {
      CParameter* p = ConvertPCParameter(host, root, makeDisplayValues);
      // Added only after its conversion is complete, so a parameter that fails never enters the
      // module.
      module->AddParameter(p);
    }
    return true;
  } catch (const KivoConversionException& failure) {
    ShowConversionError(failure);
    return false;
  }
}
