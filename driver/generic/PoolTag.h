#pragma once
#include "platform/wdm/kernel/Types.h"

// Every allocation of the driver and its generic layer carries this tag
// (the characters 'W', 'd', 'm' and a blank).
constexpr ULONG kWdmPoolTag = 0x206D6457;
