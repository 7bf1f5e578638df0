// Host modules that register with an editor, and the notifications they hear:
// "OnProgramParameterChanged" for every changed parameter while
// enableRegisterCall is true, "OnDeletingPrg" before the program goes.
#include "platform/base/objects/PepDispatch.h"
#include "platform/base/objects/RIOObject.h"
#include "plugin/core/script/ScriptArgs.h"
#include "sampler/PepSamplerProgram.h"

using namespace ScriptArgs;

namespace {

// Either way the caller gets one reference to hand to an argument list: a new value for an absent
// parameter, or an added reference to the one given.
ROCParam* Shared(ROCParam* value, int32_t absent) {
    if (!value) return newROCParam(absent);
    value->AddRef();
    return value;
}

}  // namespace

void PepSamplerProgram::NotifyParameterChanged(ROCParam* index, ROCParam* value, ROCParam* a, ROCParam* b) {
    if (!enableRegisterCall || registeredModules.Count() == 0) return;
    ROCParams args;
    // Listeners get the owner, index, value and two more, with -1 for those absent: setting
    // parameter 2 to 300 sends (owner, 2, 300, -1, -1).
    args.AddTail(newROCParam(Owner()));
    args.AddTail(Shared(index, -1));
    args.AddTail(Shared(value, -1));
    args.AddTail(Shared(a, -1));
    args.AddTail(Shared(b, -1));
    // A listener may let go of the editor during its call, while the walk still uses the list
    // inside it.
    KeepAlive hold(this);
    registeredModules.Notify("OnProgramParameterChanged", &args, true);
}

void PepSamplerProgram::NotifyParameterChanged(int32_t index, int32_t value) {
    if (!enableRegisterCall || registeredModules.Count() == 0) return;
    // These two references belong to this method. The call below adds its own for the argument
    // list, so both must be given back here.
    ROCParam* i = newROCParam(index);
    ROCParam* v = newROCParam(value);
    NotifyParameterChanged(i, v);
    deleteROCParam(i);
    deleteROCParam(v);
}

int PepSamplerProgram::Register(ROCParams* args, ROCParam** result) {
    const char label[] = "PepSamplerProgram::Register";
    if (int f = CheckType(args, 1, ROC_OBJECT, true, label, "RegisterModule", result)) return f;
    ROCParam* value = Present(args, 1);
    RIOObject* module;
    // Stricter than the type check: an object argument that holds no object fails here with
    // PepArgValueException.
    if (int f = CheckHostObjectKind(value, result, label, "RegisterModule", 1, &RIOObject::isROCAlgo, "ROCAlgo",
                                    &module))
        return f;
    // The answer is dropped on purpose of form: registering a module twice succeeds for the script
    // and adds no second entry.
    registeredModules.Register(value);
    return AnswerNothing(result);
}

int PepSamplerProgram::EnableRegisterCall(ROCParams* args, ROCParam** result) {
    if (int f = CheckType(args, 1, ROC_BOOL, false, "PepSamplerProgram::EnableRegisterCall", "Enable", result))
        return f;
    // The script gets the former setting; without an argument the call only reads it.
    bool old = enableRegisterCall;
    if (ROCParam* enable = Present(args, 1)) enableRegisterCall = enable->Bool();
    return Answer(result, old);
}

int PepSamplerProgram::PrepareDelete(ROCParams*, ROCParam** result) {
    if (registeredModules.Count() > 0) {
        ROCParams args;
        args.AddTail(newROCParam(Owner()));
        KeepAlive hold(this);
        // Sent even while enableRegisterCall is false. Passing false leaves entries without a live
        // module in the list.
        registeredModules.Notify("OnDeletingPrg", &args, false);
    }
    // Follows the notification, so listeners are called before the cached samples are deleted.
    sampleCache.DeleteAll();
    return AnswerNothing(result);
}
