#pragma once
// The one driver-wide spin lock of the pending-control lists, set up once.
#include "platform/wdm/Sync.h"

void InitializePendingControlLock();
KSPIN_LOCK* PendingControlLock();
