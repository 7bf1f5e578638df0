#pragma once
#include "plugin/model/displays/CDisplayBase.h"

// A numeric display: a range, its own taper and the unit texts.
class CDisplayValue : public CDisplayBase {
 public:
  static constexpr uint32_t kObjectType = kDisplayValueType;

  uint32_t GetObjectType() const override { return kObjectType; }
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;
  const char* GetTempDispatchName() const override { return "PepKivoDisplayValue"; }

  int32_t GetRangeMin() const override { return RangeMin; }
  int32_t GetRangeMax() const override { return RangeMax; }
  bool Step(int32_t ticks, float speed, int32_t cursor) override;
  int FormatDisplayValue(char* buffer, int size) override;
  bool UpdateRangedValueFromParameter(int32_t index) override;
  bool UpdateParameterValueFromRanged(int32_t index) override;

  // Position of RangedValue around the middle of the range (0 lies at 0.5).
  double SymmetricPosition() const;
  // RangedValue normalised to 0..1 (symmetric when the parameter is).
  double Position() const;

  static CPersistent* Create();

  int32_t RangeMin = 0;
  int32_t RangeMax = 0x7FFFFFFF;
  float Intensity = 100.0f;

 protected:
  // Reads the body of CDisplayValue without the encoder step adjustment.
  void ReadValueBody(WordStream& stream);
  // The parameter's value as a word: its integer, or the word at index of
  // an array value.
  bool ParameterWord(int32_t index, int32_t* word) const;
  // Gives the parameter a new word: an integer value gets it with OnChanged
  // and Send, an array value at index with Send only.
  bool ApplyParameterWord(int32_t index, int32_t word, bool arrayAnswersTrue);
  // Step rule 1: movement against the accumulated one clears it.
  void ClearOnReversal(int32_t ticks);
  // Step rules 2 and 3: the speed factor from a choice of n positions (the
  // range, or a count of entries, which scales also when it is 0), then the
  // accumulator grows.
  void Accumulate(int32_t ticks, float speed, int64_t n, bool scaleWhenEmpty);
  // Step 4: takes truncate(RangedValue + accumulator) when it differs.
  bool TakePosition(int64_t position);
  int64_t Target() const;
  int FormatNumber(char* buffer, int size) const;
};

double DisplayTaper(const CDisplayValue& display, float x, int inverse);

// Clamps a stepped position over n choices: first to 0..n - 1 (at or above n
// gives n - 1, below 0 gives 0), then to lo..hi.
int64_t ClampChoicePosition(int64_t position, int64_t n, int32_t lo, int32_t hi);
