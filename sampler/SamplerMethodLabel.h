#pragma once
// What the script methods of PepSamplerProgram say besides their argument
// checks (plugin/core/ScriptArgs): their label and the answer of a method that
// needs a loaded program.
#include <string>

#include "platform/base/objects/ROCParam.h"

namespace SamplerMethod {

// The method's label, "PepSamplerProgram::" and its name.
std::string Label(const char* method);

// The failure of a method that needs a loaded program and has none.
int NoProgram(const char* label, ROCParam** result);

}  // namespace SamplerMethod
