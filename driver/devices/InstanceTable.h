#pragma once
// The instance state table and the events that change it.
#include "driver/DriverRecords.h"
#include "platform/wdm/kernel/Types.h"

struct UsbDeviceExtension;

UCHAR GetInstanceState(const InstanceStateTable& table, ULONG instance);
void SetInstanceState(InstanceStateTable& table, ULONG instance, UCHAR state);

// Applies an HVUSB_EVENT_ code. STATUS_REINITIALIZATION_NEEDED without a
// master device (the table is left alone); STATUS_UNSUCCESSFUL for a missing
// number, or for an allocation when no entry is free or failed;
// STATUS_INVALID_PARAMETER for a number beyond the table;
// STATUS_INVALID_DEVICE_REQUEST for another code.
NTSTATUS UpdateInstanceState(ULONG event, ULONG* instance);

// Applies an event to the instrument's own entry; a fallback number has none.
void ApplyInstanceEvent(UsbDeviceExtension* ext, ULONG event);
