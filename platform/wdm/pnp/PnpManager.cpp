/*
 * Plays the system's part towards a driver: it runs the entry routine, hands over devices and
 * sends plug and play requests down a device's stack. Start, Remove and the other request helpers
 * go through Send to SendRequest, which builds the request, passes it to the top device and waits
 * for the result. QueryBusRelations does the same by hand, because it may have to preset a device
 * list. EnumerateBus builds on these to find the children of a bus, read their identifiers and
 * start them.
 */
#include "platform/wdm/pnp/PnpManager.h"

#include "platform/wdm/kernel/IoManager.h"
#include "platform/wdm/kernel/KernelControl.h"
#include "platform/wdm/kernel/Pool.h"

namespace wdm::pnp {

NTSTATUS LoadDriver(DRIVER_INITIALIZE* entry, const std::u16string& servicePath, DRIVER_OBJECT** driver) {
  DRIVER_OBJECT* object = CreateDriverObject(u"\\Driver\\Loaded");
  // Points straight into servicePath without a copy and counts in bytes, so 10 characters give 20.
  // The entry routine must copy the path if it needs it after returning.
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
  // The driver's own cleanup comes first, while its driver object still exists.
  if (driver->DriverUnload) driver->DriverUnload(driver);
  DeleteDriverObject(driver);
}

NTSTATUS AddDevice(DRIVER_OBJECT* driver, DEVICE_OBJECT* physicalDevice) {
  return driver->DriverExtension->AddDevice(driver, physicalDevice);
}

NTSTATUS SendRequest(DEVICE_OBJECT* physicalDevice, UCHAR major, UCHAR minor,
                     const std::function<void(IO_STACK_LOCATION&)>& fill, ULONG_PTR* information) {
  // The reference keeps the top device alive until the request is finished; it is given back
  // below.
  DEVICE_OBJECT* top = IoGetAttachedDeviceReference(physicalDevice);
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  IO_STATUS_BLOCK status{};
  IRP* irp = BuildFileRequest(major, top, nullptr, &event, &status);
  irp->RequestorMode = KernelMode;
  // A request that no driver handles comes back with this status unchanged.
  irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
  IO_STACK_LOCATION* next = IoGetNextIrpStackLocation(irp);
  next->MinorFunction = minor;
  // Runs after the major and minor codes are set, on the stack location that the top driver will
  // receive, so fill can set the parameters for that request.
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
    // Tells the drivers that had already agreed that the removal is off. The caller gets the
    // status of the failed query, not that of the cancel.
    Send(physicalDevice, IRP_MN_CANCEL_REMOVE_DEVICE);
    return status;
  }
  return Remove(physicalDevice);
}

NTSTATUS SurpriseRemove(DEVICE_OBJECT* physicalDevice) {
  // The status is ignored because the device is already gone and the removal must follow anyway.
  Send(physicalDevice, IRP_MN_SURPRISE_REMOVAL);
  return Remove(physicalDevice);
}

std::vector<DEVICE_OBJECT*> QueryBusRelations(DEVICE_OBJECT* physicalDevice, NTSTATUS* status,
                                              const std::vector<DEVICE_OBJECT*>& reported) {
  DEVICE_OBJECT* top = IoGetAttachedDeviceReference(physicalDevice);
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  IO_STATUS_BLOCK block{};
  IRP* irp = BuildFileRequest(IRP_MJ_PNP, top, nullptr, &event, &block);
  irp->RequestorMode = KernelMode;
  irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
  if (!reported.empty()) {
    size_t bytes = sizeof(DEVICE_RELATIONS) + reported.size() * sizeof(DEVICE_OBJECT*);
    auto* list = static_cast<DEVICE_RELATIONS*>(ExAllocatePoolWithTag(PagedPool, bytes, 0));
    list->Count = static_cast<ULONG>(reported.size());
    for (size_t i = 0; i < reported.size(); ++i) {
      // Each listed device carries a reference, which the loop over the answered list gives back.
      ObReferenceObject(reported[i]);
      list->Objects[i] = reported[i];
    }
    // A list that is already filled in goes with a success status, in place of the preset for an
    // unhandled request.
    irp->IoStatus.Status = STATUS_SUCCESS;
    irp->IoStatus.Information = reinterpret_cast<ULONG_PTR>(list);
  }
  IO_STACK_LOCATION* next = IoGetNextIrpStackLocation(irp);
  next->MinorFunction = IRP_MN_QUERY_DEVICE_RELATIONS;
  next->Parameters.QueryDeviceRelations.Type = BusRelations;
  NTSTATUS result = CallAndWait(top, irp, &event, &block);
  ObDereferenceObject(top);
  if (status) *status = result;
  std::vector<DEVICE_OBJECT*> devices;
  auto* list = reinterpret_cast<DEVICE_RELATIONS*>(block.Information);
  if (NT_SUCCESS(result) && list) {
    // The references are dropped as the pointers are copied, so the returned devices are not held;
    // they last only as long as something else keeps them.
    for (ULONG i = 0; i < list->Count; ++i) {
      devices.push_back(list->Objects[i]);
      ObDereferenceObject(list->Objects[i]);
    }
    ExFreePool(list);
  }
  return devices;
}

namespace {

// A string query answered in pool the caller frees.
std::u16string QueryString(DEVICE_OBJECT* device, UCHAR minor, int type, NTSTATUS* status = nullptr) {
  ULONG_PTR information = 0;
  NTSTATUS result = Send(
      device, minor,
      [&](IO_STACK_LOCATION& s) {
        // The two queries keep their type in different parameter structures, so the minor code
        // decides which one is written.
        if (minor == IRP_MN_QUERY_ID) s.Parameters.QueryId.IdType = static_cast<BUS_QUERY_ID_TYPE>(type);
        else s.Parameters.QueryDeviceText.DeviceTextType = static_cast<DEVICE_TEXT_TYPE>(type);
      },
      &information);
  if (status) *status = result;
  auto* text = reinterpret_cast<WCHAR*>(information);
  if (!NT_SUCCESS(result) || !text) return {};
  // Up to and including the first pair of zero characters.
  size_t n = 0;
  while (text[n] || text[n + 1]) ++n;
  // Takes the closing pair along: for A, zero, B, zero, zero the scan stops at n = 3 and the value
  // has 5 characters.
  std::u16string value(text, n + 2);
  ExFreePool(text);
  // Only hardware identifiers stay a list; other answers are cut at their first zero, so AB with
  // its closing pair shrinks from 4 characters to 2. The minor code is tested as well because text
  // types and identifier types are separate enumerations whose numbers can coincide.
  if (minor == IRP_MN_QUERY_DEVICE_TEXT || type != BusQueryHardwareIDs) value.resize(value.find(u'\0'));
  return value;
}

}  // namespace

std::vector<FoundDevice> EnumerateBus(DEVICE_OBJECT* physicalDevice) {
  std::vector<FoundDevice> found;
  for (DEVICE_OBJECT* child : QueryBusRelations(physicalDevice)) {
    FoundDevice d{child, {}, {}, {}, {}, {}, STATUS_SUCCESS, STATUS_SUCCESS};
    d.deviceId = QueryString(child, IRP_MN_QUERY_ID, BusQueryDeviceID);
    d.hardwareIds = QueryString(child, IRP_MN_QUERY_ID, BusQueryHardwareIDs);
    // Only the status is kept; the string itself is thrown away.
    QueryString(child, IRP_MN_QUERY_ID, BusQueryCompatibleIDs, &d.compatibleIdsStatus);
    d.instanceId = QueryString(child, IRP_MN_QUERY_ID, BusQueryInstanceID);
    d.description = QueryString(child, IRP_MN_QUERY_DEVICE_TEXT, DeviceTextDescription);
    d.location = QueryString(child, IRP_MN_QUERY_DEVICE_TEXT, DeviceTextLocationInformation);
    // Started after the queries, and a failure is only recorded, so the remaining children are
    // still enumerated.
    d.startStatus = Start(child);
    found.push_back(d);
  }
  return found;
}

}  // namespace wdm::pnp
