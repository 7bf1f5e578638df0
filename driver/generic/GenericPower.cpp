// The power side of the generic layer: the power policy of set-power and
// query-power requests (a state machine per request), the wait-wake request,
// idle detection and the device's "PowerSettings".
#include <cstring>
#include <vector>

#include "driver/generic/GenericPowerMachine.h"
#include "driver/generic/PoolTag.h"
#include "platform/wdm/kernel/Pool.h"
#include "platform/wdm/kernel/WorkItem.h"

#include "driver/generic/GenericPowerSeams.h"
#include "driver/generic/Requests.h"
#include "platform/wdm/pnp/Power.h"
#include "platform/wdm/kernel/Registry.h"

namespace {

// Carries a device's power requests through a table-driven machine and looks after its wait-wake
// request and idle detection. GenericDispatchPower gives a set-power or query-power request a
// PowerContext and a remove-lock hold; Deliver then looks up the action for the state and event
// and runs actions until one has to wait. The lower driver's completion, queues falling idle or a
// finished helper request call Deliver again, until Finish ends the request and releases the hold.
// What outlives a request sits in the extension: current power states, StalledForPower and the
// saved sequence numbers. This counter only numbers the contexts.
volatile LONG powerSequence = 0;

// What one run of the machine for an event leaves to its caller.
struct Run {
  ULONG event;
  bool held;    // the request's completion was held during this run
  NTSTATUS result;  // what a completion that goes on answers
};

// Rows: states 0 to 14; columns: events 0 to 2; 0: not expected.
const UCHAR kActions[15][3] = {
    {1, 0, 0},  {0, 4, 0},  {0, 0, 10}, {0, 0, 11}, {0, 5, 0},  {0, 12, 0}, {0, 8, 0}, {0, 0, 14},
    {0, 0, 15}, {0, 16, 0}, {0, 18, 0}, {0, 0, 2},  {0, 0, 20}, {0, 0, 22}, {0, 0, 0},
};

IO_STACK_LOCATION* StackOf(PowerContext* c) { return IoGetCurrentIrpStackLocation(c->Irp); }
bool IsDeviceRequest(PowerContext* c) { return StackOf(c)->Parameters.Power.Type == DevicePowerState; }
bool IsSet(PowerContext* c) { return StackOf(c)->MinorFunction == IRP_MN_SET_POWER; }
DEVICE_POWER_STATE NewDevice(PowerContext* c) { return StackOf(c)->Parameters.Power.State.DeviceState; }
SYSTEM_POWER_STATE NewSystem(PowerContext* c) { return StackOf(c)->Parameters.Power.State.SystemState; }

// The power manager is told of every device state the device enters.
void EnterDeviceState(WdmGenericExtension* ext, DEVICE_POWER_STATE state) {
  ext->DevicePower = state;
  POWER_STATE s;
  s.DeviceState = state;
  PoSetPowerState(ext->DeviceObject, DevicePowerState, s);
}

// Takes both pointers out of the request and clears them before the call, because the request
// belongs to the lower driver from PoCallDriver on.
void CallLater(DEVICE_OBJECT*, void* context) {
  auto* irp = static_cast<IRP*>(context);
  auto* item = static_cast<IO_WORKITEM*>(irp->Tail.Overlay.DriverContext[0]);
  auto* lower = static_cast<DEVICE_OBJECT*>(irp->Tail.Overlay.DriverContext[1]);
  irp->Tail.Overlay.DriverContext[0] = irp->Tail.Overlay.DriverContext[1] = nullptr;
  IoFreeWorkItem(item);
  PoCallDriver(lower, irp);
}

// The legacy system's power manager must not be called at raised level.
NTSTATUS CallPowerDriver(WdmGenericExtension* ext, IRP* irp) {
  if (ext->LegacySystem && KeGetCurrentIrql() > PASSIVE_LEVEL) {
    if (IO_WORKITEM* item = IoAllocateWorkItem(ext->DeviceObject)) {
      // Goes with the STATUS_PENDING returned below; the request must be marked before the work
      // item is queued, as the worker may send it on at once.
      IoMarkIrpPending(irp);
      irp->Tail.Overlay.DriverContext[0] = item;
      irp->Tail.Overlay.DriverContext[1] = ext->LowerDevice;
      IoQueueWorkItem(item, CallLater, DelayedWorkQueue, irp);
      return STATUS_PENDING;
    }
  }
  return PoCallDriver(ext->LowerDevice, irp);
}

NTSTATUS Deliver(PowerContext* c, ULONG event);

// Keeps the request when an asynchronous step starts inside its own completion. run.held makes
// this completion return STATUS_MORE_PROCESSING_REQUIRED, and c->Held tells a later Finish to
// complete the request itself. In a run for another event there is no completion to stop. It must
// come before the step is started, since the step may finish and free the context at once.
void Hold(PowerContext* c, Run& run) {
  if (run.event != PowerEventLowerDone) return;
  run.held = true;
  c->Held = 1;
}

NTSTATUS LowerDone(DEVICE_OBJECT*, IRP* irp, void* context) {
  auto* c = static_cast<PowerContext*>(context);
  c->Status = irp->IoStatus.Status;
  return Deliver(c, PowerEventLowerDone);
}

// The caller sets c->State first: LowerDone may run, and even free the context, before this
// returns. The returned status is dropped because the outcome arrives in LowerDone.
void PassPowerDown(PowerContext* c) {
  IoCopyCurrentIrpStackLocationToNext(c->Irp);
  IoSetCompletionRoutine(c->Irp, LowerDone, c, TRUE, TRUE, TRUE);
  CallPowerDriver(c->Ext, c->Irp);
}

void QueuesIdle(void* context) { Deliver(static_cast<PowerContext*>(context), PowerEventStepDone); }

void DeviceRequestDone(DEVICE_OBJECT*, UCHAR, POWER_STATE, void* context, IO_STATUS_BLOCK* status) {
  auto* c = static_cast<PowerContext*>(context);
  c->Status = status->Status;
  Deliver(c, PowerEventStepDone);
}

NTSTATUS SequenceDone(DEVICE_OBJECT*, IRP* irp, void* context) {
  auto* c = static_cast<PowerContext*>(context);
  c->Status = irp->IoStatus.Status;
  // This request was allocated by ReadPowerSequence, so it is freed here, after its status is
  // copied; STATUS_MORE_PROCESSING_REQUIRED then keeps the I/O manager away from the freed memory.
  IoFreeIrp(irp);
  Deliver(c, PowerEventStepDone);
  return STATUS_MORE_PROCESSING_REQUIRED;
}

// A device request first stalls the queues. A system request to a more wakeful state goes to the
// lower driver first, any other makes its device request first.
ULONG NewRequest(PowerContext* c) {
  WdmGenericExtension* ext = c->Ext;
  IoMarkIrpPending(c->Irp);
  if (IsDeviceRequest(c)) {
    c->State = 11;
    // Only the request that stalls the queues owes a restart. A set request after a granted query
    // finds them stalled and leaves Restart at 0.
    if (!ext->StalledForPower) {
      c->Restart = 1;
      ext->StalledForPower = TRUE;
      NTSTATUS status = StallAllRequestsWhenIdle(ext->Queues, ext->QueueCount, QueuesIdle, c);
      // QueuesIdle carries on from here and may already have done so, so the context is left
      // alone. Any other success goes on in this same run.
      if (status == STATUS_PENDING) return 0;
      if (!NT_SUCCESS(status)) {
        // Nothing was stalled: nothing to restart.
        c->Restart = 0;
        ext->StalledForPower = FALSE;
        c->Status = status;
        return 8;
      }
    }
    return 2;
  }
  // Smaller numbers are more wakeful: from PowerSystemSleeping3 (4) to PowerSystemWorking (1) the
  // request goes down first, the other way round the device is powered down before it.
  if (NewSystem(c) < ext->SystemPower) {
    c->State = 1;
    PassPowerDown(c);
    return 0;
  }
  // A query for sleep is the moment to arm the wait-wake request if wake is enabled, or to cancel
  // a leftover one if it is not.
  if (!IsSet(c)) GenericWaitWake(ext, 2);
  c->State = 3;
  return 6;
}

// Going up, for instance from D3 (4) to D0 (1), the lower driver acts first, because the device
// cannot be used before it has power. Going down or staying put, this driver's own routines come
// first.
ULONG DeviceRequestWhenIdle(PowerContext* c) {
  bool up = NewDevice(c) < c->Ext->DevicePower;
  if (IsSet(c)) {
    if (!up) return 13;
    c->State = 5;
  } else {
    if (!up) return 17;
    c->State = 9;
  }
  PassPowerDown(c);
  return 0;
}

// Picks the device state for a system state. Without wake, any sleep state gives D3. With wake
// enabled, the deeper of the capability table's entry and DeviceWake is taken: an entry of D1 with
// DeviceWake D2 gives D2.
ULONG DeviceStateForSystem(PowerContext* c) {
  WdmGenericExtension* ext = c->Ext;
  SYSTEM_POWER_STATE system = NewSystem(c);
  DEVICE_POWER_STATE device = PowerDeviceD0;
  if (system != PowerSystemWorking) {
    device = system < PowerSystemMaximum ? ext->Capabilities.DeviceState[system] : PowerDeviceD3;
    DEVICE_POWER_STATE floor = ext->WakeEnabled ? ext->Capabilities.DeviceWake : PowerDeviceD3;
    if (floor > device) device = floor;
  }
  c->DeviceState = device;
  c->Minor = StackOf(c)->MinorFunction;
  return 7;
}

ULONG RequestDeviceState(PowerContext* c, Run& run) {
  WdmGenericExtension* ext = c->Ext;
  // No request is made when the device is already there. The step counts as done, and the lookup
  // gives the action its completion would have started: 10 from state 2, 11 from state 3.
  if (ext->LegacySystem && c->DeviceState == ext->DevicePower) {
    c->Status = STATUS_SUCCESS;
    return GenericPowerAction(c->State, PowerEventStepDone);
  }
  Hold(c, run);
  POWER_STATE state;
  state.DeviceState = c->DeviceState;
  NTSTATUS status = PoRequestPowerIrp(ext->DeviceObject, c->Minor, state, DeviceRequestDone, c, nullptr);
  if (!NT_SUCCESS(status)) {
    c->Status = status;
    return 8;
  }
  return 0;
}

// Ends the request in one of two ways. Inside the lower driver's completion, and not held, the
// status is handed back and the completion goes on by itself; completing it here too would
// complete it twice. Otherwise this driver completes it. The request must not be touched
// afterwards, and action 9 frees the context.
ULONG Finish(PowerContext* c, Run& run) {
  WdmGenericExtension* ext = c->Ext;
  IRP* irp = c->Irp;
  PoStartNextPowerIrp(irp);
  irp->IoStatus.Status = c->Status;
  if (run.event == PowerEventLowerDone && !c->Held) run.result = c->Status;  // the completion goes on
  else IoCompleteRequest(irp, IO_NO_INCREMENT);
  RemoveLockRelease(ext->Lock);
  if (c->Restart) {
    ext->StalledForPower = FALSE;
    RestartRequests(ext->Queues, ext->QueueCount, ext->DeviceObject);
  }
  return 9;
}

// State 12 reads the numbers before power is lost, state 13 reads them again after it returns.
// Without memory for the request, the way down simply goes on, and the way up takes the context as
// lost and runs PowerUp.
ULONG ReadPowerSequence(PowerContext* c, Run& run) {
  WdmGenericExtension* ext = c->Ext;
  bool down = c->State == 12;
  IRP* irp = IoAllocateIrp(ext->LowerDevice->StackSize, FALSE);
  if (!irp) return down ? 21 : 23;
  Hold(c, run);
  // A driver that does not know the request leaves this status in place, so an unanswered read
  // counts as a failure and its numbers are not used.
  irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
  IO_STACK_LOCATION* next = IoGetNextIrpStackLocation(irp);
  next->MajorFunction = IRP_MJ_POWER;
  next->MinorFunction = IRP_MN_POWER_SEQUENCE;
  next->Parameters.PowerSequence.PowerSequence = &c->Sequences;
  IoSetCompletionRoutine(irp, SequenceDone, c, TRUE, TRUE, TRUE);
  PoCallDriver(ext->LowerDevice, irp);
  return 0;
}

// Runs one action and returns the next, or 0 when the run must end, either to wait for an event or
// because the context is freed. Going up to D0 from a state at or past ContextThreshold, the lower
// completion runs 12 and 19, and the read's end runs 22, perhaps 23, then 15, 8 and 9.
ULONG Act(PowerContext* c, ULONG action, Run& run) {
  WdmGenericExtension* ext = c->Ext;
  DEVICE_OBJECT* device = ext->DeviceObject;
  switch (action) {
    case 1: return NewRequest(c);
    case 2: return DeviceRequestWhenIdle(c);
    case 4:
      if (!NT_SUCCESS(c->Status)) return 8;
      if (IsSet(c)) ext->SystemPower = NewSystem(c);
      c->State = 2;
      Hold(c, run);
      return 6;
    case 5:
      if (IsSet(c)) ext->SystemPower = NewSystem(c);
      return 8;
    case 6: return DeviceStateForSystem(c);
    case 7: return RequestDeviceState(c, run);
    case 8: return Finish(c, run);
    case 9:
      ExFreePoolWithTag(c, kWdmPoolTag);
      return 0;
    case 10:
      c->Status = STATUS_SUCCESS;
      return 8;
    case 11:
      if (!NT_SUCCESS(c->Status)) return 8;
      c->State = 4;
      PassPowerDown(c);
      return 0;
    case 12:
      if (!NT_SUCCESS(c->Status) || !IsSet(c)) return 8;
      // Saved before EnterDeviceState overwrites it; the threshold test and PowerUp both need the
      // state the device came from.
      c->OldState = ext->DevicePower;
      EnterDeviceState(ext, NewDevice(c));
      if (c->OldState >= ext->ContextThreshold) {
        c->State = 13;
        return 19;
      }
      return 23;
    case 13:
      // The routines of this layer answer at once: their end is the step's end.
      if (ext->PowerDown && NewDevice(c) > ext->DevicePower) {
        c->State = 7;
        c->Status = ext->PowerDown(device, ext->DevicePower, NewDevice(c));
      }
      return 14;
    case 14:
      if (NewDevice(c) >= ext->ContextThreshold) {
        c->State = 12;
        return 19;
      }
      return 21;
    case 15:
      // Reached only after the lower driver has succeeded, so a failed sequence read or the result
      // of PowerUp does not become the request's status.
      c->Status = STATUS_SUCCESS;
      // The stall was made by an earlier request, so this one has Restart 0 and must take the
      // restart over once the device is back in D0.
      if (ext->DevicePower == PowerDeviceD0 && ext->QueueCount) c->Restart = 1;
      return 8;
    case 16:
      if (NT_SUCCESS(c->Status) && ext->QueryPower && !ext->QueryPower(device, NewDevice(c)))
        c->Status = STATUS_UNSUCCESSFUL;
      return 8;
    case 17:
      if (NewDevice(c) > ext->DevicePower && ext->QueryPower && !ext->QueryPower(device, NewDevice(c))) {
        c->Status = STATUS_UNSUCCESSFUL;
        // Skips the lower driver. Action 18 keeps Restart for a failed status, so queues that this
        // query stalled run again.
        return 18;
      }
      c->State = 10;
      PassPowerDown(c);
      return 0;
    case 18:
      if (c->Status == STATUS_INVALID_PARAMETER) c->Status = STATUS_SUCCESS;
      // The queues stay stalled until the set request.
      if (NT_SUCCESS(c->Status)) c->Restart = 0;
      return 8;
    case 19: return ReadPowerSequence(c, run);
    case 20:
      if (NT_SUCCESS(c->Status)) {
        ext->PowerSequence[0] = c->Sequences.SequenceD1;
        ext->PowerSequence[1] = c->Sequences.SequenceD2;
        ext->PowerSequence[2] = c->Sequences.SequenceD3;
      } else {
        // Zeros replace the old numbers, so that a later read is not compared with those of an
        // earlier power-down.
        ext->PowerSequence[0] = ext->PowerSequence[1] = ext->PowerSequence[2] = 0;
      }
      c->Status = STATUS_SUCCESS;
      return 21;
    case 21:
      c->State = 6;
      // The new state is recorded before the lower driver gets the request and can remove power.
      // Restart is dropped because the queues have to wait for a later return to D0.
      if (NewDevice(c) > ext->DevicePower) {
        EnterDeviceState(ext, NewDevice(c));
        if (NewDevice(c) > PowerDeviceD0) c->Restart = 0;
      }
      PassPowerDown(c);
      return 0;
    case 22: {
      if (!NT_SUCCESS(c->Status)) return 23;
      // D1 gives index 0 and D3 gives 2. A threshold below D1 wraps around to a huge unsigned
      // number, which the next check sends to PowerUp.
      ULONG index = static_cast<ULONG>(ext->ContextThreshold) - PowerDeviceD1;
      if (index > 2) return 23;
      const ULONG read[3] = {c->Sequences.SequenceD1, c->Sequences.SequenceD2, c->Sequences.SequenceD3};
      // A changed number: the device lost its context.
      return ext->PowerSequence[index] != read[index] ? 23 : 15;
    }
    case 23:
      if (ext->PowerUp) {
        c->State = 8;
        c->Status = ext->PowerUp(device, c->OldState, ext->DevicePower);
      }
      return 15;
    default:
      c->Status = STATUS_UNSUCCESSFUL;
      return 8;
  }
}

// Runs the machine for one event. A set to D3 from D0 with idle queues and a threshold of D3 runs
// 1, 2, 13, 14 and 19; the end of the read runs 20 and 21; the lower driver's completion runs 8
// and 9.
NTSTATUS Deliver(PowerContext* c, ULONG event) {
  Run run{event, false, STATUS_SUCCESS};
  ULONG action = GenericPowerAction(c->State, event);
  if (!action) {
    // An event the table does not expect fails the request.
    c->Status = STATUS_UNSUCCESSFUL;
    action = 8;
  }
  while (action) action = Act(c, action, run);
  // Only run is read here, as the context may already have been freed, by this run or by a nested
  // one.
  return run.held ? STATUS_MORE_PROCESSING_REQUIRED : run.result;
}

NTSTATUS ArmWaitWake(WdmGenericExtension* ext);

void WaitWakeDone(DEVICE_OBJECT*, UCHAR, POWER_STATE, void* context, IO_STATUS_BLOCK* status) {
  auto* ext = static_cast<WdmGenericExtension*>(context);
  // Cleared first, or ArmWaitWake below would believe a request is still outstanding and arm
  // nothing.
  InterlockedExchange(&ext->WaitWakeOutstanding, 0);
  // A cancelled or failed wait is not a wake, so the device stays as it is and nothing is armed
  // again.
  if (!NT_SUCCESS(status->Status)) return;
  POWER_STATE d0;
  d0.DeviceState = PowerDeviceD0;
  PoRequestPowerIrp(ext->DeviceObject, IRP_MN_SET_POWER, d0, nullptr, nullptr, nullptr);
  if (ext->WakeEnabled) ArmWaitWake(ext);
}

NTSTATUS ArmWaitWake(WdmGenericExtension* ext) {
  // The exchange lets one caller through, and a second reports success without a second request.
  // The flag is set before the request is made because WaitWakeDone may clear it before
  // PoRequestPowerIrp returns.
  if (InterlockedExchange(&ext->WaitWakeOutstanding, 1)) return STATUS_SUCCESS;
  POWER_STATE state;
  state.SystemState = ext->Capabilities.SystemWake;
  NTSTATUS status = PoRequestPowerIrp(ext->DeviceObject, IRP_MN_WAIT_WAKE, state, WaitWakeDone, ext, nullptr);
  if (!NT_SUCCESS(status)) {
    InterlockedExchange(&ext->WaitWakeOutstanding, 0);
    return status;
  }
  return STATUS_SUCCESS;  // armed; it stays with the bus until a wake or a cancel
}

// The canceller and the request's completion race for it; each claims it
// once, and whichever comes second completes it.
void CancelWaitWake(WdmGenericExtension* ext) {
  IRP* irp = InterlockedExchangePointer(&ext->WaitWakeIrp, static_cast<IRP*>(nullptr));
  if (!irp) return;
  IoCancelIrp(irp);
  // Reading 1 means WaitWakePassed came first and held the request back, so it is completed here.
  // Reading 0 means the completion is still to come; it will find the claim and go on by itself.
  if (InterlockedExchange(&ext->WaitWakeClaimed, 1)) IoCompleteRequest(irp, IO_NO_INCREMENT);
}

NTSTATUS WaitWakePassed(DEVICE_OBJECT*, IRP* irp, void* context) {
  auto* ext = static_cast<WdmGenericExtension*>(context);
  // The pointer still being there means no canceller took the request, so the completion goes on
  // without a claim.
  if (InterlockedExchangePointer(&ext->WaitWakeIrp, static_cast<IRP*>(nullptr)) == irp) return STATUS_SUCCESS;
  if (InterlockedExchange(&ext->WaitWakeClaimed, 1)) return STATUS_SUCCESS;
  return STATUS_MORE_PROCESSING_REQUIRED;
}

void DeviceRequestWaited(DEVICE_OBJECT*, UCHAR, POWER_STATE, void* context, IO_STATUS_BLOCK*) {
  KeSetEvent(static_cast<KEVENT*>(context), IO_NO_INCREMENT, FALSE);
}

// Larger numbers are deeper: with SystemWake at PowerSystemSleeping3 (4), a query for
// PowerSystemHibernate (5) is too deep to wake from, and GenericDispatchPower refuses it while
// wake is enabled.
bool DeeperThanWake(WdmGenericExtension* ext, IO_STACK_LOCATION* stack) {
  if (stack->Parameters.Power.Type == SystemPowerState)
    return stack->Parameters.Power.State.SystemState > ext->Capabilities.SystemWake;
  return stack->Parameters.Power.State.DeviceState > ext->Capabilities.DeviceWake;
}

}  // namespace

ULONG GenericPowerAction(ULONG state, ULONG event) {
  // Keeps both indexes inside the table; Deliver treats the 0 as an unexpected event and fails the
  // request.
  if (state >= 15 || event > 2) return 0;
  return kActions[state][event];
}

// Operation 0 enables wake and arms it, 1 disables and cancels, 2 arms or cancels to match
// WakeEnabled, 3 cancels but leaves WakeEnabled alone. A device without wake capabilities gets an
// error for all four.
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

NTSTATUS RequestDevicePower(WdmGenericExtension* ext, DEVICE_POWER_STATE state, BOOLEAN wait) {
  POWER_STATE s;
  s.DeviceState = state;
  if (!wait) return PoRequestPowerIrp(ext->DeviceObject, IRP_MN_SET_POWER, s, nullptr, nullptr, nullptr);
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  NTSTATUS status = PoRequestPowerIrp(ext->DeviceObject, IRP_MN_SET_POWER, s, DeviceRequestWaited, &event, nullptr);
  // The event lives on this stack, so the function must not return before the callback has set it.
  // The returned status tells whether the request was made, not how it ended.
  if (NT_SUCCESS(status)) KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr);
  return status;
}

void RegisterIdleDetection(WdmGenericExtension* ext, ULONG conservation, ULONG performance, DEVICE_POWER_STATE state) {
  ext->IdleConservation = conservation;
  ext->IdlePerformance = performance;
  ext->IdleState = state;
  ext->IdleCounter = PoRegisterDeviceForIdleDetection(ext->PhysicalDevice, conservation, performance, state);
}

NTSTATUS GenericDispatchPower(WdmGenericExtension* ext, IRP* irp) {
  RemoveLock* lock = ext->Lock;
  NTSTATUS status = RemoveLockAcquire(lock);
  if (!NT_SUCCESS(status)) {
    PoStartNextPowerIrp(irp);
    return CompleteRequest(irp, status);
  }
  IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
  switch (stack->MinorFunction) {
    case IRP_MN_QUERY_POWER:
      if (ext->WakeEnabled && DeeperThanWake(ext, stack)) {
        PoStartNextPowerIrp(irp);
        CompleteRequest(irp, STATUS_INVALID_DEVICE_STATE);
        RemoveLockRelease(lock);
        return STATUS_INVALID_DEVICE_STATE;
      }
      [[fallthrough]];
    case IRP_MN_SET_POWER: {
      auto* c = static_cast<PowerContext*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(PowerContext), kWdmPoolTag));
      if (!c) {
        PoStartNextPowerIrp(irp);
        CompleteRequest(irp, STATUS_INSUFFICIENT_RESOURCES);
        RemoveLockRelease(lock);
        return STATUS_INSUFFICIENT_RESOURCES;
      }
      // The zeroed State is 0, the one state that accepts PowerEventNew, and Restart and Held
      // start out clear.
      std::memset(c, 0, sizeof *c);
      c->Sequence = InterlockedIncrement(&powerSequence);
      c->Ext = ext;
      c->Irp = irp;
      // The hold taken here is the request's until its finish releases it.
      Deliver(c, PowerEventNew);
      // NewRequest has marked the request pending, so this is the right answer even if it has
      // already finished; neither the request nor the context may be used here.
      return STATUS_PENDING;
    }
    case IRP_MN_WAIT_WAKE:
      PoStartNextPowerIrp(irp);
      // Cleared before the request is published, or a canceller could find the claim of an earlier
      // wait-wake request and complete this one too soon.
      InterlockedExchange(&ext->WaitWakeClaimed, 0);
      InterlockedExchangePointer(&ext->WaitWakeIrp, irp);
      IoCopyCurrentIrpStackLocationToNext(irp);
      IoSetCompletionRoutine(irp, WaitWakePassed, ext, TRUE, TRUE, TRUE);
      status = PoCallDriver(ext->LowerDevice, irp);
      RemoveLockRelease(lock);
      return status;
    default:
      PoStartNextPowerIrp(irp);
      IoSkipCurrentIrpStackLocation(irp);
      status = PoCallDriver(ext->LowerDevice, irp);
      RemoveLockRelease(lock);
      return status;
  }
}

// Reads the two idle time-outs from the device's registry key. Sixteen bytes of data do not fit
// the local buffer, so a second query reads them into pool memory of the reported length.
void GenericApplyPowerSettings(WdmGenericExtension* ext) {
  HANDLE key;
  if (!NT_SUCCESS(IoOpenDeviceRegistryKey(ext->PhysicalDevice, PLUGPLAY_REGKEY_DEVICE, KEY_READ, &key))) return;
  UNICODE_STRING name;
  RtlInitUnicodeString(&name, u"PowerSettings");
  alignas(4) UCHAR buffer[kPartialInformationHeader + 8];
  ULONG length = 0;
  NTSTATUS status = ZwQueryValueKey(key, &name, KeyValuePartialInformation, buffer, sizeof buffer, &length);
  // A value shorter than two time-outs is ignored; a longer one is read by its
  // first two, from a buffer it fills whole (a query that is too small fills nothing).
  UCHAR* whole = nullptr;
  if (status == STATUS_BUFFER_TOO_SMALL && length > sizeof buffer) {
    whole = static_cast<UCHAR*>(ExAllocatePoolWithTag(PagedPool, length, kWdmPoolTag));
    status = whole ? ZwQueryValueKey(key, &name, KeyValuePartialInformation, whole, length, &length)
                   : STATUS_INSUFFICIENT_RESOURCES;
  }
  ZwClose(key);
  auto* info = reinterpret_cast<KEY_VALUE_PARTIAL_INFORMATION*>(whole ? whole : buffer);
  ULONG timeouts[2];
  // DataLength is looked at only after a successful query; after a failed one the buffer was never
  // filled.
  const bool read = NT_SUCCESS(status) && info->DataLength >= 8;
  if (read) __builtin_memcpy(timeouts, info->Data, 8);
  if (whole) ExFreePoolWithTag(whole, kWdmPoolTag);
  if (!read) return;
  if (ext->Flags & GENERIC_IDLE_DETECTION) RegisterIdleDetection(ext, timeouts[0], timeouts[1], PowerDeviceD3);
  // Reached with or without idle detection, once the value has been read: wake is turned off and a
  // waiting wait-wake request is cancelled.
  GenericWaitWake(ext, 1);
}

// Zero time-outs turn detection off in the power manager. IdleConservation and IdlePerformance are
// left as they are, because GenericResumeIdleDetection registers again from them.
void GenericSuspendIdleDetection(WdmGenericExtension* ext) {
  if (ext->IdleCounter) ext->IdleCounter = PoRegisterDeviceForIdleDetection(ext->PhysicalDevice, 0, 0, ext->IdleState);
}

void GenericResumeIdleDetection(WdmGenericExtension* ext) {
  // Both are zero when no time-outs were registered, and then there is nothing to resume.
  if (ext->IdleConservation || ext->IdlePerformance)
    ext->IdleCounter = PoRegisterDeviceForIdleDetection(ext->PhysicalDevice, ext->IdleConservation,
                                                        ext->IdlePerformance, ext->IdleState);
}
