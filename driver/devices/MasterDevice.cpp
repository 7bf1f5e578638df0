/*
 * Creates and deletes the master device and answers the control requests sent to it. The device
 * exists apart from any instrument and reports the driver version, the instance table and the
 * acquire mode from the driver's globals. It can be deleted as unused only when no function device
 * is counted and no handle to it is open.
 */
#include <cstring>

#include "driver/DriverGlobals.h"
#include "driver/Hvusb.h"
#include "driver/controls/IoControlCodes.h"
#include "driver/generic/Requests.h"

NTSTATUS CreateMasterDevice(DRIVER_OBJECT* driver) {
  UNICODE_STRING name;
  RtlInitUnicodeString(&name, kMasterDeviceName);
  DEVICE_OBJECT* device;
  NTSTATUS status = IoCreateDevice(driver, sizeof(MasterExtension), &name, FILE_DEVICE_UNKNOWN,
                                   FILE_DEVICE_SECURE_OPEN, FALSE, &device);
  if (!NT_SUCCESS(status)) return status;
  auto* master = static_cast<MasterExtension*>(device->DeviceExtension);
  master->DeviceObject = device;
  master->OpenCount = 0;
  // Zero means a free entry, so numbering starts again at 0 with each new master.
  std::memset(&Driver().Instances, 0, sizeof Driver().Instances);
  device->Flags |= DO_BUFFERED_IO | DO_POWER_PAGABLE;
  // The I/O manager clears this flag only for devices made in DriverEntry, and AddDevice can
  // create the master later.
  device->Flags &= ~DO_DEVICE_INITIALIZING;
  // The pointer is set last because UpdateInstanceState takes it as the sign that the table can be
  // used.
  Driver().MasterDevice = device;
  return STATUS_SUCCESS;
}

void DeleteMasterDevice() {
  if (!Driver().MasterDevice) return;
  IoDeleteDevice(Driver().MasterDevice);
  Driver().MasterDevice = nullptr;
}

// AddDevice calls this after a failed add and RemoveDevice after the last removal, so both
// conditions are tested here and not by the callers.
void DeleteMasterDeviceWhenUnused() {
  DEVICE_OBJECT* master = Driver().MasterDevice;
  if (Driver().FunctionDeviceCount == 0 && master &&
      static_cast<MasterExtension*>(master->DeviceExtension)->OpenCount == 0)
    DeleteMasterDevice();
}

ULONG CurrentDriverVersion() {
  return Driver().HasToAcquireDevice ? kVersionAcquireMode : kVersionCompatibilityMode;
}

NTSTATUS DispatchMasterControl(DEVICE_OBJECT*, IRP* irp) {
  IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
  ULONG outputLength = stack->Parameters.DeviceIoControl.OutputBufferLength;
  void* buffer = irp->AssociatedIrp.SystemBuffer;
  switch (stack->Parameters.DeviceIoControl.IoControlCode) {
    case IOCTL_HVUSB_GET_VERSION: {
      ControlResult result = VersionControl(irp);
      return CompleteRequest(irp, result.status, result.information);
    }
    case IOCTL_HVUSB_GET_INSTANCE_TABLE:
      // The length must match exactly, so a larger buffer is refused too.
      if (!buffer || outputLength != sizeof(InstanceStateTable)) return CompleteRequest(irp, STATUS_UNSUCCESSFUL);
      std::memcpy(buffer, &Driver().Instances, sizeof(InstanceStateTable));
      // With buffered I/O this count tells the I/O manager how many bytes to copy back to the
      // caller.
      return CompleteRequest(irp, STATUS_SUCCESS, sizeof(InstanceStateTable));
    case IOCTL_HVUSB_GET_ACQUIRE_MODE: {
      if (!buffer || outputLength != 4) return CompleteRequest(irp, STATUS_UNSUCCESSFUL);
      // The copy into a ULONG makes sure that four whole bytes are available to the memcpy.
      ULONG mode = static_cast<ULONG>(Driver().HasToAcquireDevice);
      std::memcpy(buffer, &mode, 4);
      return CompleteRequest(irp, STATUS_SUCCESS, 4);
    }
    default:
      return CompleteRequest(irp, STATUS_INVALID_DEVICE_REQUEST);
  }
}
