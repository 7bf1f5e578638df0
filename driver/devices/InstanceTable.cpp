/*
 * Keeps a three-bit state for each of 128 instrument numbers, packed two to a byte in the driver's
 * global table. An allocation searches for an entry and returns its number, while the other events
 * translate into a state that is written to a given entry. Updates need a master device, whose
 * creation clears the table.
 */
#include "driver/devices/InstanceTable.h"

#include "driver/DriverGlobals.h"
#include "driver/controls/IoControlCodes.h"
#include "driver/devices/UsbDeviceExtension.h"

namespace {

// Eight entries take four bytes: entry 11 lies in byte 4 * 1 + 3 / 2 = 5, and being odd it starts
// at bit 3.
ULONG ByteOf(ULONG instance) { return 4 * (instance / 8) + (instance % 8) / 2; }
ULONG ShiftOf(ULONG instance) { return (instance % 2) * 3; }

}  // namespace

UCHAR GetInstanceState(const InstanceStateTable& table, ULONG instance) {
  return table.Entry(instance);
}

void SetInstanceState(InstanceStateTable& table, ULONG instance, UCHAR state) {
  UCHAR& byte = table.Bytes[ByteOf(instance)];
  // Only the entry's own three bits are cleared, so the neighbour survives: setting entry 1 to 5
  // turns 0x09 into 0x29.
  byte = static_cast<UCHAR>((byte & ~(7u << ShiftOf(instance))) | ((state & 7u) << ShiftOf(instance)));
}

NTSTATUS UpdateInstanceState(ULONG event, ULONG* instance) {
  DriverGlobals& driver = Driver();
  if (!driver.MasterDevice || !driver.MasterDevice->DeviceExtension) return STATUS_REINITIALIZATION_NEEDED;
  if (!instance) return STATUS_UNSUCCESSFUL;
  InstanceStateTable& table = driver.Instances;
  if (event == HVUSB_EVENT_ALLOCATE) {
    // The whole table is searched for a free entry before any failed one is reused.
    for (UCHAR wanted : {InstanceFree, InstanceFailed}) {
      for (ULONG i = 0; i < kInstanceCount; ++i) {
        if (GetInstanceState(table, i) != wanted) continue;
        SetInstanceState(table, i, InstanceAdded);
        *instance = (*instance & ~0xFFu) | i;
        return STATUS_SUCCESS;
      }
    }
    return STATUS_UNSUCCESSFUL;
  }
  UCHAR state;
  switch (event) {
    case HVUSB_EVENT_STARTED: state = InstanceStarted; break;
    case HVUSB_EVENT_FREED: state = InstanceFree; break;
    case HVUSB_EVENT_OPENED: state = InstanceOpened; break;
    case HVUSB_EVENT_CLOSED: state = InstanceStarted; break;
    case HVUSB_EVENT_FAILED: state = InstanceFailed; break;
    case HVUSB_EVENT_GONE: state = InstanceGone; break;
    default: return STATUS_INVALID_DEVICE_REQUEST;
  }
  // The table has 128 entries: a number beyond them names none.
  if (*instance >= kInstanceCount) return STATUS_INVALID_PARAMETER;
  // A handle may be closed after its instrument has gone. Without this test the close would mark
  // the entry as started again.
  if (event == HVUSB_EVENT_CLOSED && GetInstanceState(table, *instance) == InstanceGone) return STATUS_SUCCESS;
  SetInstanceState(table, *instance, state);
  return STATUS_SUCCESS;
}

void ApplyInstanceEvent(UsbDeviceExtension* ext, ULONG event) {
  if (ext->InstanceInTable) UpdateInstanceState(event, &ext->InstanceNumber);
}
