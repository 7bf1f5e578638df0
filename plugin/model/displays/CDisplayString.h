#pragma once
#include "plugin/core/values/Variant.h"
#include "plugin/core/values/VariantArray.h"
#include "plugin/model/displays/CDisplayValue.h"

// A display that names listed values: Values are ascending thresholds, and
// Strings the texts shown for them.
class CDisplayString : public CDisplayValue {
 public:
  static constexpr uint32_t kObjectType = kDisplayStringType;

  uint32_t GetObjectType() const override { return kObjectType; }
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;
  const char* GetTempDispatchName() const override { return "PepKivoDisplayString"; }

  int FormatDisplayValue(char* buffer, int size) override;
  bool UpdateRangedValueFromParameter(int32_t index) override;
  bool UpdateParameterValueFromRanged(int32_t index) override;

  void AddString(const Variant& text);
  void AddValue(int32_t value);

  static CPersistent* Create();

  VariantArray Values;
  VariantArray Strings;
};
