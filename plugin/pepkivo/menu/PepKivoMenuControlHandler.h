/*
 * Declares the script methods of a control handler; it adds no fields, and the methods work
 * directly on the core handler.
 */
#pragma once
#include "plugin/core/script/ScriptClass.h"
#include "plugin/menu/commands/CMenuControlHandler.h"

// A control handler as scripts see it: its ID and flags, and its list of
// commands.
class PepKivoMenuControlHandler
    : public ScriptClass<PepKivoMenuControlHandler, PepDLLDispatch, WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static void SetUp();

  // May be null, so callers check it before use.
  CMenuControlHandler* Handler() const { return CoreObject<CMenuControlHandler>(); }

  int FocusOnly(ROCParams* args, ROCParam** result);
  int ID(ROCParams* args, ROCParam** result);
  int AddCommand(ROCParams* args, ROCParam** result);
  int RemoveCommand(ROCParams* args, ROCParam** result);
  int CommandCount(ROCParams* args, ROCParam** result);
  int CommandByIndex(ROCParams* args, ROCParam** result);
  int NotHandled(ROCParams* args, ROCParam** result);
  int Active(ROCParams* args, ROCParam** result);
  int FullStep(ROCParams* args, ROCParam** result);

 private:
  // Reads one flag bit and changes it when a boolean is given; label and name identify the method
  // and argument in errors.
  int Flag(ROCParams* args, ROCParam** result, const char* label, const char* name, uint32_t flag);
};
