/*
 * Holds what the display value objects share: their stored words, the link to a parameter, the
 * taper settings packed in Format, and text output. SetParameter binds a parameter and has the
 * derived class compute its position. PrintText joins the derived class's text with the unit name,
 * going by character counts because a full buffer has no terminator.
 */
#include "plugin/model/displays/CDisplayBase.h"

#include <cstring>

#include "plugin/core/objects/CoreError.h"
#include "plugin/core/streams/WordStream.h"
#include "plugin/core/objects/ObjectStream.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/StreamBounds.h"

namespace {

const char* const kUnitNames[16] = {"",    "Hz", "ms", "dB", "dB",  "dB", "kHz", "sec",
                                    "spl", "BPM", "%", "",   "R",  "deg", "",    ""};

// Guards the cast in ReadDisplayObject; a display class whose id is not listed here has its stored
// objects deleted on reading.
bool IsDisplayType(uint32_t type) {
  return type == kDisplayStringType || type == kDisplayValueType || type == kPresetListMappingType ||
         type == kDirMappingType;
}

}  // namespace

int CDisplayBase::Read(WordStream& stream) {
  CPersistent::Read(stream);
  uint32_t words[2] = {};
  // The order is Format, then the bits of EncoderSteps, and must match Write. RangedValue is not
  // stored.
  stream.ReadWords(words, 2);
  Format = words[0];
  EncoderSteps = FloatFromBits(words[1]);
  return 1;
}

void CDisplayBase::Write(WordStream& stream) {
  CPersistent::Write(stream);
  const uint32_t words[2] = {Format, FloatBits(EncoderSteps)};
  stream.WriteWords(words, 2);
}

void CDisplayBase::SetParameter(CParameter* parameter) {
  // The position is not recomputed for the same parameter, and so not after BindParameter with
  // that pointer either.
  if (parameter == parameter_) return;
  parameter_ = parameter;
  UpdateRangedValueFromParameter(-1);
}

TaperShape CDisplayBase::Taper(float intensity) const {
  TaperShape shape;
  // Bits 20 to 24 hold the curve: a Format of 0x00300000 gives 3.
  shape.curve = (Format & kCurveMask) >> kCurveShift;
  shape.invertInput = (Format & kInvertInput) != 0;
  shape.invertOutput = (Format & kInvertOutput) != 0;
  shape.intensity = intensity;
  return shape;
}

int CDisplayBase::GetUnitText(char* buffer, int size) const {
  // Units beyond the table have no name.
  const uint32_t unit = Unit();
  return PutDisplayText(buffer, size, unit < 16 ? kUnitNames[unit] : "");
}

bool CDisplayBase::PrintText(std::string& text) {
  char shown[128];
  const int count = FormatDisplayValue(shown, static_cast<int>(sizeof shown) - 1);
  text.assign(shown, static_cast<size_t>(count > 0 ? count : 0));
  char unit[64];
  const int unitCount = GetUnitText(unit, static_cast<int>(sizeof unit) - 1);
  if (unitCount > 0) text.append(" ").append(unit, static_cast<size_t>(unitCount));
  return true;
}

int PutDisplayText(char* buffer, int size, const char* text) {
  if (buffer == nullptr || size <= 0) return 0;
  const size_t length = std::strlen(text);
  // With size 3, "kHz" fills the buffer without a terminator; with size 4 the same 3 characters
  // are followed by one.
  const int count = length < static_cast<size_t>(size) ? static_cast<int>(length) : size;
  std::memcpy(buffer, text, static_cast<size_t>(count));
  if (count < size) buffer[count] = '\0';
  return count;
}

CDisplayBase* ReadDisplayObject(WordStream& stream) {
  CPersistent* object = ReadObject(stream, 0);
  if (object == nullptr) return nullptr;
  if (!IsDisplayType(object->GetObjectType())) {
    // Never keep another class where a display value object belongs.
    object->Delete();
    ReportCoreError(kErrorSerialisation);
    return nullptr;
  }
  return static_cast<CDisplayBase*>(object);
}
