/*
 * Creates a menu object, giving null when its allocation fails.
 */
#include "plugin/menu/CMenuObject.h"

#include <new>

CPersistent* CMenuObject::Create() { return new (std::nothrow) CMenuObject(); }
