#pragma once
#include "plugin/core/script/ScriptClass.h"
#include "plugin/menu/commands/CMenuCommand.h"

// A command of a control handler as scripts see it: its code, routing flags
// and its integer and string arguments.
class PepKivoMenuCommand
    : public ScriptClass<PepKivoMenuCommand, PepDLLDispatch, WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static void SetUp();

  CMenuCommand* Command() const { return CoreObject<CMenuCommand>(); }

  int Broadcast(ROCParams* args, ROCParam** result);
  int BroadcastLevel(ROCParams* args, ROCParam** result);
  int NotHandled(ROCParams* args, ROCParam** result);
  int BreakExecIfHandled(ROCParams* args, ROCParam** result);
  int AddData(ROCParams* args, ROCParam** result);
  int DataCount(ROCParams* args, ROCParam** result);
  int SetData(ROCParams* args, ROCParam** result);
  int GetData(ROCParams* args, ROCParam** result);
  int ID(ROCParams* args, ROCParam** result);

 private:
  int Flag(ROCParams* args, ROCParam** result, const char* label, const char* name, uint32_t flag);
};
