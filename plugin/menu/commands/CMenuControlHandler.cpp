/*
 * Matches an event against a handler's ID, flags and skip counter, then runs the handler's
 * commands on the target. A plain command starts at the target and may climb from there, while a
 * broadcast starts the given number of levels up. The handler owns its commands, and its stored
 * form packs flags and ID into one word, followed by the commands.
 */
#include "plugin/menu/commands/CMenuControlHandler.h"

#include <algorithm>
#include <new>

#include "plugin/core/objects/CoreError.h"
#include "plugin/core/streams/WordStream.h"
#include "plugin/menu/commands/CMenuCommand.h"
#include "plugin/menu/commands/CMenuCommandTarget.h"

CMenuControlHandler::CMenuControlHandler() { Code = -1; }

CMenuControlHandler::~CMenuControlHandler() { DeleteCommands(); }

CPersistent* CMenuControlHandler::Create() { return new (std::nothrow) CMenuControlHandler(); }

void CMenuControlHandler::DeleteCommands() {
  for (int32_t i = Commands.GetCount() - 1; i >= 0; --i) CommandAt(i)->Delete();
  Commands.RemoveAll();
}

CMenuCommand* CMenuControlHandler::CommandAt(int32_t index) const {
  return static_cast<CMenuCommand*>(Commands.GetAt(index));
}

void CMenuControlHandler::AddCommand(CMenuCommand* command) {
  if (command == nullptr) return;
  if (Commands.Add(command) >= 0) command->Handler = this;
}

CMenuCommand* CMenuControlHandler::RemoveCommand(CMenuCommand* command) {
  return static_cast<CMenuCommand*>(Commands.Remove(command));
}

CMenuCommand* CMenuControlHandler::FindCommand(int32_t code) const {
  for (int32_t i = 0; i < Commands.GetCount(); ++i)
    if (CommandAt(i)->Code() == code) return CommandAt(i);
  return nullptr;
}

int CMenuControlHandler::Read(WordStream& stream) {
  uint32_t word = 0;
  stream.ReadWord(&word);
  // 0x50000064 splits into flags 0x50000000 (kFocusOnly and kActive) and ID 100. The skip counter
  // is not stored and keeps its value.
  Flags = word & kFlagMask;
  Code = static_cast<int32_t>(word & 0xFFFF);
  DeleteCommands();
  uint32_t count = 0;
  stream.ReadWord(&count);
  // A command takes one word at least: a count beyond the words left cannot
  // be sized, and the list stays empty.
  if (count == 0 || count > static_cast<uint32_t>(std::max<int32_t>(stream.GetWordsLeft(), 0))) return 1;
  for (uint32_t i = 0; i < count; ++i) {
    CMenuCommand* command = static_cast<CMenuCommand*>(CMenuCommand::Create());
    if (command == nullptr) {
      ReportCoreError(kErrorOutOfMemory);
      break;
    }
    if (Commands.Add(command) < 0) {
      command->Delete();
      ReportCoreError(kErrorOutOfMemory);
      break;
    }
    command->Handler = this;
    command->Read(stream);
  }
  return 1;
}

void CMenuControlHandler::Write(WordStream& stream) {
  // The OR relies on an ID within bits 0-15; higher bits would mix with the flags.
  const uint32_t word = Flags | static_cast<uint32_t>(Code);
  stream.WriteWord(&word);
  const uint32_t count = static_cast<uint32_t>(Commands.GetCount());
  stream.WriteWord(&count);
  for (int32_t i = 0; i < Commands.GetCount(); ++i) CommandAt(i)->Write(stream);
}

bool CMenuControlHandler::HandleEvent(CMenuCommandTarget* target, CMenuEvent* event) {
  if (target == nullptr || event == nullptr) return false;
  const int32_t id = ID();
  const bool panelId = id >= kPanelEvent && id <= kLastPanelId;
  // Event 100 reaches IDs 100 to 104, but event 102 reaches only ID 102.
  if (event->Code != id && !(event->Code == kPanelEvent && panelId)) return false;
  // Tested before the skip counter, so an event refused for lack of focus uses up no skip.
  if (HasFlag(kFocusOnly) && !target->HasFocus()) return false;
  bool active = HasFlag(kActive);
  if (panelId) {
    // The counter is tested before it drops: at 2, two events are skipped and the third runs. It
    // also counts down while the handler is inactive.
    active = active && SkipCounter == 0;
    if (SkipCounter > 0) --SkipCounter;
  }
  if (!active) return false;

  const int32_t step = event->Step;
  if (HasFlag(kFullStep)) event->Step = -1;
  bool stop = false;
  // A command may delete the target with this handler (a slot change
  // deletes the module of the item): the list ends there, and the event
  // counts as handled, so that nothing on its way touches what is gone.
  const MenuObjectWatch targetWatch(target);
  // Target and handler are watched separately, since a command may delete the handler alone.
  const MenuObjectWatch handlerWatch(this);
  // A command may change the list (a script handler); walk by index.
  for (int32_t i = 0; i < Commands.GetCount() && !stop; ++i) {
    RunCommand(target, CommandAt(i), event, &stop);
    if (targetWatch.Gone() || handlerWatch.Gone()) {
      event->Step = step;
      return true;
    }
  }
  event->Step = step;
  // A handler without commands still answers true; kNotHandled lets the event go on to the next
  // handler.
  return !HasFlag(kNotHandled);
}

void CMenuControlHandler::RunCommand(CMenuCommandTarget* target, CMenuCommand* command, CMenuEvent* event,
                                     bool* stop) {
  // The broadcast's answer is dropped, so it cannot stop the list, and with no target at that
  // level nothing runs.
  if (command->IsBroadcast()) {
    CMenuCommandTarget* at = target->LevelsUp(command->BroadcastLevel());
    if (at != nullptr) at->Execute(command, event);
    return;
  }
  const MenuObjectWatch commandWatch(command);
  // The command may have deleted itself, so Gone must be asked before BreaksIfHandled reads it.
  if (target->Execute(command, event) != 0 && !commandWatch.Gone() && command->BreaksIfHandled()) *stop = true;
}
