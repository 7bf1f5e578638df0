/*
 * Checks a script method's arguments against a list in two passes, and the first failure ends the
 * check with the helper's answer. Because types come first, a wrong type in argument 2 is reported
 * ahead of a wrong object kind in argument 1.
 */
#include "plugin/core/ScriptArgs.h"

#include <cstring>

#include "platform/base/PepExceptions.h"
#include "platform/base/RIOObject.h"
#include "plugin/core/ScriptArguments.h"

namespace ScriptArgs {

namespace {
// hostKind must be one of these two names: CheckHostObjectKind calls through the pointer without
// testing it for null.
HostKindTest KindTest(const char* kind) {
    if (std::strcmp(kind, "ROCAlgo") == 0) return &RIOObject::isROCAlgo;
    if (std::strcmp(kind, "ROCPad") == 0) return &RIOObject::isROCPad;
    return nullptr;
}
}  // namespace

int Check(ROCParams* args, ROCParam** result, const char* label, std::initializer_list<Arg> expected) {
    // Every argument's presence and type first, then what the objects hold.
    uint32_t position = 0;
    for (const Arg& arg : expected) {
        ++position;
        ROCParam* value = nullptr;
        int error = arg.optional ? OptionalArgument(args, result, label, arg.name, arg.type, position, &value)
                                 : RequiredArgument(args, result, label, arg.name, arg.type, position, &value);
        if (error) return error;
    }
    position = 0;
    for (const Arg& arg : expected) {
        ++position;
        // The first pass kept no values, so each is read again. A null args gets this far when
        // every argument is optional.
        ROCParam* value = args ? args->Arg(position) : nullptr;
        // An object argument that holds no object is accepted here.
        if (value && arg.hostKind && value->Object()) {
            RIOObject* object = nullptr;
            if (int kindError = CheckHostObjectKind(value, result, label, arg.name, position, KindTest(arg.hostKind),
                                                    arg.hostKind, &object))
                return kindError;
        }
    }
    return 0;
}

}  // namespace ScriptArgs
