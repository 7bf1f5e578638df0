#pragma once
#include "platform/base/objects/PepDispatch.h"
#include "plugin/core/script/ScriptClass.h"

// The script class of the instrument's settings handle. Its methods work on
// the user access list, not on the wrapped settings.
class PepKivoSettings
    : public ScriptClass<PepKivoSettings, PepDLLDispatch, WrapperKind::Temporary, InitVarsKind::Host> {
public:
    static void SetUp();

    int CheckPassword(ROCParams* args, ROCParam** result);
    int WritePassword(ROCParams* args, ROCParam** result);
};
