/*
 * Brings the driver up and takes it down. The entry routine resets the driver-wide state, refuses
 * systems outside its range, keeps its own copy of the service path, creates the master device and
 * last fills in the dispatch table. Unloading deletes the master and frees the path.
 */
#include "driver/DriverGlobals.h"
#include "driver/Hvusb.h"
#include "driver/generic/GenericExtension.h"
#include "driver/generic/PoolTag.h"
#include "platform/wdm/kernel/Pool.h"

NTSTATUS DriverEntry(DRIVER_OBJECT* driver, UNICODE_STRING* registryPath) {
  ResetDriverGlobals();
  DriverGlobals& globals = Driver();
  // Windows 98 and Me only: WDM 1.0 present, 1.10 absent.
  bool wdm110 = IoIsWdmVersionAvailable(1, 0x10);
  globals.LegacySystem = !wdm110;
  if (!IoIsWdmVersionAvailable(1, 0) || GenericVersion() < 0x10003 || wdm110) return STATUS_UNSUCCESSFUL;

  USHORT length = registryPath->Length;
  // One character more than the path, for the closing zero: a path of 20 bytes gets 22, with the
  // zero at index 10.
  auto* copy = static_cast<WCHAR*>(ExAllocatePoolWithTag(PagedPool, length + sizeof(WCHAR), kWdmPoolTag));
  if (!copy) return STATUS_INSUFFICIENT_RESOURCES;
  // Length starts at 0 and is set by the copy; the maximum must cover the whole path or the copy
  // would be cut.
  globals.RegistryPath = {0, static_cast<USHORT>(length + sizeof(WCHAR)), copy};
  RtlCopyUnicodeString(&globals.RegistryPath, registryPath);
  copy[length / sizeof(WCHAR)] = 0;

  NTSTATUS status = CreateMasterDevice(driver);
  if (!NT_SUCCESS(status)) {
    // The system does not call DriverUnload after a failed entry, so the copy is freed here.
    ExFreePoolWithTag(copy, kWdmPoolTag);
    globals.RegistryPath = {0, 0, nullptr};
    return status;
  }

  driver->DriverUnload = DriverUnload;
  driver->DriverExtension->AddDevice = AddDevice;
  driver->MajorFunction[IRP_MJ_CREATE] = DispatchCreate;
  driver->MajorFunction[IRP_MJ_CLOSE] = DispatchClose;
  driver->MajorFunction[IRP_MJ_READ] = DispatchReadWrite;
  driver->MajorFunction[IRP_MJ_WRITE] = DispatchReadWrite;
  driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = DispatchDeviceControl;
  driver->MajorFunction[IRP_MJ_INTERNAL_DEVICE_CONTROL] = DispatchInternalControl;
  driver->MajorFunction[IRP_MJ_PNP] = DispatchPnp;
  driver->MajorFunction[IRP_MJ_POWER] = DispatchPower;
  driver->MajorFunction[IRP_MJ_SYSTEM_CONTROL] = DispatchSystemControl;
  return STATUS_SUCCESS;
}

void DriverUnload(DRIVER_OBJECT*) {
  DeleteMasterDevice();
  if (Driver().RegistryPath.Buffer) ExFreePoolWithTag(Driver().RegistryPath.Buffer, kWdmPoolTag);
  Driver().RegistryPath = {0, 0, nullptr};
}
