#pragma once
#include <cstdint>

#include "plugin/menu/display/ParameterWatcher.h"
#include "plugin/menu/items/CMenuItem.h"

class CDisplayBase;
class CMenuPage;
class CParameter;

// What the three parameter items share: watching the parameter they show,
// rendering it in one of six ways, and the commands that change it through
// its display value object. The classes differ in how they name their
// parameter (GetParameter).
class ParameterItemBase : public CMenuItem, public ParameterWatcher {
 public:
  // Render modes (DisplayMode modulo 10).
  enum RenderMode : int32_t { kName = 0, kShortName = 1, kValue = 2, kUnit = 3, kBar = 4, kElement = 5 };
  // A DisplayMode of this or more shows the parameter named by the key that
  // the item's own parameter holds (and makes a picker of the performance
  // parameter item).
  static constexpr int32_t kIndirectModes = 10;

  ParameterItemBase();
  ParameterItemBase(const ParameterItemBase&) = delete;
  ParameterItemBase& operator=(const ParameterItemBase&) = delete;
  ~ParameterItemBase() override;

  bool IsParameterItem() const override { return true; }
  void Render(char* buffer, int width) override;
  int Execute(CMenuCommand* command, CMenuEvent* event) override;
  void Show() override;
  void Hide() override;
  void OnParameterChanged(CParameter* parameter) override;

  // The operations the parameter items add, in this order.
  virtual void SetElementIndex(int32_t index) { elementIndex_ = index; }
  virtual int32_t GetElementIndex() const { return elementIndex_; }
  virtual CParameter* GetParameter() = 0;
  virtual void OnParameterChanged();

  // With DisplayMode below 10 the item's parameter; from 10 on the
  // parameter named by the object key that its value holds.
  CParameter* GetShownParameter();
  CDisplayBase* GetDisplayObject();
  // Writes the display object's ranged value into the parameter; when it
  // changed, the item hears event 6 with the parameter as argument.
  void ApplyRangedValue();
  // The item hears event 7.
  void NotifyValueStepped();

  // The item's module is taken over from another item (code 24) or the
  // picker browses another module's page: a module or page that goes is
  // dropped here. The Everywhere forms tell every parameter item (the
  // display calls them when a module is cleared, a page when it is deleted).
  virtual void ForgetModule(CModule* module);
  virtual void ForgetPage(CMenuPage* page) { (void)page; }
  static void ForgetModuleEverywhere(CModule* module);
  static void ForgetPageEverywhere(CMenuPage* page);

  // Argument n of a parameter command as a number: an integer as it is, a
  // float truncated, anything else the fallback.
  static int32_t NumberArgument(const CMenuCommand* command, int32_t n, int32_t fallback);
  static bool HasNumberArgument(const CMenuCommand* command, int32_t n);
  // The parameter that a key held in a value names (in the performance of
  // the module); null when the value is no non-empty object key.
  static CParameter* ParameterOfKey(const Variant& value, CModule* module);

  // Bar graph characters: the full cell and the partial cells by fifths.
  static constexpr char kFullCell = 0x0F;
  static constexpr char kPartialCells[5] = {0x08, 0x0C, 0x0D, 0x0E, 0x0F};
  // The bar of a value in min..max over width cells: only the field's
  // cells are written; below min or over an empty range none.
  static void RenderBar(double value, double min, double max, char* buffer, int width);

 protected:
  // The codes all three classes share (22, 23, 26, 32-35, 72, 100);
  // *handled tells whether the code is one of them. The answer is final:
  // after a code that may delete this item (a slot change), nothing of the
  // item is touched.
  int SharedCodes(CMenuCommand* command, CMenuEvent* event, bool* handled);
  // The shared codes, then CMenuItem's.
  int ExecuteShared(CMenuCommand* command, CMenuEvent* event);
  // Renders the shown parameter by DisplayMode (no name edit).
  void RenderParameter(char* buffer, int width);
  // Ends a name edit.
  void EndNameEdit() { CancelNameEdit(); }

  int32_t elementIndex_ = 0;

 private:
  void CopyFromReturnPage(CParameter* parameter);
  void ToggleMinMax(CParameter* parameter, CDisplayBase* display);
  void SetValueTo(CParameter* parameter, CDisplayBase* display, int32_t value);
  void StepValue(CParameter* parameter, CDisplayBase* display, CMenuCommand* command, CMenuEvent* event);
  void GoToParameterPage(CParameter* parameter, CMenuCommand* command);
  void StepElement(CParameter* parameter, CDisplayBase* display, CMenuCommand* command, CMenuEvent* event);
  void StoreSettingsWord(CParameter* parameter);
};
