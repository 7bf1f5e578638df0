#pragma once
// Switches between single mode and multi mode (value not 0): loads or
// unloads the multi module and the parts, then sets up the parts anew and
// shows the matching page.

#include "plugin/model/parameters/CParameter.h"

class CParameterMultiMode : public CParameter {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeParameterMultiMode;

  CParameterMultiMode();

  uint32_t GetObjectType() const override { return kObjectType; }
  void OnChanged() override;
  // Shows page 10 in multi mode, else page 0; with reset the display first
  // forgets its current page.
  void ShowPage(bool reset);

  static CPersistent* Create();
};
