#pragma once
// Chooses the part whose presets carry the master lists (the master module's
// list 7 and the lists of ContextIDs 110 and 111): in multi mode only that
// part's links to them are active; outside it every part's are.

#include "plugin/model/parameters/CParameter.h"

class CParameterMasterPart : public CParameter {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeParameterMasterPart;

  CParameterMasterPart();

  uint32_t GetObjectType() const override { return kObjectType; }
  void OnChanged() override;

  static CPersistent* Create();
};
