/*
 * Fetches and checks script arguments and puts answers into the result slot. The checks answer 0
 * to go on, or else the code with which the method must end, so a caller returns a nonzero code at
 * once. CheckAlgo runs CheckType first and looks at the object only once the type is right.
 */
#include "sampler/ScriptArgs.h"

#include "platform/base/PepExceptions.h"
#include "platform/base/RIOObject.h"
#include "plugin/core/ScriptArguments.h"

namespace script_args {

ROCParam* Present(ROCParams* args, uint32_t position) {
    ROCParam* p = args ? args->Arg(position) : nullptr;
    return p && !p->IsType(ROC_NONE) ? p : nullptr;
}

int CheckType(ROCParams* args, uint32_t position, int32_t typeCode, bool required, const char* label,
              const char* name, ROCParam** result) {
    // Here an empty entry counts as absent, unlike in the frame's own check.
    if (!required && !Present(args, position)) return 0;
    ROCParam* arg;
    return RequiredArgument(args, result, label, name, typeCode, position, &arg);
}

int CheckAlgo(ROCParams* args, uint32_t position, bool required, const char* label, const char* name,
              ROCParam** result) {
    if (int failed = CheckType(args, position, ROC_OBJECT, required, label, name, result)) return failed;
    ROCParam* p = Present(args, position);
    if (!p || !p->Object()) return 0;  // holding no object is allowed
    RIOObject* algo;
    return CheckHostObjectKind(p, result, label, name, position, &RIOObject::isROCAlgo, "ROCAlgo", &algo);
}

std::string Label(const char* method) { return std::string("PepSamplerProgram::") + (method ? method : ""); }

int NoProgram(const char* label, ROCParam** result) {
    return PepException(result, "%s: No program loaded. Method can not execute!", label);
}

// Takes over the caller's reference to value, even when there is no slot to put it in. The slot's
// old content is given back first, so value must not be that same reference.
int Answer(ROCParam** result, ROCParam* value) {
    if (!result) {
        deleteROCParam(value);
        return 0;
    }
    deleteROCParam(*result);
    *result = value;
    return 0;
}

}  // namespace script_args
