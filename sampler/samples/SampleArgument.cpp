/*
 * Checks the CSample argument of a script method in two stages. SampleObjectKind looks at
 * presence, type and object kind; SampleArgument builds on it and also demands an object that
 * still has its sample. A failure's non-zero code must be returned at once by the caller, as the
 * exception is already in result.
 */
#include "plugin/core/script/ScriptArgs.h"
#include "sampler/samples/SampleArgument.h"

#include "platform/base/objects/PepExceptions.h"
#include "sampler/samples/CSample.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/SamplerMethodLabel.h"

using namespace ScriptArgs;
using namespace SamplerMethod;

int SampleObjectKind(ROCParams* args, uint32_t position, uint32_t reported, bool required, const char* label,
                     const char* name, ROCParam** result, CSample** out) {
    *out = nullptr;
    ROCParam* arg = Present(args, position);
    if (!arg) {
        // An absent optional argument passes with *out null, so callers must test *out.
        if (!required) return 0;
        return PepArgTypeException(result, label, name, ROC_OBJECT, static_cast<int>(reported));
    }
    if (!arg->IsType(ROC_OBJECT)) return PepArgTypeException(result, label, name, ROC_OBJECT, static_cast<int>(reported));
    // A value whose object has gone holds none; the object is never touched.
    RIOObject* object = arg->Object();
    if (object && !object->isCSample())
        return PepArgPTypeException(result, label, object->GetTypeName(), "CSample", static_cast<int>(reported));
    *out = static_cast<CSample*>(object);
    return 0;
}

int SampleArgument(PepSamplerProgram* editor, ROCParams* args, uint32_t position, uint32_t reported,
                   const char* label, const char* name, ROCParam** result, CSample** out) {
    if (int f = SampleObjectKind(args, position, reported, true, label, name, result, out)) return f;
    if (!*out) return PepArgValueException(result, label, name, static_cast<int>(reported));
    // ReleaseSample also clears *out, so a caller is never left holding the released object.
    if (!(*out)->Sample()) {
        editor->ReleaseSample(*out);
        return PepArgValueException(result, label, name, static_cast<int>(reported));
    }
    return 0;
}
