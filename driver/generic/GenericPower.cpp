// The power side of the generic layer that plug and play relies on: the
// wait-wake request, idle detection and the device's "PowerSettings".
#include <vector>

#include "driver/generic/GenericPowerSeams.h"
#include "driver/generic/Requests.h"
#include "platform/wdm/Power.h"
#include "platform/wdm/Registry.h"

namespace {

NTSTATUS ArmWaitWake(WdmGenericExtension* ext);

void WaitWakeDone(DEVICE_OBJECT*, UCHAR, POWER_STATE, void* context, IO_STATUS_BLOCK* status) {
  auto* ext = static_cast<WdmGenericExtension*>(context);
  InterlockedExchangePointer(&ext->WaitWakeIrp, static_cast<IRP*>(nullptr));
  InterlockedExchange(&ext->WaitWakeOutstanding, 0);
  if (!NT_SUCCESS(status->Status)) return;
  POWER_STATE d0;
  d0.DeviceState = PowerDeviceD0;
  PoRequestPowerIrp(ext->DeviceObject, IRP_MN_SET_POWER, d0, nullptr, nullptr, nullptr);
  if (ext->WakeEnabled) ArmWaitWake(ext);
}

NTSTATUS ArmWaitWake(WdmGenericExtension* ext) {
  if (InterlockedExchange(&ext->WaitWakeOutstanding, 1)) return STATUS_SUCCESS;
  POWER_STATE state;
  state.SystemState = ext->Capabilities.SystemWake;
  InterlockedExchange(&ext->WaitWakeClaimed, 0);
  IRP* irp = nullptr;
  NTSTATUS status = PoRequestPowerIrp(ext->DeviceObject, IRP_MN_WAIT_WAKE, state, WaitWakeDone, ext, &irp);
  if (!NT_SUCCESS(status)) {
    InterlockedExchange(&ext->WaitWakeOutstanding, 0);
    return status;
  }
  if (ext->WaitWakeOutstanding) InterlockedExchangePointer(&ext->WaitWakeIrp, irp);
  return STATUS_SUCCESS;
}

void CancelWaitWake(WdmGenericExtension* ext) {
  IRP* irp = InterlockedExchangePointer(&ext->WaitWakeIrp, static_cast<IRP*>(nullptr));
  if (irp) IoCancelIrp(irp);
}

}  // namespace

NTSTATUS GenericWaitWake(WdmGenericExtension* ext, ULONG operation) {
  if (operation > 3) return STATUS_INVALID_DEVICE_REQUEST;
  if (ext->Capabilities.SystemWake <= PowerSystemWorking || ext->Capabilities.DeviceWake == PowerDeviceUnspecified)
    return STATUS_INVALID_DEVICE_REQUEST;
  switch (operation) {
    case 0:
      ext->WakeEnabled = TRUE;
      return ArmWaitWake(ext);
    case 1:
      ext->WakeEnabled = FALSE;
      CancelWaitWake(ext);
      return STATUS_SUCCESS;
    case 2:
      if (ext->WakeEnabled) return ArmWaitWake(ext);
      CancelWaitWake(ext);
      return STATUS_SUCCESS;
    default:
      CancelWaitWake(ext);
      return STATUS_SUCCESS;
  }
}

// Power requests pass to the bus unchanged; the device follows the system's
// power changes through its bus.
NTSTATUS GenericDispatchPower(WdmGenericExtension* ext, IRP* irp) {
  NTSTATUS status = RemoveLockAcquire(ext->Lock);
  if (!NT_SUCCESS(status)) {
    PoStartNextPowerIrp(irp);
    return CompleteRequest(irp, status);
  }
  RemoveLock* lock = ext->Lock;
  PoStartNextPowerIrp(irp);
  IoSkipCurrentIrpStackLocation(irp);
  status = PoCallDriver(ext->LowerDevice, irp);
  RemoveLockRelease(lock);
  return status;
}

void GenericApplyPowerSettings(WdmGenericExtension* ext) {
  HANDLE key;
  if (!NT_SUCCESS(IoOpenDeviceRegistryKey(ext->PhysicalDevice, PLUGPLAY_REGKEY_DEVICE, KEY_READ, &key))) return;
  UNICODE_STRING name;
  RtlInitUnicodeString(&name, u"PowerSettings");
  alignas(4) UCHAR buffer[kPartialInformationHeader + 8];
  ULONG length = 0;
  NTSTATUS status = ZwQueryValueKey(key, &name, KeyValuePartialInformation, buffer, sizeof buffer, &length);
  ZwClose(key);
  auto* info = reinterpret_cast<KEY_VALUE_PARTIAL_INFORMATION*>(buffer);
  // A value shorter than two time-outs is ignored; a longer one is read by its first two.
  if (status == STATUS_BUFFER_TOO_SMALL && length >= sizeof buffer) status = STATUS_SUCCESS;
  if (!NT_SUCCESS(status) || info->DataLength < 8) return;
  ULONG timeouts[2];
  __builtin_memcpy(timeouts, info->Data, 8);
  if (ext->Flags & GENERIC_IDLE_DETECTION) {
    ext->IdleConservation = timeouts[0];
    ext->IdlePerformance = timeouts[1];
    ext->IdleState = PowerDeviceD3;
    ext->IdleCounter = PoRegisterDeviceForIdleDetection(ext->PhysicalDevice, timeouts[0], timeouts[1], PowerDeviceD3);
  }
  GenericWaitWake(ext, 1);
}

void GenericSuspendIdleDetection(WdmGenericExtension* ext) {
  if (ext->IdleCounter) ext->IdleCounter = PoRegisterDeviceForIdleDetection(ext->PhysicalDevice, 0, 0, ext->IdleState);
}

void GenericResumeIdleDetection(WdmGenericExtension* ext) {
  if (ext->IdleConservation || ext->IdlePerformance)
    ext->IdleCounter = PoRegisterDeviceForIdleDetection(ext->PhysicalDevice, ext->IdleConservation,
                                                        ext->IdlePerformance, ext->IdleState);
}
