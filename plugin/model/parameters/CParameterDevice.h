#pragma once
// A slot of the performance: its value is the name of the module loaded at
// DeviceContextID. Setting it loads that module's file into the slot; its
// value as presets store it names the module and the preset last restored in
// the module's first preset list.

#include "plugin/model/parameters/CParameter.h"

class CParameterDevice : public CParameter {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeParameterDevice;

  CParameterDevice();

  uint32_t GetObjectType() const override { return kObjectType; }
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;
  const char* GetTempDispatchName() const override { return "PepKivoParameterDevice"; }
  bool IsEqual(const Variant& value) override;
  void OnChanged() override;
  Variant& GetValue(Variant& out) override;
  void SetFromUser(const Variant& value) override;
  void SetWatched(void* menuItem) override;

  // Whether a menu item that shows the slot opens a sub-menu on a click: the
  // slot may be empty and holds a module.
  bool OpensSubMenu() const;
  // The menus tell the slot where a menu item keeps its layout word, so that
  // SetWatched can set the item's sub-menu bit; until then it sets none.
  using LayoutWordOf = uint32_t* (*)(void* menuItem);
  static void SetLayoutWordAccess(LayoutWordOf access);

  // Recomputes the part setup of the owner's performance.
  void UpdatePartSetup();

  int32_t DeviceContextID = 0;

  static CPersistent* Create();
};
