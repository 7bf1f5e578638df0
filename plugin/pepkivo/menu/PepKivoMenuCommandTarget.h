#pragma once
#include "plugin/menu/commands/CMenuCommandTarget.h"
#include "plugin/pepkivo/model/PepKivoBase.h"

// The base of every menu object a script holds (display, pages, lines,
// items): its control handlers, its owner module, and copying another
// target of its kind into it.
class PepKivoMenuCommandTarget
    : public ScriptClass<PepKivoMenuCommandTarget, PepKivoBase, WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static void SetUp();

  CMenuCommandTarget* Target() const { return CoreObject<CMenuCommandTarget>(); }

  int Display(ROCParams* args, ROCParam** result);
  int Owner(ROCParams* args, ROCParam** result);
  int GetKivoModule(ROCParams* args, ROCParam** result);
  int SetKivoModule(ROCParams* args, ROCParam** result);
  int RemoveControlHandler(ROCParams* args, ROCParam** result);
  int AddControlHandler(ROCParams* args, ROCParam** result);
  int ControlHandlerByIndex(ROCParams* args, ROCParam** result);
  int ControlHandlerCount(ROCParams* args, ROCParam** result);
  int CopyFrom(ROCParams* args, ROCParam** result);
};
