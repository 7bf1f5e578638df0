#pragma once
// The number of parts in use, set by the part setup (0 outside multi mode).

#include "plugin/model/parameters/CParameter.h"

class CParameterPartCount : public CParameter {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeParameterPartCount;

  CParameterPartCount();

  uint32_t GetObjectType() const override { return kObjectType; }

  static CPersistent* Create();
};
