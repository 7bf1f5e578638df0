#pragma once
#include <cstdint>

#include "plugin/menu/commands/CMenuCommandTarget.h"
#include "plugin/model/displays/PerformanceDisplay.h"

class CMenuItem;
class CMenuPage;
class CParameter;
class CPerformance;

// The display's operations, declared for the classes that reach the display
// through its base; only CMenuDisplay is ever made.
class CMenuDisplayBase : public CMenuCommandTarget {
 public:
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void Redraw() = 0;
  virtual void RequestRedraw() = 0;
};

// The front-panel display of a performance: two lines of 40 characters that
// show one page of the current module. It is the root of the menu tree:
// events enter through it and commands nobody below took end at it.
class CMenuDisplay : public CMenuDisplayBase, public PerformanceDisplay {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeMenuDisplay;
  static constexpr int32_t kMaxWatches = 32;
  static constexpr const char* kInvalidPage = "!!!Invalid MenuPage!!!";

  struct WatchEntry {
    CParameter* parameter = nullptr;
    CMenuItem* item = nullptr;
  };

  CMenuDisplay() = default;
  ~CMenuDisplay() override;

  uint32_t GetObjectType() const override { return kObjectType; }
  const char* GetTempDispatchName() const override { return "PepKivoDisplay"; }
  // The target's body and the page id; after reading the page id is -1.
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;

  bool HandleEvent(CMenuEvent* event) override;
  int Execute(CMenuCommand* command, CMenuEvent* event) override;
  bool HasFocus() override { return true; }
  void Attach(CModule* module, CMenuCommandTarget* parent) override;
  bool IsDisplay() const override { return true; }
  void NotifyPresetRestored(CPersistent* presetList) override;

  void BeginUpdate() override;
  void EndUpdate() override;
  void Redraw() override;
  void RequestRedraw() override;

  // What the data model asks of its display.
  void NotifyParameterChanged(CParameter* parameter) override;
  void UnwatchParameter(CParameter* parameter) override;
  CModule* CurrentModule() override { return OwnerModule; }
  void ShowStartPage() override;
  void ModuleCleared(CModule* module) override;
  void Attach(CPerformance* performance, CPersistent* parent) override;
  void ResetCurrentPage() override { PageId = -1; }
  void SetPanelEnabled(uint32_t flag) override;
  uint32_t IsPanelEnabled() override;
  void GoToPage(int32_t pageId, int32_t contextID, uint32_t flags) override;
  int32_t SelectControllerModule(int32_t contextID) override;

  void ReturnToPage(CMenuPage* page);
  CModule* ControllerModule() const;
  void SetCharacterMode(uint32_t mode);
  void WatchParameter(CParameter* parameter, CMenuItem* item);
  void UnwatchItem(CMenuItem* item);
  void OnPageEntered(CMenuPage* page);
  void OnPageLeft(CMenuPage*) {}
  void OnPageDeleted(CMenuPage*) {}

  // The current page: the page of the current page id in the current
  // module's page collection; null when there is none.
  CMenuPage* CurrentPage() const;
  CPerformance* Performance() const;
  int32_t WatchCount() const { return watchCount_; }
  const WatchEntry& WatchAt(int32_t index) const { return watches_[index]; }

  static CPersistent* Create();

  int32_t PageId = 0;
  bool RedrawPending = false;
  int32_t ControllerContextID = 0;
  int32_t HoldCount = 0;
  uint32_t CharacterMode = 0;

 private:
  void MoveRowLine(CMenuCommand* command);
  void ClearWatch(int32_t index);
  // Makes the page current in place of the one shown.
  void SwitchTo(CMenuPage* from, CMenuPage* to);

  WatchEntry watches_[kMaxWatches];
  int32_t watchCount_ = 0;
};
