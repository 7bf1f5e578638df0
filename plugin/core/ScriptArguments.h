// Reading and testing the arguments of script methods, in the frame's order:
// first each argument's presence and type code by position, then what an
// object argument holds. Each answers 0, or the value of the host exception
// it raised (which the method returns at once).
#pragma once

#include <cstdint>

#include "platform/base/PepExceptions.h"
#include "platform/base/RIOObject.h"
#include "platform/base/ROCParam.h"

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
