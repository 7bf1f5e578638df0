#pragma once
// Argument checks shared by the script methods of PepSamplerProgram:
// arguments by position from 1; one is present when the list holds it and it
// is not empty; a wrong type ends the method with the host's exception.
#include <cstdint>
#include <string>

#include "platform/base/ROCParam.h"

class RIOObject;

namespace script_args {

// The argument at position, or null when it is absent.
ROCParam* Present(ROCParams* args, uint32_t position);

// 0 when the argument at position is absent (and optional) or of type code;
// otherwise what PepArgTypeException answers.
int CheckType(ROCParams* args, uint32_t position, int32_t typeCode, bool required, const char* label,
              const char* name, ROCParam** result);

// An object argument (type 11, holding an object or none); when it holds one,
// it must pass isROCAlgo, else PepArgPTypeException names its type.
int CheckAlgo(ROCParams* args, uint32_t position, bool required, const char* label, const char* name,
              ROCParam** result);

// The method's label, "PepSamplerProgram::" and its name.
std::string Label(const char* method);

// The failure of a method that needs a loaded program and has none.
int NoProgram(const char* label, ROCParam** result);

// Puts value into the result slot, giving back what it held.
int Answer(ROCParam** result, ROCParam* value);

}  // namespace script_args
