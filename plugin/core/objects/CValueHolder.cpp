/*
 * Hands reading and writing straight to the held variant and bypasses the base's chunk list, so no
 * end tag precedes the value.
 */
#include "plugin/core/objects/CValueHolder.h"

#include "plugin/core/objects/ObjectTypeIds.h"

#include <new>

uint32_t CValueHolder::GetObjectType() const { return kObjectTypeValueHolder; }

int CValueHolder::Read(WordStream& stream) { return value_.Read(stream); }

void CValueHolder::Write(WordStream& stream) { value_.Write(stream); }

CPersistent* CValueHolder::Create() { return new (std::nothrow) CValueHolder; }
