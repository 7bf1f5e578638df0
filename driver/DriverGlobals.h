#pragma once
// Driver-wide state: one instance in the driver's data.
#include "driver/DriverRecords.h"
#include "platform/wdm/kernel/Objects.h"

struct DriverGlobals {
  volatile LONG HasToAcquireDevice;  // not 0: acquire mode; 0: compatibility mode
  UNICODE_STRING RegistryPath;       // the service key, zero-ended copy
  DEVICE_OBJECT* MasterDevice;
  volatile LONG FunctionDeviceCount;
  InstanceStateTable Instances;
  ULONG FallbackInstance;
  BOOLEAN LegacySystem;  // the system lacks WDM 1.10
};

DriverGlobals& Driver();
// Puts the driver-wide state to its load-time values.
void ResetDriverGlobals();
