/*
 * A parameter that starts as integer 0; its Create answers null when memory runs out.
 */
#include "plugin/model/CParameterPartCount.h"

#include <new>

#include "plugin/model/ValueKinds.h"

CParameterPartCount::CParameterPartCount() { ValueKinds::SetInteger(Value, 0); }

CPersistent* CParameterPartCount::Create() { return new (std::nothrow) CParameterPartCount(); }
