/*
 * Keeps a table of device interfaces, one record for each link name, under the kernel state lock.
 * Registering builds the link name from device and class, hands the caller a copy in pool and adds
 * a disabled record; IoSetDeviceInterfaceState later finds the record by that name and switches
 * it.
 */
#include "platform/wdm/pnp/DeviceInterface.h"

#include <cstdio>
#include <cstring>

#include "platform/wdm/kernel/IoManager.h"
#include "platform/wdm/kernel/KernelControl.h"
#include "platform/wdm/kernel/KernelState.h"
#include "platform/wdm/kernel/Pool.h"

namespace {

std::vector<wdm::DeviceInterfaceRecord>& Table() {
  static std::vector<wdm::DeviceInterfaceRecord> table;
  // The comma expression registers the reset handler once, on the first call; each reset then
  // empties the table.
  static bool registered = (wdm::detail::OnReset([] { table.clear(); }), true);
  (void)registered;
  return table;
}

std::u16string LinkName(DEVICE_OBJECT* device, const GUID& g) {
  char text[96];
  // The name depends only on the device's address and the class, so the same pair gives the same
  // link again, and registration relies on this to find repeats.
  std::snprintf(text, sizeof text, "\\??\\SIM#%p#{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<void*>(device), static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0],
                g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return wdm::Utf16(text);
}

}  // namespace

NTSTATUS IoRegisterDeviceInterface(DEVICE_OBJECT* physicalDevice, const GUID* interfaceClass, UNICODE_STRING*,
                                   UNICODE_STRING* symbolicLinkName) {
  if (KeGetCurrentIrql() != PASSIVE_LEVEL) wdm::ReportViolation("IoRegisterDeviceInterface above passive level");
  if (wdm::detail::ShouldFail("IoRegisterDeviceInterface")) return STATUS_INSUFFICIENT_RESOURCES;
  std::u16string link = LinkName(physicalDevice, *interfaceClass);
  auto* buffer = static_cast<WCHAR*>(ExAllocatePoolWithTag(PagedPool, (link.size() + 1) * 2, 0x4C6E6B49));
  if (!buffer) return STATUS_INSUFFICIENT_RESOURCES;
  std::memcpy(buffer, link.c_str(), (link.size() + 1) * 2);
  symbolicLinkName->Buffer = buffer;
  // Lengths are in bytes and Length leaves out the closing zero: a link of 60 characters gives 120
  // here and 122 as the maximum.
  symbolicLinkName->Length = static_cast<USHORT>(link.size() * 2);
  symbolicLinkName->MaximumLength = static_cast<USHORT>(link.size() * 2 + 2);
  std::lock_guard<std::recursive_mutex> guard(wdm::detail::State().lock);
  // Searched only after the name is filled in, so a repeated registration still gives the caller a
  // buffer of its own to free.
  for (const auto& record : Table())
    if (record.link == link) return STATUS_SUCCESS;  // registering again answers the same link
  Table().push_back({physicalDevice, *interfaceClass, link, false});
  return STATUS_SUCCESS;
}

NTSTATUS IoSetDeviceInterfaceState(UNICODE_STRING* symbolicLinkName, BOOLEAN enable) {
  std::lock_guard<std::recursive_mutex> guard(wdm::detail::State().lock);
  std::u16string link = wdm::ToString(*symbolicLinkName);
  for (auto& record : Table()) {
    if (record.link == link) {
      if (record.enabled == (enable != 0)) return STATUS_SUCCESS;
      record.enabled = enable != 0;
      return STATUS_SUCCESS;
    }
  }
  return STATUS_OBJECT_NAME_NOT_FOUND;
}

std::vector<wdm::DeviceInterfaceRecord> wdm::DeviceInterfaces() {
  std::lock_guard<std::recursive_mutex> guard(detail::State().lock);
  // Returns a copy, so the caller can read it after the lock is released and does not see later
  // changes.
  return Table();
}
