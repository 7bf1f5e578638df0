/*
 * Tests a script method's arguments and stores its answer. A failed check raises a host exception
 * into the result slot and passes its value back, so a caller returns at once on anything but 0.
 * Check runs a whole table of arguments through the single-argument checks, while CheckType and
 * CheckAlgo treat an empty entry as absent. The Answer functions end in one overload, which owns
 * the value it is given and replaces what the slot held.
 */
#include "plugin/core/script/ScriptArgs.h"

#include <cstring>

#include "platform/base/objects/PepDispatch.h"

namespace ScriptArgs {

namespace {
// An Arg's hostKind has to be one of these two names, since Check passes the test found here on to
// be called.
HostKindTest KindTest(const char* kind) {
    if (std::strcmp(kind, "ROCAlgo") == 0) return &RIOObject::isROCAlgo;
    if (std::strcmp(kind, "ROCPad") == 0) return &RIOObject::isROCPad;
    return nullptr;
}
}  // namespace

int Check(ROCParams* args, ROCParam** result, const char* label, std::initializer_list<Arg> expected) {
    // Every argument's presence and type first, then what the objects hold.
    uint32_t position = 0;
    // Positions follow the order of the table, so a row's place in the list is its argument
    // number, starting at 1.
    for (const Arg& arg : expected) {
        ++position;
        ROCParam* value = nullptr;
        int error = arg.optional ? OptionalArgument(args, result, label, arg.name, arg.type, position, &value)
                                 : RequiredArgument(args, result, label, arg.name, arg.type, position, &value);
        if (error) return error;
    }
    position = 0;
    // Starts only once every type has passed, so a missing second argument is reported before a
    // wrong object kind in the first. An optional argument that was left out gives no value here
    // and is skipped.
    for (const Arg& arg : expected) {
        ++position;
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

int RequiredArgument(ROCParams* args, ROCParam** result, const char* label, const char* name, int32_t type,
                     uint32_t position, ROCParam** out) {
    ROCParam* arg = args ? args->Arg(position) : nullptr;
    *out = nullptr;
    if (!arg || arg->Type() != type) return PepArgTypeException(result, label, name, type, static_cast<int>(position));
    *out = arg;
    return 0;
}

int OptionalArgument(ROCParams* args, ROCParam** result, const char* label, const char* name, int32_t type,
                     uint32_t position, ROCParam** out) {
    *out = nullptr;
    // Only absence is excused: an entry that is there goes through the full type test, even when
    // the argument is optional.
    if (!args || !args->Has(position)) return 0;
    return RequiredArgument(args, result, label, name, type, position, out);
}

int CheckHostObjectKind(const ROCParam* arg, ROCParam** result, const char* label, const char* name,
                        uint32_t position, HostKindTest isKind, const char* kindName, RIOObject** out) {
    *out = nullptr;
    RIOObject* object = arg ? arg->Object() : nullptr;
    if (!object) return PepArgValueException(result, label, name, static_cast<int>(position));
    if (!(object->*isKind)())
        return PepArgPTypeException(result, label, object->GetTypeName(), kindName, static_cast<int>(position));
    *out = object;
    return 0;
}

int CheckWrapperClass(const ROCParam* arg, ROCParam** result, const char* label, const char* name,
                      uint32_t position, const char* className, PepDispatch** out) {
    *out = nullptr;
    RIOObject* object = arg ? arg->Object() : nullptr;
    if (!object) return PepArgValueException(result, label, name, static_cast<int>(position));
    PepDispatch* wrapper = Dispatcher(object);
    // The class test looks at the wrapper, but the exception names the host object's own type next
    // to the class that was wanted.
    if (!PepIsKindOf(wrapper, className))
        return PepArgDispatchException(result, label, object->GetTypeName(), className, static_cast<int>(position));
    *out = wrapper;
    return 0;
}

ROCParam* Present(ROCParams* args, uint32_t position) {
    ROCParam* p = args ? args->Arg(position) : nullptr;
    return p && !p->IsType(ROC_NONE) ? p : nullptr;
}

int CheckType(ROCParams* args, uint32_t position, int32_t typeCode, bool required, const char* label,
              const char* name, ROCParam** result) {
    // Here an empty entry counts as absent, unlike in OptionalArgument.
    if (!required && !Present(args, position)) return 0;
    ROCParam* arg;
    // A required entry that is empty ends up here too and fails, because its type is ROC_NONE and
    // not typeCode.
    return RequiredArgument(args, result, label, name, typeCode, position, &arg);
}

int CheckAlgo(ROCParams* args, uint32_t position, bool required, const char* label, const char* name,
              ROCParam** result) {
    if (int failed = CheckType(args, position, ROC_OBJECT, required, label, name, result)) return failed;
    ROCParam* p = Present(args, position);
    // p is null here only for an optional argument that is absent or empty; a required one has
    // already failed in CheckType.
    if (!p || !p->Object()) return 0;  // holding no object is allowed
    RIOObject* algo;
    return CheckHostObjectKind(p, result, label, name, position, &RIOObject::isROCAlgo, "ROCAlgo", &algo);
}

int Answer(ROCParam** result, ROCParam* value) {
    // The value is owned from the call on, so without a slot it must be deleted here or it would
    // leak.
    if (!result) {
        deleteROCParam(value);
        return 0;
    }
    // The slot must hold null or a value that may be deleted, so a method has to set it before its
    // first answer. The new value must not be the one already in the slot.
    deleteROCParam(*result);
    *result = value;
    return 0;
}

int Answer(ROCParam** result, bool value) { return Answer(result, newROCParam(value)); }

int AnswerLong(ROCParam** result, long value) { return Answer(result, newROCParam(value)); }

int AnswerObject(ROCParam** result, RIOObject* object) { return Answer(result, newROCParam(object)); }

// The cast selects the ROCParam overload, which deletes the old value and leaves null in the slot.
int AnswerNothing(ROCParam** result) { return Answer(result, static_cast<ROCParam*>(nullptr)); }


}  // namespace ScriptArgs
