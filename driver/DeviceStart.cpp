// Start and stop of an instrument, called by the generic layer.
#include <cstring>

#include "driver/Hvusb.h"
#include "driver/InstanceTable.h"
#include "driver/IoControlCodes.h"

namespace {

NTSTATUS ReadDeviceDescriptor(UsbDeviceExtension* ext) {
  URB urb;
  std::memset(&urb, 0, sizeof urb);
  auto& request = urb.UrbControlDescriptorRequest;
  request.Hdr.Length = sizeof(URB_CONTROL_DESCRIPTOR_REQUEST);
  request.Hdr.Function = URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE;
  request.DescriptorType = USB_DEVICE_DESCRIPTOR_TYPE;
  request.Index = 0;
  request.TransferBuffer = &ext->DeviceDescriptor;
  request.TransferBufferLength = sizeof ext->DeviceDescriptor;
  return SubmitUrb(ext, &urb);
}

}  // namespace

// Reads the device descriptor and marks the instance started. The
// configuration, the pipe table, the strings and the stream formats are not
// read yet, so no child devices are made.
NTSTATUS StartDevice(DEVICE_OBJECT* device, void*, void*) {
  UsbDeviceExtension* ext = ExtensionOf(device);
  NTSTATUS status = ReadDeviceDescriptor(ext);
  if (!NT_SUCCESS(status)) {
    ApplyInstanceEvent(ext, HVUSB_EVENT_FAILED);
    return status;
  }
  InterlockedExchange(&ext->Started, 1);
  ApplyInstanceEvent(ext, HVUSB_EVENT_STARTED);
  return STATUS_SUCCESS;
}

void StopDevice(DEVICE_OBJECT* device, BOOLEAN) {
  UsbDeviceExtension* ext = ExtensionOf(device);
  StopAllStreams(ext);
  FreeStreamNodes(ext);
}
