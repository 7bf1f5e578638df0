#pragma once
#include "plugin/core/values/UuidRef.h"
#include "plugin/menu/items/ParameterItemBase.h"

// An item that shows and edits a parameter named by its key, in any module
// of the performance. It has no element index.
class CMenuExternalParameterItem : public ParameterItemBase {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeMenuExternalParameterItem;

  uint32_t GetObjectType() const override { return kObjectType; }
  const char* GetTempDispatchName() const override { return "PepKivoMenuExternalParameterItem"; }
  // The item's body, the DisplayMode word and the parameter key.
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;
  int Execute(CMenuCommand* command, CMenuEvent* event) override;

  void SetElementIndex(int32_t) override {}
  int32_t GetElementIndex() const override { return -1; }
  CParameter* GetParameter() override;

  static CPersistent* Create();

  UuidRef ParameterKey;
};
