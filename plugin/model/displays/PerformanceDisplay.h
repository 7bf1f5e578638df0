#pragma once
#include <cstdint>

class CModule;
class CParameter;
class CPerformance;
class CPersistent;

// What the data model asks of a performance's front-panel display. The menu
// display implements it; a performance without a display asks nothing.
class PerformanceDisplay {
 public:
  virtual ~PerformanceDisplay() = default;

  // Display hold: redraws requested in between run once when it is released.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void NotifyPresetRestored(CPersistent* presetList) = 0;
  // A watched parameter changed; the items that watch it refresh.
  virtual void NotifyParameterChanged(CParameter* parameter) = 0;
  // The parameter is going away: drop it from the watch list.
  virtual void UnwatchParameter(CParameter* parameter) = 0;
  // The module whose pages are shown, or null.
  virtual CModule* CurrentModule() = 0;
  virtual void ShowStartPage() = 0;
  // The module is being cleared: a display that shows it shows its start
  // page instead, and must not keep the module.
  virtual void ModuleCleared(CModule* module) {
    if (CurrentModule() == module) ShowStartPage();
  }
  virtual void Attach(CPerformance* performance, CPersistent* parent) = 0;
  // Forgets the current page, so that the next GoToPage enters its page anew.
  virtual void ResetCurrentPage() = 0;
  virtual void GoToPage(int32_t pageId, int32_t contextID, uint32_t flags) = 0;
  virtual int32_t SelectControllerModule(int32_t contextID) = 0;
  virtual void RequestRedraw() = 0;
  // The front panel's keys: off while a long run (compaction) shows its
  // progress, then back as they were. Without a panel they stay on.
  virtual void SetPanelEnabled(uint32_t) {}
  virtual uint32_t IsPanelEnabled() { return 1; }
};
