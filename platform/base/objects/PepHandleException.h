// Hands on the failure of a script call that a method made: the code that
// call answered, with its error value already in the result slot.
#pragma once

#include "platform/base/objects/ROCParam.h"

// Answers code, keeping the error value in the slot (an empty slot becomes a
// generic error value), so the method can return the answer at once.
int PepHandleException(int code, ROCParam** result);
