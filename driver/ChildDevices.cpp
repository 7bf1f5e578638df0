// The MIDI and WAVE child devices and the internal controls of their
// function drivers. The children are made at start; their requests and the
// stream controls are not served yet.
#include "driver/Hvusb.h"
#include "driver/WaveRecords.h"
#include "platform/wdm/IoManager.h"

namespace {
constexpr ULONG kChildCharacteristics = 0x80;  // the system names the device
}

NTSTATUS DispatchChildPnp(DEVICE_OBJECT*, IRP* irp) {
  NTSTATUS status = irp->IoStatus.Status;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

NTSTATUS CreateChildDevice(UsbDeviceExtension* ext, ULONG kind, DEVICE_OBJECT** slot) {
  DEVICE_OBJECT* child = nullptr;
  NTSTATUS status = IoCreateDevice(ext->DriverObject, sizeof(ChildDeviceExtension), nullptr, FILE_DEVICE_SOUND,
                                   kChildCharacteristics, FALSE, &child);
  if (!NT_SUCCESS(status)) return status;
  auto* childExt = static_cast<ChildDeviceExtension*>(child->DeviceExtension);
  childExt->Flags = kExtensionChildMarker | kind;
  childExt->Child = child;
  childExt->Parent = ext->DeviceObject;
  child->Flags &= ~DO_DEVICE_INITIALIZING;
  *slot = child;
  return STATUS_SUCCESS;
}

ControlResult StreamControl(UsbDeviceExtension*, IRP*) { return {STATUS_INVALID_DEVICE_REQUEST, 0}; }
