#pragma once
// Small request helpers shared by the generic layer and the driver.
#include "platform/wdm/kernel/IoManager.h"

// Stores the status and byte count and completes the request without a
// priority boost; answers the status.
NTSTATUS CompleteRequest(IRP* irp, NTSTATUS status, ULONG_PTR information = 0);
