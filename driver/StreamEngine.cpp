// The isochronous streaming engine. No stream can be opened or started yet,
// so there is nothing to stop and no stream format list to free.
#include "driver/Hvusb.h"

// At device stop and removal: once the streams are stopped the device no
// longer counts as started.
void StopAllStreams(UsbDeviceExtension* ext) { InterlockedExchange(&ext->Started, 0); }

void FreeStreamNodes(UsbDeviceExtension*) {}
