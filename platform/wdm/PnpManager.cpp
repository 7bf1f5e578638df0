/*
 * Plays the part of the plug and play manager towards a driver: loads and unloads it, and sends
 * requests to its devices. Start, Remove and the other removal calls go through Send to
 * SendRequest, which builds one IRP for the top of the device stack and waits for its result.
 */
#include "platform/wdm/PnpManager.h"

#include "platform/wdm/IoManager.h"
#include "platform/wdm/KernelControl.h"

namespace wdm::pnp {

NTSTATUS LoadDriver(DRIVER_INITIALIZE* entry, const std::u16string& servicePath, DRIVER_OBJECT** driver) {
  DRIVER_OBJECT* object = CreateDriverObject(u"\\Driver\\Loaded");
  // Lengths are in bytes, two per character. The string borrows servicePath's storage, so a driver
  // that needs the path after its entry routine returns must copy it.
  UNICODE_STRING path{static_cast<USHORT>(servicePath.size() * 2), static_cast<USHORT>(servicePath.size() * 2),
                      const_cast<WCHAR*>(servicePath.data())};
  NTSTATUS status = entry(object, &path);
  if (!NT_SUCCESS(status)) {
    DeleteDriverObject(object);
    object = nullptr;
  }
  *driver = object;
  return status;
}

void UnloadDriver(DRIVER_OBJECT* driver) {
  // The unload routine runs first because it still needs the driver object, and deleting an object
  // that has devices left is reported as a violation.
  if (driver->DriverUnload) driver->DriverUnload(driver);
  DeleteDriverObject(driver);
}

NTSTATUS AddDevice(DRIVER_OBJECT* driver, DEVICE_OBJECT* physicalDevice) {
  return driver->DriverExtension->AddDevice(driver, physicalDevice);
}

NTSTATUS SendRequest(DEVICE_OBJECT* physicalDevice, UCHAR major, UCHAR minor,
                     const std::function<void(IO_STACK_LOCATION&)>& fill, ULONG_PTR* information) {
  // The request enters at the top so that attached drivers see it before the physical device. The
  // reference keeps that device in memory until the wait is over, even if the request deletes it.
  DEVICE_OBJECT* top = IoGetAttachedDeviceReference(physicalDevice);
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  IO_STATUS_BLOCK status{};
  IRP* irp = BuildFileRequest(major, top, nullptr, &event, &status);
  irp->RequestorMode = KernelMode;
  // Plug and play requests start out as not supported, so a request that no driver handles comes
  // back with this status instead of a false success.
  irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
  IO_STACK_LOCATION* next = IoGetNextIrpStackLocation(irp);
  next->MinorFunction = minor;
  // This runs after the minor code is set, so fill sees the location prepared and can add the
  // parameters.
  if (fill) fill(*next);
  NTSTATUS result = CallAndWait(top, irp, &event, &status);
  if (information) *information = status.Information;
  ObDereferenceObject(top);
  return result;
}

NTSTATUS Send(DEVICE_OBJECT* physicalDevice, UCHAR minor, const std::function<void(IO_STACK_LOCATION&)>& fill,
              ULONG_PTR* information) {
  return SendRequest(physicalDevice, IRP_MJ_PNP, minor, fill, information);
}

NTSTATUS Start(DEVICE_OBJECT* physicalDevice) { return Send(physicalDevice, IRP_MN_START_DEVICE); }

NTSTATUS Remove(DEVICE_OBJECT* physicalDevice) { return Send(physicalDevice, IRP_MN_REMOVE_DEVICE); }

NTSTATUS QueryAndRemove(DEVICE_OBJECT* physicalDevice) {
  NTSTATUS status = Send(physicalDevice, IRP_MN_QUERY_REMOVE_DEVICE);
  if (!NT_SUCCESS(status)) {
    // A refused query is cancelled so that drivers which had already prepared for removal return
    // to normal work.
    Send(physicalDevice, IRP_MN_CANCEL_REMOVE_DEVICE);
    return status;
  }
  return Remove(physicalDevice);
}

NTSTATUS SurpriseRemove(DEVICE_OBJECT* physicalDevice) {
  // The result is not looked at: the device is already gone, so the removal follows in either
  // case.
  Send(physicalDevice, IRP_MN_SURPRISE_REMOVAL);
  return Remove(physicalDevice);
}

}  // namespace wdm::pnp
