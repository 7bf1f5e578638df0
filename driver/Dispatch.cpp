// Routing of every major function to the master, function-device or child
// handlers, and the counting of opens and closes.
#include "driver/DriverGlobals.h"
#include "driver/Hvusb.h"
#include "driver/devices/InstanceTable.h"
#include "driver/controls/IoControlCodes.h"
#include "driver/streaming/WaveRecords.h"
#include "driver/generic/Requests.h"
#include "platform/wdm/pnp/Power.h"

namespace {

bool IsMaster(DEVICE_OBJECT* device) { return device == Driver().MasterDevice; }

// Works on a device whose extension type is not yet known, so each kind of extension must begin
// with its flag word, and a function device's word must not carry kExtensionChildMarker.
bool IsChild(DEVICE_OBJECT* device) {
  return device->DeviceExtension && (*static_cast<ULONG*>(device->DeviceExtension) & kExtensionChildMarker);
}

MasterExtension* MasterOf(DEVICE_OBJECT* device) { return static_cast<MasterExtension*>(device->DeviceExtension); }

// The status is read before completion, because the request may be freed once it is completed.
NTSTATUS CompleteKeepingStatus(IRP* irp) {
  NTSTATUS status = irp->IoStatus.Status;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

using ControlHandler = ControlResult(UsbDeviceExtension* ext, IRP* irp);

// Runs a control under the remove lock, which is released before the
// request is completed or left pending.
NTSTATUS UnderRemoveLock(DEVICE_OBJECT* device, IRP* irp, ControlHandler* handler) {
  // Tested before the extension is touched: a handle can outlive the last instrument, and its
  // controls then end here.
  if (Driver().FunctionDeviceCount == 0) return CompleteRequest(irp, STATUS_NO_SUCH_DEVICE);
  // Clients reach only the function device; a child serves no controls of its own.
  if (IsChild(device)) return CompleteRequest(irp, STATUS_INVALID_DEVICE_REQUEST);
  UsbDeviceExtension* ext = ExtensionOf(device);
  NTSTATUS status = RemoveLockAcquire(&ext->Lock);
  // A refused acquire, as after a removal has begun, owes no release; the lock's own status goes
  // to the client.
  if (!NT_SUCCESS(status)) return CompleteRequest(irp, status);
  ControlResult result = handler(ext, irp);
  RemoveLockRelease(&ext->Lock);
  // A pending request now belongs to whoever will complete it, so it is not touched again here.
  if (result.status == STATUS_PENDING) return STATUS_PENDING;
  return CompleteRequest(irp, result.status, result.information);
}

}  // namespace

NTSTATUS DispatchCreate(DEVICE_OBJECT* device, IRP* irp) {
  if (IsMaster(device)) {
    InterlockedIncrement(&MasterOf(device)->OpenCount);
    return CompleteRequest(irp, STATUS_SUCCESS);
  }
  if (Driver().FunctionDeviceCount == 0) return CompleteRequest(irp, STATUS_NO_SUCH_DEVICE);
  if (IsChild(device)) return CompleteRequest(irp, STATUS_INVALID_DEVICE_REQUEST);
  UsbDeviceExtension* ext = ExtensionOf(device);
  // Gone is tested before Started because a gone device may have lost its started mark too; the
  // other order would answer kStatusNotStarted and leave the instance entry unmarked.
  if (ext->Gone) {
    ApplyInstanceEvent(ext, HVUSB_EVENT_FAILED);
    return CompleteRequest(irp, kStatusGone);
  }
  if (!ext->Started) return CompleteRequest(irp, kStatusNotStarted);
  // Counted after the last refusal: a failed create is followed by no close, so a count taken
  // earlier would never be given back.
  LONG open = InterlockedIncrement(&ext->OpenCount);
  // In acquire mode an open leaves the instance entry alone. In compatibility mode it is marked
  // opened at once, and the open that takes the count from 0 to 1 also resets the marked pipes.
  if (!Driver().HasToAcquireDevice) {
    ApplyInstanceEvent(ext, HVUSB_EVENT_OPENED);
    if (open == 1) ResetMarkedPipes(ext);
  }
  return CompleteRequest(irp, STATUS_SUCCESS);
}

NTSTATUS DispatchClose(DEVICE_OBJECT* device, IRP* irp) {
  if (IsMaster(device)) {
    InterlockedDecrement(&MasterOf(device)->OpenCount);
    return CompleteRequest(irp, STATUS_SUCCESS);
  }
  if (Driver().FunctionDeviceCount == 0 || IsChild(device)) return CompleteRequest(irp, STATUS_SUCCESS);
  UsbDeviceExtension* ext = ExtensionOf(device);
  // Tells whether the closing handle owns ASIO or the pipes. An owner field of 0 means nobody,
  // hence the nonzero tests before the comparisons.
  AcquireToken token = TokenOf(irp);
  if (ext->AsioOwner && token == ext->AsioOwner) ReleaseAsio(ext);
  LONG open = InterlockedDecrement(&ext->OpenCount);
  bool acquireMode = Driver().HasToAcquireDevice != 0;
  bool pipeOwner = ext->PipeOwner && token == ext->PipeOwner;
  // In acquire mode a last close by a handle that is not the pipe owner frees no read-ahead. With
  // an owner A and another handle B, closing A takes the count from 2 to 1 and releases the pipes;
  // closing B then takes it to 0 and just reports the event.
  if (open == 0) {
    if (!acquireMode || pipeOwner) FreeAllReadAhead(ext);
    if (pipeOwner) ext->PipeOwner = 0;
    ApplyInstanceEvent(ext, ext->Gone ? HVUSB_EVENT_GONE : HVUSB_EVENT_CLOSED);
  } else if (acquireMode && pipeOwner) {
    // The owner's handle is gone while others stay open: end the ownership
    // as a release would, so that the pipes do not stay bound to a dead handle.
    ReleasePipes(ext);
  }
  return CompleteRequest(irp, STATUS_SUCCESS);
}

NTSTATUS DispatchReadWrite(DEVICE_OBJECT*, IRP* irp) { return CompleteRequest(irp, STATUS_INVALID_DEVICE_REQUEST); }

NTSTATUS DispatchDeviceControl(DEVICE_OBJECT* device, IRP* irp) {
  // The master is sorted out first: its extension is a MasterExtension, which UnderRemoveLock
  // would misread as an instrument's.
  if (IsMaster(device)) return DispatchMasterControl(device, irp);
  return UnderRemoveLock(device, irp, FunctionDeviceControl);
}

NTSTATUS DispatchInternalControl(DEVICE_OBJECT* device, IRP* irp) {
  if (IsMaster(device)) return DispatchMasterControl(device, irp);
  return UnderRemoveLock(device, irp, InternalDeviceControl);
}

NTSTATUS DispatchPnp(DEVICE_OBJECT* device, IRP* irp) {
  if (IsMaster(device)) return CompleteRequest(irp, STATUS_SUCCESS);
  if (IsChild(device)) return DispatchChildPnp(device, irp);
  UsbDeviceExtension* ext = ExtensionOf(device);
  switch (IoGetCurrentIrpStackLocation(irp)->MinorFunction) {
    case IRP_MN_QUERY_REMOVE_DEVICE: {
      // One exchange both saves the old value and drops it, so new opens are refused while the
      // query is under way.
      ext->StartedBeforeQuery = InterlockedExchange(&ext->Started, 0);
      NTSTATUS status = GenericDispatchPnp(ext->Generic, irp);
      // A refused query leaves the device as it was.
      if (!NT_SUCCESS(status) && status != STATUS_PENDING && !ext->Gone)
        InterlockedExchange(&ext->Started, ext->StartedBeforeQuery);
      return status;
    }
    case IRP_MN_CANCEL_REMOVE_DEVICE: {
      NTSTATUS status = GenericDispatchPnp(ext->Generic, irp);
      // Started comes back when the cancel succeeded, the generic layer is working again and the
      // device was not lost in between.
      if (NT_SUCCESS(status) && ext->StartedBeforeQuery && ext->Generic->PnpState == PnpWorking && !ext->Gone)
        InterlockedExchange(&ext->Started, ext->StartedBeforeQuery);
      // The saved value serves one cancel; a second cancel without a query before it finds 0 and
      // starts nothing.
      ext->StartedBeforeQuery = 0;
      return status;
    }
    case IRP_MN_REMOVE_DEVICE:
    case IRP_MN_SURPRISE_REMOVAL:
      // Both fields are written before the request is passed on, since a removal may delete the
      // device and its extension with it.
      InterlockedExchange(&ext->Started, 0);
      ext->StartedBeforeQuery = 0;
      return GenericDispatchPnp(ext->Generic, irp);
    default:
      return GenericDispatchPnp(ext->Generic, irp);
  }
}

NTSTATUS DispatchPower(DEVICE_OBJECT* device, IRP* irp) {
  if (IsMaster(device) || IsChild(device)) {
    // Older Windows systems hold back the next power request until this call, which must come
    // before the completion.
    PoStartNextPowerIrp(irp);
    return CompleteRequest(irp, STATUS_SUCCESS);
  }
  return GenericDispatchPower(ExtensionOf(device)->Generic, irp);
}

NTSTATUS DispatchSystemControl(DEVICE_OBJECT* device, IRP* irp) {
  // The master provides no management data; a child's requests are the
  // parent function device's.
  if (IsMaster(device)) return CompleteKeepingStatus(irp);
  if (IsChild(device)) {
    // The request enters this routine again with the parent as its device, and goes from there to
    // LowerDevice.
    IoSkipCurrentIrpStackLocation(irp);
    return IoCallDriver(static_cast<ChildDeviceExtension*>(device->DeviceExtension)->Parent, irp);
  }
  IoSkipCurrentIrpStackLocation(irp);
  return IoCallDriver(ExtensionOf(device)->LowerDevice, irp);
}
