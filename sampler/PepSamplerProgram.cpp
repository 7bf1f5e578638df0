#include "sampler/PepSamplerProgram.h"

#include "platform/akai/akaiProgram.h"
#include "platform/base/RIOObject.h"

PepSamplerProgram::~PepSamplerProgram() {
    // Leave the editor list and let the program go before the editor's own parts.
    Retire();
    for (ROCParam* module : registeredModules) deleteROCParam(module);
    registeredModules.clear();
}

