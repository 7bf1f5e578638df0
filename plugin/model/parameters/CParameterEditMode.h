#pragma once
// Its value word is mirrored in the edit-mode word that the menu items read.

#include "plugin/model/parameters/CParameter.h"

class CParameterEditMode : public CParameter {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeParameterEditMode;

  CParameterEditMode();

  uint32_t GetObjectType() const override { return kObjectType; }
  int Read(WordStream& stream) override;
  void OnChanged() override;

  static CPersistent* Create();
};
