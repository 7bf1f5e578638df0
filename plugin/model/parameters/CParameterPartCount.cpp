/*
 * Starts the count as integer 0 and leaves all other behaviour to the base class.
 */
#include "plugin/model/parameters/CParameterPartCount.h"

#include <new>

#include "plugin/model/parameters/ValueKinds.h"

CParameterPartCount::CParameterPartCount() { ValueKinds::SetInteger(Value, 0); }

CPersistent* CParameterPartCount::Create() { return new (std::nothrow) CParameterPartCount(); }
