#pragma once
#include <cstdint>

#include "plugin/core/values/PtrArray.h"
#include "plugin/menu/commands/CMenuCommandTarget.h"

class CMenuItem;
class CMenuPage;

// A row of a page: items laid out in columns of the 40-character row, one of
// them focused, the whole shifted left by a scroll offset.
class CMenuLine : public CMenuCommandTarget {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeMenuLine;

  CMenuLine() = default;
  ~CMenuLine() override;

  uint32_t GetObjectType() const override { return kObjectType; }
  const char* GetTempDispatchName() const override { return "PepKivoMenuLine"; }
  // The target's body, the item count and each item as a typed object. The
  // list ends at the first entry that is no menu item; Read then answers 0,
  // so that the page reads no further.
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;

  bool HandleEvent(CMenuEvent* event) override;
  int Execute(CMenuCommand* command, CMenuEvent* event) override;
  bool HasFocus() override;
  void Attach(CModule* module, CMenuCommandTarget* parent) override;
  void NotifyPresetRestored(CPersistent* presetList) override;

  int32_t ItemCount() const { return Items.GetCount(); }
  CMenuItem* ItemAt(int32_t index) const;
  int32_t ItemIndex(const CMenuItem* item) const { return Items.Find(item); }
  void AddItem(CMenuItem* item);
  CMenuItem* FocusedItem() const { return ItemAt(Focused); }

  CMenuItem* FirstSelectableItem() const;
  int32_t FocusFirstSelectable(bool send);
  int32_t FocusLastSelectable(bool send);
  int32_t FocusNext(int32_t step, bool send);
  int32_t FocusPrevious(int32_t step, bool send);
  bool IsItemFocused(const CMenuItem* item);
  void Render(char* buffer);
  void Show();
  void Hide();

  CMenuPage* Page() const;

  static CPersistent* Create();
  // True for the object type ids of the menu items.
  static bool IsItemType(uint32_t type);

  PtrArray Items{1};
  int32_t Focused = -1;
  int32_t Scroll = 0;

 private:
  void DeleteItems();
  bool IsSelectable(int32_t index) const;
  // The row this line is in for its focus moves.
  int32_t Row() const;
  int32_t FocusAt(int32_t index, bool send);
};
