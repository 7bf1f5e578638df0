// The MIDI and WAVE child devices and the internal controls of their
// function drivers. No child device is made yet.
#include "driver/Hvusb.h"

NTSTATUS DispatchChildPnp(DEVICE_OBJECT*, IRP* irp) {
  NTSTATUS status = irp->IoStatus.Status;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

ControlResult StreamControl(UsbDeviceExtension*, IRP*) { return {STATUS_INVALID_DEVICE_REQUEST, 0}; }
