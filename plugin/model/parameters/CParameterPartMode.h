#pragma once
// A part's mode as its presets store it (0 off, 1 arpeggiator, 5 step
// sequencer), kept in step with the MIDI module's part-mode parameter and the
// part's link to its tool's preset list.

#include "plugin/model/parameters/CParameter.h"

class CParameterPartMode : public CParameter {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeParameterPartMode;

  CParameterPartMode();

  uint32_t GetObjectType() const override { return kObjectType; }
  Variant& GetValue(Variant& out) override;
  void SetFromUser(const Variant& value) override;
  bool IsEqual(const Variant& value) override;

  static CPersistent* Create();
};
