#include "sampler/ScriptArgs.h"

#include "platform/base/PepExceptions.h"
#include "platform/base/RIOObject.h"

namespace script_args {

ROCParam* Present(ROCParams* args, uint32_t position) {
    ROCParam* p = args ? args->Arg(position) : nullptr;
    return p && !p->IsType(ROC_NONE) ? p : nullptr;
}

int CheckType(ROCParams* args, uint32_t position, int32_t typeCode, bool required, const char* label,
              const char* name, ROCParam** result) {
    ROCParam* p = Present(args, position);
    if (p ? p->IsType(typeCode) : !required) return 0;
    return PepArgTypeException(result, label, name, typeCode, static_cast<int>(position));
}

int CheckAlgo(ROCParams* args, uint32_t position, bool required, const char* label, const char* name,
              ROCParam** result) {
    if (int failed = CheckType(args, position, ROC_OBJECT, required, label, name, result)) return failed;
    ROCParam* p = Present(args, position);
    RIOObject* object = p ? p->Object() : nullptr;
    if (object && !object->isROCAlgo())
        return PepArgPTypeException(result, label, object->GetTypeName(), "ROCAlgo", static_cast<int>(position));
    return 0;
}

std::string Label(const char* method) { return std::string("PepSamplerProgram::") + (method ? method : ""); }

int NoProgram(const char* label, ROCParam** result) {
    return PepException(result, "%s: No program loaded. Method can not execute!", label);
}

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
