#pragma once
#include <cstdint>

#include "plugin/core/values/PtrArray.h"
#include "plugin/menu/commands/CMenuEvent.h"

class CMenuCommand;
class CMenuCommandTarget;

// Answers events of one code (its ID, the event's code field) for the target
// that owns it, by running its commands in list order.
class CMenuControlHandler : public CMenuEvent {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeMenuControlHandler;

  static constexpr uint32_t kFlagMask = 0xFFFF0000;
  static constexpr uint32_t kFocusOnly = 1u << 28;
  static constexpr uint32_t kNotHandled = 1u << 29;
  static constexpr uint32_t kActive = 1u << 30;
  static constexpr uint32_t kFullStep = 1u << 31;
  // Event 100 reaches the handlers of IDs 100 to 104; these keep a skip counter.
  static constexpr int32_t kPanelEvent = 100;
  static constexpr int32_t kLastPanelId = 104;

  CMenuControlHandler();
  ~CMenuControlHandler() override;

  uint32_t GetObjectType() const override { return kObjectType; }
  const char* GetTempDispatchName() const override { return "PepKivoMenuControlHandler"; }
  // One word: the flags ORed with the ID word (read back as ID = bits 0-15);
  // the command count; each command's body.
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;

  // The one operation the handler adds.
  virtual bool HandleEvent(CMenuCommandTarget* target, CMenuEvent* event);

  int32_t ID() const { return Code; }
  bool HasFlag(uint32_t flag) const { return (Flags & flag) != 0; }
  void SetFlag(uint32_t flag, bool on) { Flags = on ? (Flags | flag) : (Flags & ~flag); }

  void AddCommand(CMenuCommand* command);
  // Takes the first occurrence out of the list (not destroying it).
  CMenuCommand* RemoveCommand(CMenuCommand* command);
  CMenuCommand* FindCommand(int32_t code) const;
  int32_t CommandCount() const { return Commands.GetCount(); }
  CMenuCommand* CommandAt(int32_t index) const;

  static CPersistent* Create();

  CMenuCommandTarget* Target = nullptr;
  PtrArray Commands{1};
  uint32_t Flags = kActive;
  int32_t SkipCounter = 0;

 private:
  void DeleteCommands();
  void RunCommand(CMenuCommandTarget* target, CMenuCommand* command, CMenuEvent* event, bool* stop);
};
