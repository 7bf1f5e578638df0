// The host's argument exceptions. Each fills the result slot with an exception
// value that carries its name and all its arguments, and answers non-zero;
// a script method returns that answer at once.
#pragma once

#include "platform/base/objects/ROCParam.h"

// What every exception function answers.
constexpr int kPepExceptionRaised = -1;

// A required argument missing, or an argument of the wrong type.
int PepArgTypeException(ROCParam** result, const char* label, const char* argName, int typeCode,
                        int position);
// An object argument whose host object is not of the host kind the method needs.
int PepArgPTypeException(ROCParam** result, const char* label, const char* typeName,
                         const char* expectedKind, int position);
// An object argument whose wrapper is not of the expected script class.
int PepArgDispatchException(ROCParam** result, const char* label, const char* typeName,
                            const char* expectedClass, int position);
// An argument of the right type with a value the method refuses.
int PepArgValueException(ROCParam** result, const char* label, const char* argName, int position);
// A refusal with the method's own message and number.
int PepArgUserException(ROCParam** result, const char* label, const char* message, int number);
// A failure with a printf-style text.
int PepException(ROCParam** result, const char* format, ...) __attribute__((format(printf, 2, 3)));
