#pragma once
// The one driver-wide spin lock of the pending-control lists, set up once.
#include "platform/wdm/kernel/Sync.h"

void InitializePendingControlLock();
KSPIN_LOCK* PendingControlLock();
