// The ASIO group of controls. No control of the group is served yet: every
// code answers as one this device does not serve, so no handle ever owns ASIO.
#include "driver/Hvusb.h"

ControlResult AsioControl(UsbDeviceExtension*, IRP*) { return {STATUS_INVALID_DEVICE_REQUEST, 0}; }

// Ends an ASIO ownership; without acquisition there is none to end.
void ReleaseAsio(UsbDeviceExtension*) {}
