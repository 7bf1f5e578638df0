#pragma once
#include "plugin/core/values/Variant.h"
#include "plugin/menu/items/CMenuItem.h"

// An item that shows a text, its module's name or a drive's space, as its
// DisplayMode chooses.
class CMenuTextItem : public CMenuItem {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeMenuTextItem;

  enum Mode : int32_t {
    kModuleName = 1,
    kInternalTotal = 2,
    kInternalFree = 3,
    kCardTotal = 4,
    kCardFree = 5,
  };

  uint32_t GetObjectType() const override { return kObjectType; }
  const char* GetTempDispatchName() const override { return "PepKivoMenuTextItem"; }
  // The item's body, the DisplayMode word and the text.
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;
  void Render(char* buffer, int width) override;

  void SetText(const char* text) { Text.SetCString(text); }

  static CPersistent* Create();

  Variant Text;
};

// The module's display name, or its name when the display name is empty.
const Variant& ShownModuleName(const CModule& module);
