/*
 * Lets scripts read and edit a control handler: its flag bits, its ID and its list of commands.
 * The flag methods share Flag, and like ID they hand ModelRows the current value and a setter, so
 * one call reads the value and, when given an argument, also changes it and answers the old one.
 * AddCommand and RemoveCommand tie a command's life to the list: it is linked after creation and
 * unlinked before deletion. Without a core handler the answers are false, zero or null and nothing
 * is changed.
 */
#include "plugin/pepkivo/menu/PepKivoMenuControlHandler.h"

#include "plugin/menu/commands/CMenuCommand.h"
#include "plugin/pepkivo/menu/MenuScriptArgs.h"
#include "plugin/pepkivo/model/ModelScriptRows.h"

#define LABEL(method) "PepKivoMenuControlHandler::" #method

void PepKivoMenuControlHandler::SetUp() {
  static const ScriptMethod<PepKivoMenuControlHandler> methods[] = {
      {"FocusOnly", &PepKivoMenuControlHandler::FocusOnly},
      {"ID", &PepKivoMenuControlHandler::ID},
      {"AddCommand", &PepKivoMenuControlHandler::AddCommand},
      {"RemoveCommand", &PepKivoMenuControlHandler::RemoveCommand},
      {"CommandCount", &PepKivoMenuControlHandler::CommandCount},
      {"CommandByIndex", &PepKivoMenuControlHandler::CommandByIndex},
      {"NotHandled", &PepKivoMenuControlHandler::NotHandled},
      {"Active", &PepKivoMenuControlHandler::Active},
      {"FullStep", &PepKivoMenuControlHandler::FullStep},
  };
  SetUpScriptClass<PepKivoMenuControlHandler>("PepKivoMenuControlHandler", "PepKBasic", methods);
}

// The old value is read before BoolField runs, so it is the one answered: with Flags 0,
// Active(true) answers false and leaves bit 30 set. The setter checks for null again because an
// argument may be given even when there is no core handler.
int PepKivoMenuControlHandler::Flag(ROCParams* args, ROCParam** result, const char* label, const char* name,
                                    uint32_t flag) {
  CMenuControlHandler* handler = Handler();
  return ModelRows::BoolField(args, result, label, name, handler != nullptr && handler->HasFlag(flag),
                              [handler, flag](bool on) {
                                if (handler != nullptr) handler->SetFlag(flag, on);
                              });
}

int PepKivoMenuControlHandler::FocusOnly(ROCParams* args, ROCParam** result) {
  return Flag(args, result, LABEL(FocusOnly), "NewFocusOnly", CMenuControlHandler::kFocusOnly);
}
int PepKivoMenuControlHandler::NotHandled(ROCParams* args, ROCParam** result) {
  return Flag(args, result, LABEL(NotHandled), "NewNotHandled", CMenuControlHandler::kNotHandled);
}
int PepKivoMenuControlHandler::Active(ROCParams* args, ROCParam** result) {
  return Flag(args, result, LABEL(Active), "NewActive", CMenuControlHandler::kActive);
}
int PepKivoMenuControlHandler::FullStep(ROCParams* args, ROCParam** result) {
  return Flag(args, result, LABEL(FullStep), "NewFullStep", CMenuControlHandler::kFullStep);
}

// With ID 100, ID(0x12345) answers 100 and leaves 0x12345 in Code.
int PepKivoMenuControlHandler::ID(ROCParams* args, ROCParam** result) {
  CMenuControlHandler* handler = Handler();
  // The whole value is kept; only its low 16 bits are stored in a file.
  return ModelRows::IntField(args, result, LABEL(ID), "NewID", handler != nullptr ? handler->Code : 0,
                             [handler](int32_t id) {
                               if (handler != nullptr) handler->Code = id;
                             });
}

// The cast to uint32_t keeps the bits of a negative Type, so flags in the top bits survive. Type
// 0x10000002 makes a command with code 2 and Broadcast set.
int PepKivoMenuControlHandler::AddCommand(ROCParams* args, ROCParam** result) {
  ROCParam* type = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(AddCommand), "Type", ROC_INT, 1, &type))
    return error;
  CMenuControlHandler* handler = Handler();
  if (handler == nullptr) return AnswerObject(result, nullptr);
  auto* command = static_cast<CMenuCommand*>(CMenuCommand::Create());
  if (command == nullptr) return AnswerObject(result, nullptr);
  // Type is the whole command word: code, level and flags.
  command->Word = static_cast<uint32_t>(type->Int());
  handler->AddCommand(command);
  // The back pointer tells whether the command was taken in. If not, nothing owns it and it has to
  // be deleted here.
  if (command->Handler != handler) {  // no room in the list
    command->Delete();
    return AnswerObject(result, nullptr);
  }
  return AnswerObject(result, command);
}

// A null argument is no error; it leaves command null, and nothing is removed.
int PepKivoMenuControlHandler::RemoveCommand(ROCParams* args, ROCParam** result) {
  RIOObject* object = nullptr;
  if (int error = MenuScriptArgs::ObjectToRemove(args, result, LABEL(RemoveCommand), "pCommand",
                                                 "PepKivoMenuCommand", &object))
    return error;
  CMenuControlHandler* handler = Handler();
  auto* command = dynamic_cast<CMenuCommand*>(object);
  // A command of another handler stays where it is.
  if (handler != nullptr && command != nullptr && handler->Commands.Find(command) >= 0) {
    // Taking the command out of the list does not delete it, so Delete must follow, in this order,
    // or the list would hold a deleted command.
    handler->RemoveCommand(command);
    command->Delete();
  }
  return AnswerNothing(result);
}

int PepKivoMenuControlHandler::CommandCount(ROCParams*, ROCParam** result) {
  CMenuControlHandler* handler = Handler();
  return AnswerLong(result, handler != nullptr ? handler->CommandCount() : 0);
}

int PepKivoMenuControlHandler::CommandByIndex(ROCParams* args, ROCParam** result) {
  ROCParam* index = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(CommandByIndex), "Index", ROC_INT, 1, &index))
    return error;
  CMenuControlHandler* handler = Handler();
  // The index is not checked here; CommandAt answers null past the end.
  return AnswerObject(result, handler != nullptr ? handler->CommandAt(index->Int()) : nullptr);
}
