#pragma once
#include <cstdint>

#include "platform/base/objects/ROCParam.h"

class CSample;
class PepSamplerProgram;

// The check every sample method applies to a CSample argument: absent or not
// an object, an object of another kind, no object, or an object whose sample
// has gone (which the editor then releases from its cache). position is the
// argument's place, reported the position the method names. Answers 0 with
// *out set, or the exception.
int SampleArgument(PepSamplerProgram* editor, ROCParams* args, uint32_t position, uint32_t reported,
                   const char* label, const char* name, ROCParam** result, CSample** out);
inline int SampleArgument(PepSamplerProgram* editor, ROCParams* args, uint32_t position, const char* label,
                          const char* name, ROCParam** result, CSample** out) {
    return SampleArgument(editor, args, position, position, label, name, result, out);
}

// Steps 1 to 3 of the check: the argument is a CSample or holds no object
// (*out none); an object without sample passes.
int SampleObjectKind(ROCParams* args, uint32_t position, uint32_t reported, bool required, const char* label,
                     const char* name, ROCParam** result, CSample** out);
