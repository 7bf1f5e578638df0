#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "plugin/core/objects/CPersistent.h"
#include "plugin/model/parameters/ParameterTaper.h"

class CParameter;

// Object type ids of the display value objects.
enum DisplayObjectType : uint32_t {
  kDisplayStringType = 15,
  kDisplayValueType = 16,
  kPresetListMappingType = 36,
  kDirMappingType = 42,
};

// A parameter's face on the front panel: its position as a whole number
// (RangedValue) within a display range, moved by encoder ticks, shown as text
// and converted to and from the parameter's value. The parameter owns it.
class CDisplayBase : public CPersistent {
 public:
  // Bits of Format.
  static constexpr uint32_t kUnitMask = 0xFF;
  static constexpr uint32_t kUnitCharsShift = 8;
  static constexpr uint32_t kFltPntShift = 16;
  static constexpr uint32_t kFltPntMask = 0xFu << kFltPntShift;
  static constexpr uint32_t kCurveShift = 20;
  static constexpr uint32_t kCurveMask = 0x1Fu << kCurveShift;
  static constexpr uint32_t kInvertInput = 1u << 25;
  static constexpr uint32_t kInvertOutput = 1u << 26;
  static constexpr uint32_t kSync = 1u << 27;
  static constexpr uint32_t kIsHex = 1u << 28;

  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;
  const char* GetTempDispatchName() const override { return "PepKivoDisplayBase"; }

  virtual int32_t GetRangeMin() const { return 0; }
  virtual int32_t GetRangeMax() const { return 0; }
  virtual bool Step(int32_t ticks, float speed, int32_t cursor) = 0;
  // Writes at most size characters, with a terminator when it fits; answers
  // the characters placed.
  virtual int FormatDisplayValue(char* buffer, int size) = 0;
  virtual void SetParameter(CParameter* parameter);
  virtual bool UpdateRangedValueFromParameter(int32_t index) = 0;
  virtual bool UpdateParameterValueFromRanged(int32_t index) = 0;

  int GetUnitText(char* buffer, int size) const;
  // What the display shows, then a space and the unit's name when it has one.
  bool PrintText(std::string& text) override;
  uint32_t Unit() const { return Format & kUnitMask; }
  uint32_t FltPntIndex() const { return (Format & kFltPntMask) >> kFltPntShift; }
  // The display's curve and mirrors with the given intensity.
  TaperShape Taper(float intensity) const;
  CParameter* Parameter() const { return parameter_; }
  // Points the display at a parameter without computing its position.
  void BindParameter(CParameter* parameter) { parameter_ = parameter; }

  uint32_t Format = 0;
  int32_t RangedValue = 0;
  float EncoderSteps = 1.0f;
  float StepAccumulator = 0.0f;

 protected:
  CParameter* parameter_ = nullptr;
};

// Reads a parameter's stored display object. Only display value objects are
// kept; another stored object is deleted and reported as a serialisation error.
CDisplayBase* ReadDisplayObject(WordStream& stream);

// Writes text into a display buffer: at most size characters, a terminator
// when it fits. Answers the characters placed.
int PutDisplayText(char* buffer, int size, const char* text);
