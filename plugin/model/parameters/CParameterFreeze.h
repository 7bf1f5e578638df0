#pragma once
// Freezes or releases one freeze group of every preset list of the
// performance: frozen parameters keep their values when presets are
// recalled, and links of that group stop being restored.

#include "plugin/model/parameters/CParameter.h"

class CParameterFreeze : public CParameter {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeParameterFreeze;

  CParameterFreeze();

  uint32_t GetObjectType() const override { return kObjectType; }
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;
  const char* GetTempDispatchName() const override { return "PepKivoParameterFreeze"; }
  void OnChanged() override;

  int32_t FreezeGroup = -1;

  static CPersistent* Create();
};
