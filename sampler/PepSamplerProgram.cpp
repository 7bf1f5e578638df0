#include "sampler/PepSamplerProgram.h"

#include "platform/akai/akaiProgram.h"
#include "platform/base/objects/PepDispatch.h"
#include "platform/base/objects/RIOObject.h"

PepSamplerProgram::~PepSamplerProgram() {
    // Leave the editor list and let the program go before the editor's own parts.
    Retire();
    registeredModules.Clear();
    sampleCache.DeleteAll();
}


PepSamplerProgram* PepSamplerProgram::EditorBehind(const ROCParam* arg) {
    if (!arg) return nullptr;
    RIOObject* object = arg->Object();
    PepDispatch* wrapper = object ? object->GetDispatch(true) : arg->Dispatch();
    if (!wrapper || !PepIsKindOf(wrapper, "PepSamplerProgram")) return nullptr;
    return dynamic_cast<PepSamplerProgram*>(wrapper);
}
