#pragma once
#include <initializer_list>

#include "platform/base/ROCParam.h"

// Argument checks of script methods: first, in position order, a required argument
// missing or any argument of another type answers PepArgTypeException; an
// object argument that holds a host object of another kind than hostKind
// ("ROCAlgo" or "ROCPad") then answers PepArgPTypeException. An object argument
// that holds no object passes.
namespace ScriptArgs {
struct Arg {
    const char* name;
    int type;
    bool optional = false;
    const char* hostKind = nullptr;
};
// 0 when every argument passes, else the exception's answer (already in *result).
int Check(ROCParams* args, ROCParam** result, const char* label, std::initializer_list<Arg> expected);
}  // namespace ScriptArgs
