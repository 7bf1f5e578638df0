#pragma once
// Chooses the part whose presets carry the master effects (ContextIDs 100 to
// 102, and the performance's list 4): in multi mode only that part's links to
// them are active; outside it every part's are.

#include "plugin/model/parameters/CParameter.h"

class CParameterEffectPart : public CParameter {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeParameterEffectPart;

  CParameterEffectPart();

  uint32_t GetObjectType() const override { return kObjectType; }
  void OnChanged() override;

  static CPersistent* Create();
};
