#pragma once
// A parameter whose changes run a handler of the controller it is bound to
// (the MIDI engine, its arpeggiators and step sequencers, the entry-list
// editor). Nothing of the binding is stored: it is made by the controller's
// binding table after a load.

#include "plugin/model/parameters/CModuleController.h"
#include "plugin/model/parameters/CParameter.h"

class CCallbackParameter : public CParameter {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeCallbackParameter;

  uint32_t GetObjectType() const override { return kObjectType; }
  void OnChanged() override;

  static CPersistent* Create();

  ControllerHandler Handler = nullptr;
  CModuleController* Controller = nullptr;
};
