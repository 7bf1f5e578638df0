#include "driver/DriverSettings.h"

#include <cstring>

#include "driver/DriverGlobals.h"
#include "driver/devices/UsbDeviceExtension.h"
#include "driver/generic/PoolTag.h"
#include "platform/wdm/kernel/Pool.h"

ULONG ReadValue(HANDLE key, const WCHAR* name, ULONG defaultValue) {
  UNICODE_STRING valueName;
  RtlInitUnicodeString(&valueName, name);
  ULONG needed = 0;
  NTSTATUS status = ZwQueryValueKey(key, &valueName, KeyValuePartialInformation, nullptr, 0, &needed);
  if ((status != STATUS_BUFFER_TOO_SMALL && !NT_SUCCESS(status)) || needed == 0) return defaultValue;
  auto* info = static_cast<KEY_VALUE_PARTIAL_INFORMATION*>(ExAllocatePoolWithTag(PagedPool, needed, kWdmPoolTag));
  if (!info) return defaultValue;
  ULONG value = defaultValue;
  // A value without data holds no setting: it answers the default, as a missing one does.
  if (NT_SUCCESS(ZwQueryValueKey(key, &valueName, KeyValuePartialInformation, info, needed, &needed)) &&
      info->DataLength != 0) {
    // Never read past the data: a value shorter than a word is zero-extended.
    ULONG bytes = info->DataLength < 4 ? info->DataLength : 4;
    if (bytes > needed - kPartialInformationHeader) bytes = needed - kPartialInformationHeader;
    value = 0;
    std::memcpy(&value, info->Data, bytes);
  }
  ExFreePoolWithTag(info, kWdmPoolTag);
  return value;
}

ULONG ClampSetting(ULONG value, ULONG minimum, ULONG maximum, ULONG defaultValue) {
  if (value == 0) return defaultValue;
  if (value < minimum) return minimum;
  if (value > maximum) return maximum;
  return value;
}

void ReadSettings(UsbDeviceExtension* ext, UNICODE_STRING* servicePath) {
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, servicePath, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr, nullptr);
  HANDLE key;
  if (!NT_SUCCESS(ZwOpenKey(&key, KEY_READ, &attributes))) return;
  // Each stream record holds 32 transfer slots of at most 32 packets: values
  // stored outside the ranges are brought into them.
  ext->NumIRPs = ClampSetting(ReadValue(key, u"NumIRPs", kDefaultNumIRPs), kMinNumIRPs, kMaxNumIRPs, kDefaultNumIRPs);
  ext->NumURBsPerIRP = ClampSetting(ReadValue(key, u"NumURBsPerIRP", kDefaultNumURBsPerIRP), kMinNumURBsPerIRP,
                                    kMaxNumURBsPerIRP, kDefaultNumURBsPerIRP);
  InterlockedExchange(&Driver().HasToAcquireDevice,
                      static_cast<LONG>(ReadValue(key, u"HasToAcquireDevice", kDefaultHasToAcquireDevice)));
  ZwClose(key);
}
