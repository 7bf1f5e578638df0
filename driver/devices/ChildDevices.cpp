// The MIDI and WAVE child devices: their creation, the bus relations that
// report them, and the plug and play requests they answer themselves or
// forward to the parent's stack.
#include <cstring>

#include "driver/Hvusb.h"
#include "driver/streaming/WaveRecords.h"
#include "driver/generic/PoolTag.h"
#include "driver/generic/Requests.h"
#include "platform/wdm/kernel/IoManager.h"
#include "platform/wdm/kernel/Pool.h"

namespace {

constexpr ULONG kChildCharacteristics = 0x80;  // the system names the device
// The highest minor code DispatchChildPnp handles; anything above it is completed with its status
// unchanged.
constexpr UCHAR kLastTableMinor = 0x18;

ChildDeviceExtension* ChildOf(DEVICE_OBJECT* device) {
  return static_cast<ChildDeviceExtension*>(device->DeviceExtension);
}
// Removes the marker bit and compares the kind that is left. Every other kind is treated as WAVE.
bool IsMidi(const ChildDeviceExtension* child) { return (child->Flags & ~kExtensionChildMarker) == kChildMidi; }

// The status is read before the completion, since the request may no longer exist afterwards.
// Leaving it unchanged is how a bus driver answers a plug and play request it does not handle.
NTSTATUS CompleteKeepingStatus(IRP* irp) {
  NTSTATUS status = irp->IoStatus.Status;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

NTSTATUS CompleteKeepingInformation(IRP* irp, NTSTATUS status) {
  irp->IoStatus.Status = status;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

// A wide string in pageable memory, with its zero and one more.
NTSTATUS AnswerString(IRP* irp, const WCHAR* text) {
  // Counts without the zero, so "HVUSBMIDI" gives 9 and 11 characters are allocated. The second
  // zero ends a list of strings, the form hardware IDs need; for a single string it does no harm.
  // The memory passes to the requester, which frees it.
  size_t n = 0;
  while (text[n]) ++n;
  auto* copy = static_cast<WCHAR*>(ExAllocatePoolWithTag(PagedPool, (n + 2) * sizeof(WCHAR), kWdmPoolTag));
  if (!copy) return CompleteRequest(irp, STATUS_INSUFFICIENT_RESOURCES);
  std::memcpy(copy, text, n * sizeof(WCHAR));
  copy[n] = copy[n + 1] = 0;
  return CompleteRequest(irp, STATUS_SUCCESS, reinterpret_cast<ULONG_PTR>(copy));
}

NTSTATUS QueryId(ChildDeviceExtension* child, IRP* irp) {
  bool midi = IsMidi(child);
  switch (IoGetCurrentIrpStackLocation(irp)->Parameters.QueryId.IdType) {
    case BusQueryDeviceID: return AnswerString(irp, midi ? u"HVKIVO\\HVUSBMIDI" : u"HVKIVO\\HVUSBWAVE");
    case BusQueryHardwareIDs: return AnswerString(irp, midi ? u"HVUSBMIDI" : u"HVUSBWAVE");
    // Both children can share this instance ID because their device IDs differ.
    case BusQueryInstanceID: return AnswerString(irp, u"0000");
    default: return CompleteKeepingInformation(irp, STATUS_NOT_SUPPORTED);
  }
}

NTSTATUS QueryText(ChildDeviceExtension* child, IRP* irp) {
  switch (IoGetCurrentIrpStackLocation(irp)->Parameters.QueryDeviceText.DeviceTextType) {
    case DeviceTextDescription: return AnswerString(irp, IsMidi(child) ? u"Kivo Midi" : u"Kivo Wave");
    case DeviceTextLocationInformation: return AnswerString(irp, u"Halvard Kivo Synth");
    default: return CompleteKeepingStatus(irp);
  }
}

NTSTATUS QueryTargetRelation(ChildDeviceExtension* child, IRP* irp) {
  if (IoGetCurrentIrpStackLocation(irp)->Parameters.QueryDeviceRelations.Type != TargetDeviceRelation)
    return CompleteKeepingStatus(irp);
  // The structure already has room for one pointer, which is all this relation needs.
  auto* list = static_cast<DEVICE_RELATIONS*>(ExAllocatePoolWithTag(PagedPool, sizeof(DEVICE_RELATIONS), kWdmPoolTag));
  if (!list) return CompleteRequest(irp, STATUS_INSUFFICIENT_RESOURCES);
  // An earlier list is replaced, so the references it holds are dropped before it is freed.
  if (auto* old = reinterpret_cast<DEVICE_RELATIONS*>(irp->IoStatus.Information)) {
    for (ULONG i = 0; i < old->Count; ++i) ObDereferenceObject(old->Objects[i]);
    ExFreePool(old);
  }
  // The receiver of the list drops one reference per entry, so one has to be taken here.
  ObReferenceObject(child->Child);
  list->Count = 1;
  list->Objects[0] = child->Child;
  return CompleteRequest(irp, STATUS_SUCCESS, reinterpret_cast<ULONG_PTR>(list));
}

// The forwarded request keeps the top device, the child's request and the
// flag in its own first location.
NTSTATUS ForwardedDone(DEVICE_OBJECT*, IRP* irp, void*) {
  // ForwardToParent allocated one location more than the parent's stack needs, and that location
  // is the current one here.
  IO_STACK_LOCATION* own = IoGetCurrentIrpStackLocation(irp);
  auto* top = static_cast<DEVICE_OBJECT*>(own->Parameters.Others.Argument1);
  auto* childIrp = static_cast<IRP*>(own->Parameters.Others.Argument2);
  bool notSupportedIsSuccess = own->Parameters.Others.Argument3 != nullptr;
  ObDereferenceObject(top);
  NTSTATUS status = irp->IoStatus.Status;
  // STATUS_NOT_SUPPORTED is what the forwarded request started with, so it means that nobody
  // answered. The child's request then keeps its own status, or becomes a success if the flag asks
  // for it.
  if (status != STATUS_NOT_SUPPORTED) childIrp->IoStatus.Status = status;
  else if (notSupportedIsSuccess) childIrp->IoStatus.Status = STATUS_SUCCESS;
  childIrp->IoStatus.Information = irp->IoStatus.Information;
  IoFreeIrp(irp);
  IoCompleteRequest(childIrp, IO_NO_INCREMENT);
  // The forwarded request was freed above, so the I/O manager must not go on completing it.
  return STATUS_MORE_PROCESSING_REQUIRED;
}

NTSTATUS ForwardToParent(ChildDeviceExtension* child, IRP* irp, bool notSupportedIsSuccess) {
  // The reference keeps the top device alive until ForwardedDone drops it, or until the failed
  // allocation below does.
  DEVICE_OBJECT* top = IoGetAttachedDeviceReference(child->Parent);
  IRP* forwarded = IoAllocateIrp(static_cast<CHAR>(top->StackSize + 1), FALSE);
  if (!forwarded) {
    ObDereferenceObject(top);
    irp->IoStatus.Status = STATUS_INSUFFICIENT_RESOURCES;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  // Makes the extra location current, so that it can hold the values for ForwardedDone; the
  // parent's stack gets the next one.
  IoSetNextIrpStackLocation(forwarded);
  IO_STACK_LOCATION* own = IoGetCurrentIrpStackLocation(forwarded);
  own->DeviceObject = child->Child;
  own->Parameters.Others.Argument1 = top;
  own->Parameters.Others.Argument2 = irp;
  // Used only as a flag: the pointer is tested for null and never followed.
  own->Parameters.Others.Argument3 = notSupportedIsSuccess ? irp : nullptr;
  IO_STACK_LOCATION* next = IoGetNextIrpStackLocation(forwarded);
  *next = *IoGetCurrentIrpStackLocation(irp);
  // The copy brought the control bits of the child's request along. They are cleared, and the
  // completion routine is set only after the copy, which would otherwise overwrite it.
  next->Control = 0;
  IoSetCompletionRoutine(forwarded, ForwardedDone, nullptr, TRUE, TRUE, TRUE);
  forwarded->IoStatus.Status = STATUS_NOT_SUPPORTED;
  // Has to come before the call: ForwardedDone may run inside it and complete this request, after
  // which it must not be touched. For the same reason the function returns STATUS_PENDING whatever
  // the call returns.
  IoMarkIrpPending(irp);
  IoCallDriver(top, forwarded);
  return STATUS_PENDING;
}

}  // namespace

NTSTATUS DispatchChildPnp(DEVICE_OBJECT* device, IRP* irp) {
  ChildDeviceExtension* child = ChildOf(device);
  UCHAR minor = IoGetCurrentIrpStackLocation(irp)->MinorFunction;
  if (minor > kLastTableMinor) return CompleteKeepingStatus(irp);
  switch (minor) {
    case IRP_MN_QUERY_DEVICE_RELATIONS: return QueryTargetRelation(child, irp);
    case IRP_MN_QUERY_INTERFACE: return CompleteKeepingStatus(irp);
    case IRP_MN_QUERY_DEVICE_TEXT: return QueryText(child, irp);
    case IRP_MN_QUERY_ID: return QueryId(child, irp);
    // Capabilities, configuration space, eject, lock, device state, bus
    // information, usage and legacy bus: the parent's stack answers.
    case 0x09: case 0x14: case 0x16: return ForwardToParent(child, irp, false);
    // Here an unanswered request counts as a success; for the codes in the line above the child's
    // status stays as it was.
    case 0x0F: case 0x10: case 0x11: case 0x12: case 0x15: case 0x18: return ForwardToParent(child, irp, true);
    // The remaining codes up to 0x18, the start among them, need no work and simply succeed.
    default: return CompleteKeepingInformation(irp, STATUS_SUCCESS);
  }
}

// The slot is written only on success, so a failure leaves the caller's pointer as it was.
NTSTATUS CreateChildDevice(UsbDeviceExtension* ext, ULONG kind, DEVICE_OBJECT** slot) {
  DEVICE_OBJECT* child = nullptr;
  NTSTATUS status = IoCreateDevice(ext->DriverObject, sizeof(ChildDeviceExtension), nullptr, FILE_DEVICE_SOUND,
                                   kChildCharacteristics, FALSE, &child);
  if (!NT_SUCCESS(status)) return status;
  auto* childExt = static_cast<ChildDeviceExtension*>(child->DeviceExtension);
  childExt->Flags = kExtensionChildMarker | kind;
  childExt->Child = child;
  childExt->Parent = ext->DeviceObject;
  // Cleared last, once the extension is filled, because other drivers can't attach to the device
  // until then. A device created outside the driver's entry routine has to clear the flag itself.
  child->Flags &= ~DO_DEVICE_INITIALIZING;
  *slot = child;
  return STATUS_SUCCESS;
}

NTSTATUS QueryBusRelations(DEVICE_OBJECT* device, IRP* irp) {
  UsbDeviceExtension* ext = ExtensionOf(device);
  if (IoGetCurrentIrpStackLocation(irp)->Parameters.QueryDeviceRelations.Type != BusRelations)
    return PassDown(ext->Generic, irp);
  auto* old = reinterpret_cast<DEVICE_RELATIONS*>(irp->IoStatus.Information);
  ULONG count = old ? old->Count : 0;
  // The structure's own pointer plus count + 1 more make room for count + 2, enough for both
  // children: with 1 old entry that is 3.
  size_t bytes = sizeof(DEVICE_RELATIONS) + (count + 1) * sizeof(DEVICE_OBJECT*);
  auto* list = static_cast<DEVICE_RELATIONS*>(ExAllocatePoolWithTag(PagedPool, bytes, kWdmPoolTag));
  if (!list) return CompleteRequest(irp, STATUS_INSUFFICIENT_RESOURCES);
  list->Count = count;
  if (old) {
    // The references move to the new list with the pointers, so the old list is freed without
    // dropping them.
    std::memcpy(list->Objects, old->Objects, count * sizeof(DEVICE_OBJECT*));
    ExFreePool(old);
  }
  for (DEVICE_OBJECT* child : {ext->MidiChild, ext->WaveChild})
    if (child) {
      // Each report needs its own reference, since the receiver drops one per entry.
      ObReferenceObject(child);
      list->Objects[list->Count++] = child;
    }
  // The request is not completed here: status and list are set first, then the drivers below get
  // it and may add to the list.
  irp->IoStatus.Status = STATUS_SUCCESS;
  irp->IoStatus.Information = reinterpret_cast<ULONG_PTR>(list);
  return PassDown(ext->Generic, irp);
}
