#pragma once
#include <cstdint>

#include "plugin/core/values/PtrArray.h"
#include "plugin/menu/commands/CMenuCommandTarget.h"
#include "plugin/menu/pages/PageKey.h"

class CMenuItem;
class CMenuLine;
class CPerformance;

// One screen of a module's menus: a list of lines of which two are shown,
// one in each display row, with the cursor on one of the rows.
class CMenuPage : public CMenuCommandTarget {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeMenuPage;
  static constexpr uint32_t kNoPageId = 0xFFFF;
  static constexpr uint32_t kInitialState = 0x80000100;
  static constexpr uint32_t kReleasePending = 1u << 30;
  static constexpr uint32_t kCursorRow1 = 1u << 31;
  static constexpr int32_t kMaxBusyDepth = 255;

  // Holds the page busy for the length of a scope: its lines are released
  // (when a release is pending) only once the outermost hold ends.
  class BusyHold {
   public:
    explicit BusyHold(CMenuPage* page) : page_(page), watch_(page) {
      if (page_ != nullptr) page_->RaiseBusy();
    }
    // A page deleted meanwhile (its module went) is not touched.
    ~BusyHold() {
      if (page_ != nullptr && !watch_.Gone()) page_->LowerBusy();
    }
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;

   private:
    CMenuPage* page_;
    MenuObjectWatch watch_;
  };

  CMenuPage() = default;
  ~CMenuPage() override;

  uint32_t GetObjectType() const override { return kObjectType; }
  const char* GetTempDispatchName() const override { return "PepKivoMenuPage"; }
  // The target's body, the line count and each line's body.
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;

  bool HandleEvent(CMenuEvent* event) override;
  int Execute(CMenuCommand* command, CMenuEvent* event) override;
  bool HasFocus() override;
  void Attach(CModule* module, CMenuCommandTarget* parent) override;
  void NotifyPresetRestored(CPersistent* presetList) override;
  // The one operation a page adds: the lines of rows 0 and 1 into the two
  // display lines.
  virtual void Render(char* line1, char* line2);

  int32_t PageId() const { return static_cast<int32_t>(PageIdWord & 0xFFFF); }
  int32_t LineCount() const { return Lines.GetCount(); }
  CMenuLine* LineAt(int32_t index) const;
  int32_t LineIndex(const CMenuLine* line) const { return Lines.Find(line); }
  void AddLine(CMenuLine* line);

  CMenuLine* GetRowLine(int32_t row) const;
  int32_t GetRowLineIndex(int32_t row) const;
  int32_t CursorRow() const { return (State & kCursorRow1) != 0 ? 1 : 0; }
  int32_t BusyDepth() const { return static_cast<int32_t>((State >> 16) & 0xFF); }
  CMenuItem* GetFocusedItem() const;
  bool IsCursorLine(const CMenuLine* line) const;

  void SetRowLine(int32_t row, int32_t index, bool send);
  void SetCursor(int32_t row, int32_t item, bool send);
  void SendFocusEvents(CMenuItem* oldItem, CMenuItem* newItem);

  static PageKey MakePageKey(const CMenuPage* page);
  CMenuPage* FindPageByKey(PageKey key) const;
  CPerformance* Performance() const;

  void Enter();
  void Leave();
  void LoadLines();
  void ReleaseLines();

  void RaiseBusy();
  void LowerBusy();

  // An index moved within limits: limit - 1 at or above the limit, the
  // lowest below it.
  static int32_t LimitIndex(int64_t index, int64_t lowest, int64_t limit);

  static CPersistent* Create();

  PtrArray Lines{1};
  uint32_t PageIdWord = kNoPageId;
  uint32_t State = kInitialState;
  int32_t FilePosition = 0;
  PageKey ReturnKey1 = 0;
  PageKey ReturnKey2 = 0;

 private:
  void DeleteLines();
  void ScrollUp(int32_t top);
  void ScrollDown(int32_t bottom);
  void FocusCursorLineIfNone();
};
