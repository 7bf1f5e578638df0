/*
 * Declares the script wrapper of a CModuleInfo; Info() casts the wrapped object, so it is null for
 * an object of another class and callers must test it.
 */
#pragma once
#include "plugin/model/performance/CModuleInfo.h"
#include "plugin/pepkivo/model/PepKivoBase.h"

// A module's header: its name, UUID and category.
class PepKivoModuleInfo
    : public ScriptClass<PepKivoModuleInfo, PepKivoBase, WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static void SetUp();
  CModuleInfo* Info() const { return dynamic_cast<CModuleInfo*>(GetObject()); }

  int Name(ROCParams* args, ROCParam** result);
  int UUID(ROCParams* args, ROCParam** result);
  int Type(ROCParams* args, ROCParam** result);
};
