#pragma once
// The power manager's calls: power states of devices, the one-at-a-time rule
// of power requests, requests made for a driver, and idle detection.
#include <vector>

#include "platform/wdm/kernel/Objects.h"

POWER_STATE PoSetPowerState(DEVICE_OBJECT* device, POWER_STATE_TYPE type, POWER_STATE state);
void PoStartNextPowerIrp(IRP* irp);
NTSTATUS PoCallDriver(DEVICE_OBJECT* device, IRP* irp);

using REQUEST_POWER_COMPLETE = void(DEVICE_OBJECT* device, UCHAR minor, POWER_STATE state, void* context,
                                    IO_STATUS_BLOCK* status);
// Sends a new power request to the top of the device's stack; the callback
// runs when it completes. Answers STATUS_PENDING when sent.
NTSTATUS PoRequestPowerIrp(DEVICE_OBJECT* device, UCHAR minor, POWER_STATE state,
                           REQUEST_POWER_COMPLETE* callback, void* context, IRP** irp);
ULONG* PoRegisterDeviceForIdleDetection(DEVICE_OBJECT* device, ULONG conservation, ULONG performance,
                                        DEVICE_POWER_STATE state);

namespace wdm {
// The device power state last reported by PoSetPowerState (D0 when none).
DEVICE_POWER_STATE ReportedDevicePower(DEVICE_OBJECT* device);
// Power requests that reached PoStartNextPowerIrp.
int PowerRequestsStarted();
}  // namespace wdm
