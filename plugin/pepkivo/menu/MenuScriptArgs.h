#pragma once
// Argument forms the menu script classes share.
#include "plugin/core/script/ScriptArgs.h"

namespace MenuScriptArgs {

// A required object argument naming the object to take out of a list: an
// object that holds nothing passes with *out null (the row then leaves
// everything alone); with className, an object whose wrapper is of another
// script class answers PepArgDispatchException.
int ObjectToRemove(ROCParams* args, ROCParam** result, const char* label, const char* name,
                   const char* className, RIOObject** out);

}  // namespace MenuScriptArgs
