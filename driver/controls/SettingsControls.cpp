// The function-device controls that change the settings at run time. They
// take the instrument's stream flag word as a lock: 0 becomes 0xFFFFFFFF,
// which every ASIO and stream control sees as busy, and back.
#include <cstring>

#include "driver/DriverGlobals.h"
#include "driver/DriverSettings.h"
#include "driver/Hvusb.h"
#include "driver/controls/IoControlCodes.h"

namespace {

// As a LONG this is -1; the cast is needed because the interlocked calls work on signed values.
constexpr LONG kSettingsLocked = static_cast<LONG>(0xFFFFFFFF);

// Never waits: any value but 0, be it a stream flag or another holder's lock, makes it fail. Test
// and change are one atomic step, so two requests can't both take it.
bool TakeSettingsLock(UsbDeviceExtension* ext) {
  return InterlockedCompareExchange(&ext->StreamFlags, kSettingsLocked, 0) == 0;
}

// Puts 0 back only if the word still holds the lock value.
void ReleaseSettingsLock(UsbDeviceExtension* ext) { InterlockedCompareExchange(&ext->StreamFlags, 0, kSettingsLocked); }

// Once the lock is taken, every path must reach the release at the end, or the instrument would
// stay busy. Both counts are stored only after both passed, so a refused request changes neither.
ControlResult SetTransferConfig(UsbDeviceExtension* ext, IRP* irp) {
  if (!TakeSettingsLock(ext)) return {kStatusBusy, 0};
  IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
  NTSTATUS status = STATUS_SUCCESS;
  TransferConfig config{};
  // The length must match exactly; a longer buffer is refused too.
  if (!irp->AssociatedIrp.SystemBuffer || stack->Parameters.DeviceIoControl.InputBufferLength != sizeof config) {
    status = STATUS_INVALID_USER_BUFFER;
  } else {
    std::memcpy(&config, irp->AssociatedIrp.SystemBuffer, sizeof config);
    if (config.NumIRPs < kMinNumIRPs || config.NumIRPs > kMaxNumIRPs)
      status = STATUS_INVALID_PARAMETER_1;
    else if (config.NumURBsPerIRP < kMinNumURBsPerIRP || config.NumURBsPerIRP > kMaxNumURBsPerIRP)
      status = STATUS_INVALID_PARAMETER_2;
  }
  if (NT_SUCCESS(status)) {
    ext->NumIRPs = config.NumIRPs;
    ext->NumURBsPerIRP = config.NumURBsPerIRP;
  }
  ReleaseSettingsLock(ext);
  return {status, 0};
}

ControlResult ReloadSettings(UsbDeviceExtension* ext) {
  if (!TakeSettingsLock(ext)) return {kStatusBusy, 0};
  ReadSettings(ext, &Driver().RegistryPath);
  ReleaseSettingsLock(ext);
  return {STATUS_SUCCESS, 0};
}

}  // namespace

// Takes no lock and needs no extension, so the version can be asked while streams run.
ControlResult VersionControl(IRP* irp) {
  ULONG outputLength = IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.OutputBufferLength;
  if (!irp->AssociatedIrp.SystemBuffer || outputLength < sizeof(DriverVersion))
    return {STATUS_INSUFFICIENT_RESOURCES, 0};
  ULONG version = CurrentDriverVersion();
  std::memcpy(irp->AssociatedIrp.SystemBuffer, &version, 4);
  return {STATUS_SUCCESS, 4};
}

ControlResult SettingsControl(UsbDeviceExtension* ext, IRP* irp) {
  switch (IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.IoControlCode) {
    case IOCTL_HVUSB_SET_TRANSFER_CONFIG: return SetTransferConfig(ext, irp);
    case IOCTL_HVUSB_RELOAD_SETTINGS: return ReloadSettings(ext);
    case IOCTL_HVUSB_GET_VERSION: return VersionControl(irp);
    default: return {STATUS_INVALID_DEVICE_REQUEST, 0};
  }
}
