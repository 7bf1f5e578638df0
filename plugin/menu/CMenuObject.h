#pragma once
#include "plugin/core/objects/CPersistent.h"

// The root of the menu classes: a persistent object whose body is only the
// chunk list.
class CMenuObject : public CPersistent {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeMenuObject;

  uint32_t GetObjectType() const override { return kObjectType; }

  static CPersistent* Create();
};
