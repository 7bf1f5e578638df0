#pragma once
#include <cstdint>

#include "plugin/menu/commands/CMenuCommandTarget.h"

class CMenuLine;
class CMenuPage;
class Variant;
struct UuidRef;

// A field of a menu line: a run of columns in which the item shows
// something, with alignment, a cursor, selection and visibility, and the
// shared steps of editing a name one character at a time.
class CMenuItem : public CMenuCommandTarget {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeMenuItem;

  static constexpr uint32_t kDefaultLayout = 0x31000000;
  static constexpr uint32_t kRelayMark = 1u << 23;
  static constexpr uint32_t kAlignmentShift = 24;
  static constexpr uint32_t kAlignmentMask = 0x0F000000;
  static constexpr uint32_t kSelectable = 1u << 28;
  static constexpr uint32_t kVisible = 1u << 29;
  static constexpr uint32_t kSubMenu = 1u << 30;
  static constexpr uint32_t kSubMenuClk = 1u << 31;
  static constexpr uint32_t kEditing = 1u << 31;

  enum Alignment : uint32_t { kLeft = 1, kRight = 2, kCentre = 3, kZeroFill = 4 };

  CMenuItem() = default;
  ~CMenuItem() override;

  uint32_t GetObjectType() const override { return kObjectType; }
  const char* GetTempDispatchName() const override { return "PepKivoMenuItem"; }
  // The target's body and the layout word.
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;
  int Execute(CMenuCommand* command, CMenuEvent* event) override;
  bool HasFocus() override;

  // The operations an item adds, in this order. Render draws into the
  // field's first column with the columns available (already within the 40
  // of the line): here only a name being edited.
  virtual void Render(char* buffer, int width);
  virtual CModule* GetModule() { return OwnerModule; }
  // The module a key names as items name modules: the owner module for an
  // empty key, else a module of the owner's performance, by context id
  // where the UUID is zero, by UUID otherwise.
  CModule* ModuleOfKey(const UuidRef& key) const;
  virtual bool IsParameterItem() const { return false; }
  virtual void Show() {}
  virtual void Hide() {}

  int32_t StartPos() const { return static_cast<int32_t>(Layout & 0xFF); }
  int32_t EndPos() const { return static_cast<int32_t>((Layout >> 8) & 0xFF); }
  void SetColumns(int32_t start, int32_t end);
  uint32_t GetAlignment() const { return (Layout & kAlignmentMask) >> kAlignmentShift; }
  void SetAlignment(uint32_t alignment);
  bool IsSelectable() const { return (Layout & kSelectable) != 0; }
  bool IsVisible() const { return (Layout & kVisible) != 0; }
  int32_t CursorPos() const { return static_cast<int32_t>(EditWord & 0xFF); }
  void SetCursorPos(int32_t column) { EditWord = (EditWord & ~0xFFu) | (static_cast<uint32_t>(column) & 0xFF); }
  bool IsEditing() const { return (EditWord & kEditing) != 0; }

  void RenderText(const Variant& text, char* buffer, int width);
  void RenderText(const char* text, char* buffer, int width);
  void RenderNumber(int32_t value, char* buffer, int width);

  void StepNameCharacter(const Variant& text, int32_t delta);
  void StepNameCharacter(const char* text, int32_t delta);
  void FinishNameEdit(Variant& out);
  void CancelNameEdit() { EditWord &= ~kEditing; }

  CMenuLine* Line() const;
  CMenuPage* Page() const;

  static CPersistent* Create();

  uint32_t Layout = kDefaultLayout;
  uint32_t EditWord = 0;

 private:
  // Moves the written characters as the alignment says; answers the shift.
  int Align(char* buffer, int length, int width);
};
