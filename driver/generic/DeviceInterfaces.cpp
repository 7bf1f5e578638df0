/*
 * Keeps a per-device list of registered device interfaces and switches them on and off together.
 * Registration adds a record with the symbolic link name the system returned, and that name is
 * what later enables or disables the interface. A new interface stays disabled until the enable
 * routine runs, which the plug and play code does after a successful start. The extension's
 * interface mutex guards the list, and deregistration empties it.
 */
#include "driver/generic/GenericExtension.h"
#include "driver/generic/PoolTag.h"
#include "platform/wdm/pnp/DeviceInterface.h"
#include "platform/wdm/kernel/Pool.h"

const GUID kGenericInterfaceClass = {0x894A7461, 0xA033, 0x11D2, {0x82, 0x1E, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID kGenericSecondInterfaceClass = {0xBA4EC740, 0xDA8B, 0x11D2, {0x81, 0xB5, 0x00, 0xC0, 0x4F, 0xA3, 0x30, 0xA6}};

namespace {

struct InterfaceRecord {
  LIST_ENTRY Links;
  GUID Class;
  UNICODE_STRING LinkName;
};

InterfaceRecord* RecordOf(LIST_ENTRY* entry) { return CONTAINING_RECORD(entry, InterfaceRecord, Links); }

}  // namespace

// A class can be registered once per device; a second attempt gets STATUS_INVALID_PARAMETER. The
// mutex is not held across the allocation and the system call.
NTSTATUS GenericRegisterInterface(WdmGenericExtension* ext, const GUID* interfaceClass) {
  ExAcquireFastMutex(&ext->InterfaceMutex);
  for (LIST_ENTRY* e = ext->Interfaces.Flink; e != &ext->Interfaces; e = e->Flink) {
    if (RecordOf(e)->Class == *interfaceClass) {
      ExReleaseFastMutex(&ext->InterfaceMutex);
      return STATUS_INVALID_PARAMETER;
    }
  }
  ExReleaseFastMutex(&ext->InterfaceMutex);
  auto* record = static_cast<InterfaceRecord*>(ExAllocatePoolWithTag(PagedPool, sizeof(InterfaceRecord), kWdmPoolTag));
  if (!record) return STATUS_INSUFFICIENT_RESOURCES;
  record->Class = *interfaceClass;
  // The system allocates the name's buffer, so the record starts with none and owns it after
  // success.
  record->LinkName = {0, 0, nullptr};
  NTSTATUS status = IoRegisterDeviceInterface(ext->PhysicalDevice, interfaceClass, nullptr, &record->LinkName);
  if (!NT_SUCCESS(status)) {
    ExFreePoolWithTag(record, kWdmPoolTag);
    return status;
  }
  ExAcquireFastMutex(&ext->InterfaceMutex);
  InsertHeadList(&ext->Interfaces, &record->Links);
  ExReleaseFastMutex(&ext->InterfaceMutex);
  return STATUS_SUCCESS;
}

void GenericEnableInterfaces(WdmGenericExtension* ext, BOOLEAN enable) {
  ExAcquireFastMutex(&ext->InterfaceMutex);
  for (LIST_ENTRY* e = ext->Interfaces.Flink; e != &ext->Interfaces; e = e->Flink)
    IoSetDeviceInterfaceState(&RecordOf(e)->LinkName, enable);
  ExReleaseFastMutex(&ext->InterfaceMutex);
}

void GenericDeregisterInterfaces(WdmGenericExtension* ext) {
  ExAcquireFastMutex(&ext->InterfaceMutex);
  while (!IsListEmpty(&ext->Interfaces)) {
    InterfaceRecord* record = RecordOf(RemoveHeadList(&ext->Interfaces));
    // Disabling needs the link name, so it comes before the name and the record are freed.
    IoSetDeviceInterfaceState(&record->LinkName, FALSE);
    RtlFreeUnicodeString(&record->LinkName);
    ExFreePoolWithTag(record, kWdmPoolTag);
  }
  ExReleaseFastMutex(&ext->InterfaceMutex);
}
