#pragma once
#include "plugin/menu/items/CMenuParameterItem.h"
#include "plugin/menu/pages/PageKey.h"

class CMenuControlHandler;
class CMenuPage;

// A parameter item whose parameter holds the key of another parameter. With
// DisplayMode 10 or more it is a picker: it browses a page of the
// performance (the root page, held busy while browsed) and writes the key of
// the parameter picked there into its parameter.
class CMenuPerformanceParameterItem : public CMenuParameterItem {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeMenuPerformanceParameterItem;

  CMenuPerformanceParameterItem() = default;
  ~CMenuPerformanceParameterItem() override;

  uint32_t GetObjectType() const override { return kObjectType; }
  const char* GetTempDispatchName() const override { return "PepKivoMenuPerformanceParameterItem"; }
  // The root key word, then the parameter item's body.
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;
  int Execute(CMenuCommand* command, CMenuEvent* event) override;
  void Render(char* buffer, int width) override;

  CParameter* GetParameter() override;
  void ForgetModule(CModule* module) override;
  void ForgetPage(CMenuPage* page) override;

  bool IsPicker() const { return DisplayMode >= kIndirectModes; }
  CMenuPage* RootPage() const { return rootPage_; }
  // Finds the root key's page when none is browsed (step 1 of every picker
  // command).
  void FindRootPage();
  // Whether the picker may pick an item: present, no SubMenuClk, a parameter
  // item with a parameter.
  static bool IsPickable(CMenuItem* item);

  static CPersistent* Create();

  PageKey RootKey = 0;

 private:
  int PickerCodes(CMenuCommand* command, CMenuEvent* event, bool* handled);
  // Makes a page the root page (busy, lines loaded) in place of the one
  // browsed; null releases.
  void SetRootPage(CMenuPage* page);
  void ReleaseRootPage();
  void StepInRoot(int32_t step);
  void Pick(CMenuEvent* event);
  void EnterSubPage(CMenuItem* focused);
  static CMenuControlHandler* SelectHandler(CMenuItem* item);

  CMenuPage* rootPage_ = nullptr;
};
