#include "sampler/PepSamplerProgram.h"

#include <new>

#include "platform/akai/akaiProgram.h"
#include "platform/base/RIOObject.h"

PepSamplerProgram::PepSamplerProgram(RIOObject* owner) { SetObject(owner); }

PepSamplerProgram::~PepSamplerProgram() {
    // Leave the editor list and let the program go before the editor's own parts.
    Retire();
    for (ROCParam* module : registeredModules) deleteROCParam(module);
    registeredModules.clear();
}

PepDispatch* PepSamplerProgram::Factory(RIOObject* owner) {
    try {
        return new PepSamplerProgram(owner);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
