// Who may send which control to a function device, and where it goes.
#include "driver/DriverGlobals.h"
#include "driver/Hvusb.h"
#include "driver/controls/IoControlCodes.h"

namespace {

bool IsSettingsControl(ULONG code) {
  return code == IOCTL_HVUSB_GET_VERSION || code == IOCTL_HVUSB_SET_TRANSFER_CONFIG ||
         code == IOCTL_HVUSB_RELOAD_SETTINGS;
}

}  // namespace

// Routes a client's control in a fixed order of priority: the ASIO owner's handle, then the ASIO
// codes, then the device state, and only after that the settings and pipe groups.
ControlResult FunctionDeviceControl(UsbDeviceExtension* ext, IRP* irp) {
  ULONG code = IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.IoControlCode;
  AcquireToken token = TokenOf(irp);
  if (Driver().HasToAcquireDevice) {
    // The ASIO owner's handle serves the ASIO group only, before any state test.
    if (ext->AsioOwner && token == ext->AsioOwner) {
      // An owner asking to acquire again is refused here, before AsioControl sees the request.
      if (IsAsioControl(code) && code != IOCTL_HVUSB_ASIO_ACQUIRE) return AsioControl(ext, irp);
      return {STATUS_INVALID_DEVICE_REQUEST, 0};
    }
    if (IsAsioControl(code)) {
      if (!ext->Started) return {kStatusNotStarted, 0};
      if (code == IOCTL_HVUSB_ASIO_ACQUIRE) return AsioControl(ext, irp);
      // An owner of 0 means that nobody holds the pipes, so that test comes before the comparison
      // and a token of 0 matches no one.
      return {ext->PipeOwner && token == ext->PipeOwner ? STATUS_INVALID_DEVICE_REQUEST : STATUS_INVALID_CID, 0};
    }
  } else if (IsAsioControl(code)) {
    return {STATUS_INVALID_DEVICE_REQUEST, 0};
  }
  // MarkGone lowers Started as well, so Gone has to be tested first for a vanished device to
  // report kStatusGone.
  if (ext->Gone) return {kStatusGone, 0};
  if (!ext->Started) return {kStatusNotStarted, 0};
  if (IsSettingsControl(code)) return SettingsControl(ext, irp);
  return PipeControl(ext, irp);
}

ControlResult InternalDeviceControl(UsbDeviceExtension* ext, IRP* irp) {
  if (ext->Gone) return {kStatusGone, 0};
  if (!ext->Started) return {kStatusNotStarted, 0};
  ULONG code = IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.IoControlCode;
  if (code == IOCTL_HVUSB_PIPE_READ2 || code == IOCTL_HVUSB_INTERNAL_WRITE || code == IOCTL_HVUSB_INTERNAL_READ)
    return InternalPipeControl(ext, irp);
  return StreamControl(ext, irp);
}
