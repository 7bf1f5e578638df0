#pragma once
// The system side of plug and play: loading a driver image, handing it a new
// physical device, and sending plug and play requests to the top of a
// device's stack the way the plug and play manager does.
#include <functional>
#include <string>
#include <vector>

#include "platform/wdm/kernel/Objects.h"

namespace wdm::pnp {

// Creates the driver object and runs the entry routine; on failure the
// object is deleted again and *driver is none.
NTSTATUS LoadDriver(DRIVER_INITIALIZE* entry, const std::u16string& servicePath, DRIVER_OBJECT** driver);
void UnloadDriver(DRIVER_OBJECT* driver);
NTSTATUS AddDevice(DRIVER_OBJECT* driver, DEVICE_OBJECT* physicalDevice);

// Sends a plug and play request (status preset to STATUS_NOT_SUPPORTED) to
// the top of the stack and waits; fill sets its parameters.
NTSTATUS Send(DEVICE_OBJECT* physicalDevice, UCHAR minor,
              const std::function<void(IO_STACK_LOCATION&)>& fill = {}, ULONG_PTR* information = nullptr);
NTSTATUS Start(DEVICE_OBJECT* physicalDevice);
// The manager's removal: query, then remove, or cancel when the query fails.
NTSTATUS QueryAndRemove(DEVICE_OBJECT* physicalDevice);
NTSTATUS Remove(DEVICE_OBJECT* physicalDevice);
NTSTATUS SurpriseRemove(DEVICE_OBJECT* physicalDevice);  // surprise removal, then remove

// Sends any request to the top of the stack and waits for its status.
NTSTATUS SendRequest(DEVICE_OBJECT* physicalDevice, UCHAR major, UCHAR minor,
                     const std::function<void(IO_STACK_LOCATION&)>& fill = {}, ULONG_PTR* information = nullptr);

// Bus relations of a stack: the devices it reports, in order (references
// and list given back). The list the request starts with may be preset, as
// drivers above the bus driver would have filled it.
std::vector<DEVICE_OBJECT*> QueryBusRelations(DEVICE_OBJECT* physicalDevice, NTSTATUS* status = nullptr,
                                              const std::vector<DEVICE_OBJECT*>& reported = {});

// What the manager learns of a device it found on a bus. Identifier lists
// keep their zero characters up to and including the closing pair.
struct FoundDevice {
  DEVICE_OBJECT* device;
  std::u16string deviceId, hardwareIds, instanceId, description, location;
  NTSTATUS compatibleIdsStatus;
  NTSTATUS startStatus;
};
// Enumerates the bus of a started stack: asks for its bus relations, then
// queries each child's identifiers and texts (freeing the strings) and
// starts it.
std::vector<FoundDevice> EnumerateBus(DEVICE_OBJECT* physicalDevice);

}  // namespace wdm::pnp
