// Argument checks and answers of script methods, shared by the script classes
// of both plug-ins. Arguments count by position from 1. Every check answers 0,
// or the value of the host exception it raised (already in *result), which the
// method returns at once.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/base/objects/PepExceptions.h"
#include "platform/base/objects/RIOObject.h"
#include "platform/base/objects/ROCParam.h"

class PepDispatch;

namespace ScriptArgs {

// --- the table form ---------------------------------------------------------
// First, in position order, a required argument missing or any argument of
// another type answers PepArgTypeException; an object argument that holds a
// host object of another kind than hostKind ("ROCAlgo" or "ROCPad") then
// answers PepArgPTypeException. An object argument that holds no object passes.
struct Arg {
    const char* name;
    int type;
    bool optional = false;
    const char* hostKind = nullptr;
};
int Check(ROCParams* args, ROCParam** result, const char* label, std::initializer_list<Arg> expected);

// --- one argument at a time -------------------------------------------------
// Argument `position` must be present and of type `type`.
int RequiredArgument(ROCParams* args, ROCParam** result, const char* label, const char* name, int32_t type,
                     uint32_t position, ROCParam** out);
// Argument `position` may be absent (*out becomes null); when present it must
// be of type `type`.
int OptionalArgument(ROCParams* args, ROCParam** result, const char* label, const char* name, int32_t type,
                     uint32_t position, ROCParam** out);

using HostKindTest = bool (RIOObject::*)() const;

// An object argument must hold a host object of a host kind: a null object
// gives PepArgValueException, another kind PepArgPTypeException naming the
// object's type and the kind.
int CheckHostObjectKind(const ROCParam* arg, ROCParam** result, const char* label, const char* name,
                        uint32_t position, HostKindTest isKind, const char* kindName, RIOObject** out);

// An object argument must hold an object whose wrapper (through the host's
// Dispatcher) is of a script class: a null object gives PepArgValueException,
// a wrapper of another class PepArgDispatchException.
int CheckWrapperClass(const ROCParam* arg, ROCParam** result, const char* label, const char* name,
                      uint32_t position, const char* className, PepDispatch** out);

// --- the forms where an empty entry counts as absent ------------------------
// The argument at position, or null when it is absent or empty.
ROCParam* Present(ROCParams* args, uint32_t position);

// 0 when the argument at position is absent or empty (and optional) or of type
// typeCode; otherwise what PepArgTypeException answers.
int CheckType(ROCParams* args, uint32_t position, int32_t typeCode, bool required, const char* label,
              const char* name, ROCParam** result);

// An object argument (holding an object or none); when it holds one, it must
// pass isROCAlgo, else PepArgPTypeException names its type.
int CheckAlgo(ROCParams* args, uint32_t position, bool required, const char* label, const char* name,
              ROCParam** result);

// --- answers ----------------------------------------------------------------
// Each puts its value into the result slot (deleting what the slot held) and
// answers 0; with no slot the value is let go of.
int Answer(ROCParam** result, ROCParam* value);
int Answer(ROCParam** result, bool value);
// A pointer of another type would quietly turn into a bool.
template <typename T>
int Answer(ROCParam** result, T* value) = delete;
inline int AnswerBool(ROCParam** result, bool value) { return Answer(result, value); }
inline int AnswerFalse(ROCParam** result) { return Answer(result, false); }
int AnswerLong(ROCParam** result, long value);
int AnswerObject(ROCParam** result, RIOObject* object);
// No value at all: the method's answer is empty.
int AnswerNothing(ROCParam** result);

}  // namespace ScriptArgs
