/*
 * Gives scripts access to a core menu command, which keeps its code, broadcast level and flags
 * packed in one Word and its data in a separate argument list. The field rows each rewrite their
 * own bits of Word and carry the others over. The data rows convert between script values and
 * Variants, and let only integers and strings through. The core command is fetched on every call
 * and may be null, in which case reads give defaults.
 */
#include "plugin/pepkivo/menu/PepKivoMenuCommand.h"

#include "plugin/core/values/Variant.h"
#include "plugin/pepkivo/model/ModelScriptRows.h"

#define LABEL(method) "PepKivoMenuCommand::" #method

namespace {

constexpr const char* kInvalidData = "invalid data argument";
constexpr const char* kMissingData = "missing data argument";

// A script value as a command argument: integers and strings only.
bool ToArgument(const ROCParam& value, Variant& out) {
  if (value.IsType(ROC_INT)) {
    out.SetInteger(value.Int());
    return true;
  }
  // The result of SetCString is passed on, so a string it refuses counts as invalid data too.
  if (value.IsType(ROC_STRING)) return out.SetCString(value.String());
  return false;
}

// A command argument into a script variable of the matching type.
bool ToVariable(const Variant& argument, ROCParam& variable) {
  // The type the script's variable already has must match the argument's, as nothing is converted:
  // an integer 5 read into a string variable returns false and leaves the variable alone.
  if (variable.IsType(ROC_INT) && argument.IsInteger()) {
    variable.SetInt(argument.GetInteger());
    return true;
  }
  if (variable.IsType(ROC_STRING) && argument.IsString()) {
    variable.SetStr(argument.GetCString());
    return true;
  }
  return false;
}

}  // namespace

void PepKivoMenuCommand::SetUp() {
  static const ScriptMethod<PepKivoMenuCommand> methods[] = {
      {"Broadcast", &PepKivoMenuCommand::Broadcast},
      {"BroadcastLevel", &PepKivoMenuCommand::BroadcastLevel},
      {"NotHandled", &PepKivoMenuCommand::NotHandled},
      {"BreakExecIfHandled", &PepKivoMenuCommand::BreakExecIfHandled},
      {"AddData", &PepKivoMenuCommand::AddData},
      {"DataCount", &PepKivoMenuCommand::DataCount},
      {"SetData", &PepKivoMenuCommand::SetData},
      {"GetData", &PepKivoMenuCommand::GetData},
      {"ID", &PepKivoMenuCommand::ID},
  };
  SetUpScriptClass<PepKivoMenuCommand>("PepKivoMenuCommand", "PepKBasic", methods);
}

// Shared body of the three flag rows. The setter changes just the bits in flag, so the code, the
// level and the other flags survive.
int PepKivoMenuCommand::Flag(ROCParams* args, ROCParam** result, const char* label, const char* name,
                             uint32_t flag) {
  CMenuCommand* command = Command();
  return ModelRows::BoolField(args, result, label, name, command != nullptr && (command->Word & flag) != 0,
                              [command, flag](bool on) {
                                if (command != nullptr) command->Word = on ? command->Word | flag : command->Word & ~flag;
                              });
}

int PepKivoMenuCommand::Broadcast(ROCParams* args, ROCParam** result) {
  return Flag(args, result, LABEL(Broadcast), "NewBroadcast", CMenuCommand::kBroadcast);
}
int PepKivoMenuCommand::NotHandled(ROCParams* args, ROCParam** result) {
  return Flag(args, result, LABEL(NotHandled), "NewNotHandled", CMenuCommand::kNotHandled);
}
int PepKivoMenuCommand::BreakExecIfHandled(ROCParams* args, ROCParam** result) {
  return Flag(args, result, LABEL(BreakExecIfHandled), "NewBreakExecIfHandled", CMenuCommand::kBreakExecIfHandled);
}

int PepKivoMenuCommand::BroadcastLevel(ROCParams* args, ROCParam** result) {
  CMenuCommand* command = Command();
  // Bits of the new value above the three of the level land on the flags.
  return ModelRows::IntField(args, result, LABEL(BroadcastLevel), "NewBroadcastLevel",
                             command != nullptr ? command->BroadcastLevel() : 0, [command](int32_t level) {
                               if (command == nullptr) return;
                               // The old level must be cleared before the OR, or its bits would
                               // mix with the new ones: level 1 set over level 2 would read 3.
                               command->Word = (command->Word & ~CMenuCommand::kLevelMask) |
                                               (static_cast<uint32_t>(level) << CMenuCommand::kLevelShift);
                             });
}

int PepKivoMenuCommand::ID(ROCParams* args, ROCParam** result) {
  CMenuCommand* command = Command();
  // The new value's bits 0-23 replace the word's; its higher bits are ORed
  // onto the level and the flags.
  return ModelRows::IntField(args, result, LABEL(ID), "NewID", command != nullptr ? command->Code() : 0,
                             [command](int32_t id) {
                               if (command != nullptr)
                                 command->Word = (command->Word & 0xFF000000u) | static_cast<uint32_t>(id);
                             });
}

// Takes any number of values and appends them in order, counting from 1. AddData(5, "a", object)
// appends 5 and "a", then fails on the object. Values are checked for type even when there is no
// command to receive them.
int PepKivoMenuCommand::AddData(ROCParams* args, ROCParam** result) {
  CMenuCommand* command = Command();
  const uint32_t count = args != nullptr ? args->Count() : 0;
  for (uint32_t p = 1; p <= count; ++p) {
    Variant argument;
    // Those before a refused argument stay appended; a full list refuses too.
    if (!ToArgument(*args->Arg(p), argument)) return PepArgUserException(result, LABEL(AddData), kInvalidData, 0);
    if (command != nullptr && !command->AddArgument(argument))
      return PepArgUserException(result, LABEL(AddData), kInvalidData, 0);
  }
  return AnswerNothing(result);
}

int PepKivoMenuCommand::DataCount(ROCParams*, ROCParam** result) {
  CMenuCommand* command = Command();
  return AnswerLong(result, command != nullptr ? command->ArgumentCount() : 0);
}

// Replaces an existing entry and never extends the list. The index is judged before the value, so
// a bad index is the error reported when both are wrong; a missing command is reported as a bad
// index as well.
int PepKivoMenuCommand::SetData(ROCParams* args, ROCParam** result) {
  ROCParam* index = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(SetData), "Index", ROC_INT, 1, &index)) return error;
  CMenuCommand* command = Command();
  Variant* slot = command != nullptr ? command->Arguments.GetAt(index->Int()) : nullptr;
  if (slot == nullptr) return PepArgValueException(result, LABEL(SetData), "Index", 1);
  if (!args->Has(2)) return PepArgUserException(result, LABEL(SetData), kMissingData, 2);
  Variant argument;
  // Converted into a local first, so a refused value leaves the old entry in place.
  if (!ToArgument(*args->Arg(2), argument)) return PepArgUserException(result, LABEL(SetData), kInvalidData, 2);
  *slot = argument;
  return AnswerNothing(result);
}

// Answers whether the entry exists and hands its value back through the second argument, which
// must be a variable of the entry's type.
int PepKivoMenuCommand::GetData(ROCParams* args, ROCParam** result) {
  ROCParam* index = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(GetData), "Index", ROC_INT, 1, &index)) return error;
  CMenuCommand* command = Command();
  const Variant* argument = command != nullptr ? command->Arguments.GetAt(index->Int()) : nullptr;
  // Unlike SetData, an index without an entry is no error here: the answer is false, even if the
  // variable is missing, so a script can loop until false.
  if (argument == nullptr) return Answer(result, false);
  if (!args->Has(2)) return PepArgUserException(result, LABEL(GetData), kMissingData, 2);
  if (!ToVariable(*argument, *args->Arg(2))) return PepArgUserException(result, LABEL(GetData), kInvalidData, 2);
  return Answer(result, true);
}
