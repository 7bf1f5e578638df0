// The pipe group of controls and the pipes' read-ahead buffers.
#include "driver/DriverGlobals.h"
#include "driver/Hvusb.h"
#include "driver/InstanceTable.h"
#include "driver/IoControlCodes.h"
#include "driver/generic/PoolTag.h"
#include "driver/generic/Requests.h"
#include "platform/wdm/Pool.h"

// The transfers of the group are not served yet: every pipe code answers as
// one this device does not serve, and nothing is ever queued on a pipe.
ControlResult PipeControl(UsbDeviceExtension*, IRP*) { return {STATUS_INVALID_DEVICE_REQUEST, 0}; }

ControlResult InternalPipeControl(UsbDeviceExtension*, IRP*) { return {STATUS_INVALID_DEVICE_REQUEST, 0}; }

void PipeStartIo(DEVICE_OBJECT*, IRP* irp) { CompleteRequest(irp, STATUS_INVALID_DEVICE_REQUEST); }

void FreeReadAhead(UsbDeviceExtension* ext, ULONG pipe) {
  if (pipe >= kPipeCount) return;
  PipeEntry& entry = ext->Pipes[pipe];
  if (!entry.ReadAhead) return;
  ExFreePoolWithTag(entry.ReadAhead, kWdmPoolTag);
  entry.ReadAhead = nullptr;
  entry.ReadOffset = entry.Available = 0;
}

void FreeAllReadAhead(UsbDeviceExtension* ext) {
  for (ULONG pipe = 0; pipe < kPipeCount; ++pipe) FreeReadAhead(ext, pipe);
}

void ResetMarkedPipes(UsbDeviceExtension* ext) {
  for (ULONG pipe = 0; pipe < kPipeCount; ++pipe)
    if (ext->Pipes[pipe].ResetNeeded && NT_SUCCESS(ResetPipe(ext, pipe)))
      InterlockedExchange(&ext->Pipes[pipe].ResetNeeded, 0);
}

void ReleasePipes(UsbDeviceExtension* ext) {
  ext->PipeOwner = 0;
  FreeAllReadAhead(ext);
  ApplyInstanceEvent(ext, ext->Gone ? HVUSB_EVENT_GONE : HVUSB_EVENT_CLOSED);
}
