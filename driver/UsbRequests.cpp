// Synchronous requests to the USB stack below the function device.
#include <cstring>

#include "driver/Hvusb.h"

// Sends the URB as an internal device control and blocks until the stack is done with it, so the
// URB, the event and the status block may all live on the stack. The untimed wait needs
// PASSIVE_LEVEL.
NTSTATUS SubmitUrb(UsbDeviceExtension* ext, URB* urb) {
  if (!ext->LowerDevice) return STATUS_UNSUCCESSFUL;
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  IO_STATUS_BLOCK status{};
  IRP* irp = IoBuildDeviceIoControlRequest(IOCTL_INTERNAL_USB_SUBMIT_URB, ext->LowerDevice, nullptr, 0, nullptr, 0,
                                           TRUE, &event, &status);
  if (!irp) return STATUS_INSUFFICIENT_RESOURCES;
  IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1 = urb;
  KeClearEvent(&event);
  NTSTATUS result = IoCallDriver(ext->LowerDevice, irp);
  if (result == STATUS_PENDING) {
    KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr);
    KeClearEvent(&event);
    // A pended request has its final status in the status block; STATUS_PENDING never reaches the
    // caller.
    result = status.Status;
  }
  return result;
}

NTSTATUS ResetPipe(UsbDeviceExtension* ext, ULONG pipe) {
  // A refusal here makes ResetMarkedPipes keep the pipe's mark.
  if (pipe >= kPipeCount || !ext->Pipes[pipe].Handle) return STATUS_NO_SUCH_DEVICE;
  URB urb;
  std::memset(&urb, 0, sizeof urb);
  urb.UrbHeader.Length = sizeof(URB_PIPE_REQUEST);
  urb.UrbHeader.Function = URB_FUNCTION_SYNC_RESET_PIPE_AND_CLEAR_STALL;
  urb.UrbPipeRequest.PipeHandle = ext->Pipes[pipe].Handle;
  return SubmitUrb(ext, &urb);
}
