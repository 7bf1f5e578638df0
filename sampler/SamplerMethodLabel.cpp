/*
 * Builds the label that opens a script method's failure text and raises the failure for a missing
 * program.
 */
#include "sampler/SamplerMethodLabel.h"

#include "platform/base/objects/PepExceptions.h"

namespace SamplerMethod {

std::string Label(const char* method) { return std::string("PepSamplerProgram::") + (method ? method : ""); }

int NoProgram(const char* label, ROCParam** result) {
    return PepException(result, "%s: No program loaded. Method can not execute!", label);
}

}  // namespace SamplerMethod
