/*
 * Routes progress either to methods of a script object or to the host's own indicator. Each of the
 * three functions decides this anew from its target, so one operation must pass the same target
 * throughout, or its stop goes to a different place than its start.
 */
#include "plugin/core/instrument/Progress.h"

#include "platform/base/objects/PepDispatch.h"
#include "platform/base/services/ProgressIndicator.h"
#include "platform/base/objects/ROCParam.h"
#include "platform/base/objects/RIOObject.h"
#include "platform/base/objects/ScriptObject.h"

namespace {

bool ForScript(const ROCParam* target) { return target && target->IsType(ROC_OBJECT); }

void CallScript(const ROCParam* target, const char* method, ROCParams* args) {
    // Reads target unchecked, so callers must have passed ForScript first. An object value may
    // still hold no object, and then the call does nothing.
    RIOObject* object = target->Object();
    PepDispatch* script = object ? Dispatcher(object) : nullptr;
    if (script) PepCallVirtualMethodVoidIfExists(script, method, args);
}

}  // namespace

void ProgressStart(const ROCParam* target, const char* text, int32_t maximum) {
    if (!ForScript(target)) {
        ProgressIndicator::Start(text, static_cast<double>(maximum), nullptr);
        return;
    }
    ROCParams args;
    args.AddTail(new ROCParam(text));
    args.AddTail(new ROCParam(maximum));
    CallScript(target, "OnKivoProgressStart", &args);
}

void ProgressSet(const ROCParam* target, int32_t position) {
    if (!ForScript(target)) {
        ProgressIndicator::Set(static_cast<double>(position));
        return;
    }
    ROCParams args;
    args.AddTail(new ROCParam(position));
    CallScript(target, "OnKivoProgressSet", &args);
}

void ProgressStop(const ROCParam* target) {
    if (!ForScript(target)) {
        ProgressIndicator::Stop(false);
        return;
    }
    // Stays empty: the stop method gets no arguments.
    ROCParams args;
    CallScript(target, "OnKivoProgressStop", &args);
}
