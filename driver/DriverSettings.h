#pragma once
// The driver's three settings under its service key.
#include "platform/wdm/kernel/Registry.h"

struct UsbDeviceExtension;

constexpr ULONG kDefaultNumIRPs = 2;
constexpr ULONG kDefaultNumURBsPerIRP = 2;
constexpr ULONG kDefaultHasToAcquireDevice = 1;
constexpr ULONG kMinNumIRPs = 2, kMaxNumIRPs = 32;
constexpr ULONG kMinNumURBsPerIRP = 1, kMaxNumURBsPerIRP = 32;

// Reads NumIRPs and NumURBsPerIRP into the instrument and HasToAcquireDevice
// into the driver; a key that cannot be opened changes nothing.
void ReadSettings(UsbDeviceExtension* ext, UNICODE_STRING* servicePath);
// The first four bytes of the value, whatever its type (a shorter value is
// zero-extended), or the default when the value is missing or empty.
ULONG ReadValue(HANDLE key, const WCHAR* name, ULONG defaultValue);
// Brings a stored transfer setting into the range a stream can hold; 0 is the default.
ULONG ClampSetting(ULONG value, ULONG minimum, ULONG maximum, ULONG defaultValue);
