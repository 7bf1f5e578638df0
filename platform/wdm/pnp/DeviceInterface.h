#pragma once
// Device interfaces: registered for a physical device and class, then
// enabled or disabled through their symbolic link name.
#include <string>
#include <vector>

#include "platform/wdm/kernel/Objects.h"

// The link name is a pool buffer that the caller frees with RtlFreeUnicodeString.
NTSTATUS IoRegisterDeviceInterface(DEVICE_OBJECT* physicalDevice, const GUID* interfaceClass,
                                   UNICODE_STRING* reference, UNICODE_STRING* symbolicLinkName);
NTSTATUS IoSetDeviceInterfaceState(UNICODE_STRING* symbolicLinkName, BOOLEAN enable);

namespace wdm {
struct DeviceInterfaceRecord {
  DEVICE_OBJECT* physicalDevice;
  GUID interfaceClass;
  std::u16string link;
  bool enabled;
};
std::vector<DeviceInterfaceRecord> DeviceInterfaces();
}  // namespace wdm
