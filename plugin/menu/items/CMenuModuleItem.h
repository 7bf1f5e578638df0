#pragma once
#include "plugin/core/values/UuidRef.h"
#include "plugin/menu/items/CMenuItem.h"

// An item that shows a module of the performance, named by its key, and
// steps through the modules that pass the filter its DisplayMode chooses.
class CMenuModuleItem : public CMenuItem {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeMenuModuleItem;

  uint32_t GetObjectType() const override { return kObjectType; }
  const char* GetTempDispatchName() const override { return "PepKivoMenuModuleItem"; }
  // The item's body, the DisplayMode word and the module key.
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;
  int Execute(CMenuCommand* command, CMenuEvent* event) override;
  void Render(char* buffer, int width) override;
  // An empty key names the owner module; a zero UUID with a ContextID the
  // performance's module there; otherwise the module of the key.
  CModule* GetModule() override;

  bool MatchesModuleFilter(int32_t contextID) const;

  static CPersistent* Create();

  UuidRef ModuleKey;

 private:
  void StepModule(int32_t direction);
  CModule* SourceModule(CMenuCommand* command);
  void SetKeyContextID(int32_t contextID);
};
