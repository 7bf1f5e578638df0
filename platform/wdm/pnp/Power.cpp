/*
 * Holds the power state each device last reported, its idle counter and the count of
 * PoStartNextPowerIrp calls, in tables guarded by the kernel state lock and emptied on reset.
 * PoRequestPowerIrp builds a power request of its own and sends it through PoCallDriver; when the
 * request completes, FinishRequestedPower tells the requester and frees what was allocated.
 */
#include "platform/wdm/pnp/Power.h"

#include <map>

#include "platform/wdm/kernel/IoManager.h"
#include "platform/wdm/kernel/KernelControl.h"
#include "platform/wdm/kernel/KernelState.h"

namespace {

struct PowerTables {
  std::map<DEVICE_OBJECT*, DEVICE_POWER_STATE> devicePower;
  std::map<DEVICE_OBJECT*, ULONG> idleCounters;
  int started = 0;
};

PowerTables& Tables() {
  static PowerTables tables;
  static bool registered = (wdm::detail::OnReset([] { tables = PowerTables(); }), true);
  (void)registered;
  return tables;
}

// What the final completion needs to call the requester back. The request carries it as its final
// context, and FinishRequestedPower deletes it.
struct RequestedPower {
  REQUEST_POWER_COMPLETE* callback;
  void* context;
  DEVICE_OBJECT* device;
  UCHAR minor;
  POWER_STATE state;
};

void FinishRequestedPower(IRP* irp) {
  auto* request = static_cast<RequestedPower*>(irp->FinalContext);
  // The callback gets the address of this local copy, so it may read the status only until it
  // returns.
  IO_STATUS_BLOCK status = irp->IoStatus;
  if (request->callback)
    request->callback(request->device, request->minor, request->state, request->context, &status);
  delete request;
  IoFreeIrp(irp);
}

}  // namespace

POWER_STATE PoSetPowerState(DEVICE_OBJECT* device, POWER_STATE_TYPE type, POWER_STATE state) {
  std::lock_guard<std::recursive_mutex> guard(wdm::detail::State().lock);
  POWER_STATE previous{};
  if (type == DevicePowerState) {
    auto& slot = Tables().devicePower[device];
    // A device seen for the first time has an unspecified slot, which counts as D0: a first report
    // of D3 answers D0, and a following report of D0 answers D3.
    previous.DeviceState = slot == PowerDeviceUnspecified ? PowerDeviceD0 : slot;
    slot = state.DeviceState;
  }
  return previous;
}

void PoStartNextPowerIrp(IRP* irp) {
  if (!wdm::detail::IsTracked(irp)) wdm::ReportViolation("PoStartNextPowerIrp with a request that does not exist");
  std::lock_guard<std::recursive_mutex> guard(wdm::detail::State().lock);
  ++Tables().started;
}

NTSTATUS PoCallDriver(DEVICE_OBJECT* device, IRP* irp) {
  // Looks at the next stack location because that is the one the called driver will see.
  if (IoGetNextIrpStackLocation(irp)->MajorFunction != IRP_MJ_POWER)
    wdm::ReportViolation("PoCallDriver with a request that is not a power request");
  return IoCallDriver(device, irp);
}

NTSTATUS PoRequestPowerIrp(DEVICE_OBJECT* device, UCHAR minor, POWER_STATE state,
                           REQUEST_POWER_COMPLETE* callback, void* context, IRP** out) {
  // Cleared first so that a failed allocation leaves the caller with null.
  if (out) *out = nullptr;
  DEVICE_OBJECT* top = wdm::TopOfStack(device);
  IRP* irp = IoAllocateIrp(top->StackSize, FALSE);
  if (!irp) return STATUS_INSUFFICIENT_RESOURCES;
  irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
  irp->FinalCompletion = FinishRequestedPower;
  irp->FinalContext = new RequestedPower{callback, context, device, minor, state};
  IO_STACK_LOCATION* next = IoGetNextIrpStackLocation(irp);
  next->MajorFunction = IRP_MJ_POWER;
  next->MinorFunction = minor;
  // A wait-wake request carries just a system state; the other minor codes carry a type and a
  // state, and the type is always the device's.
  if (minor == IRP_MN_WAIT_WAKE) {
    next->Parameters.WaitWake.PowerState = state.SystemState;
  } else {
    next->Parameters.Power.Type = DevicePowerState;
    next->Parameters.Power.State = state;
  }
  // Stored before sending, since the request may complete and be freed inside the call below. For
  // the same reason irp is not touched afterwards.
  if (out) *out = irp;
  PoCallDriver(top, irp);
  return STATUS_PENDING;
}

ULONG* PoRegisterDeviceForIdleDetection(DEVICE_OBJECT* device, ULONG conservation, ULONG performance,
                                        DEVICE_POWER_STATE) {
  std::lock_guard<std::recursive_mutex> guard(wdm::detail::State().lock);
  // Two zero timeouts mean unregister; the counter is erased, and a pointer handed out earlier
  // must no longer be used.
  if (conservation == 0 && performance == 0) {
    Tables().idleCounters.erase(device);
    return nullptr;
  }
  // A map entry stays at its address while others come and go, so the driver can keep this pointer
  // until it unregisters or the tables are reset. A new counter starts at 0, and registering again
  // answers the same one.
  return &Tables().idleCounters[device];
}

DEVICE_POWER_STATE wdm::ReportedDevicePower(DEVICE_OBJECT* device) {
  std::lock_guard<std::recursive_mutex> guard(detail::State().lock);
  auto it = Tables().devicePower.find(device);
  return it == Tables().devicePower.end() || it->second == PowerDeviceUnspecified ? PowerDeviceD0 : it->second;
}

int wdm::PowerRequestsStarted() {
  std::lock_guard<std::recursive_mutex> guard(detail::State().lock);
  return Tables().started;
}
