#pragma once
#include <cstdint>

#include "plugin/core/objects/CPersistent.h"
#include "plugin/core/values/VariantArray.h"

// What travels down the menu tree: a front-panel control code or one of the
// menu's own codes (MenuCodes.h), a step size and arguments.
class CMenuEvent : public CPersistent {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeMenuEvent;

  CMenuEvent() = default;
  CMenuEvent(int32_t code, int32_t step) : Code(code), Step(step) {}

  uint32_t GetObjectType() const override { return kObjectType; }
  // The body is the code word alone.
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;

  static CPersistent* Create();

  int32_t Code = 0;
  // 1, or -1 while a handler with FullStep runs its commands.
  int32_t Step = 1;
  VariantArray Arguments;
};
