#pragma once
// The generic device layer: every function device owns a WdmGenericExtension,
// set up from a versioned GenericConfig record, and hands it its plug and
// play and power requests. The layer keeps the plug and play state, calls the
// driver's start, stop and remove routines, stalls and restarts the driver's
// queues, registers the device interfaces and guards the device with the
// remove lock.
#include "driver/generic/IrpQueue.h"
#include "driver/generic/RemoveLock.h"

constexpr ULONG kGenericVersion = 0x10006;  // major 1, minor 6

using GenericStartRoutine = NTSTATUS(DEVICE_OBJECT* device, void* rawResources, void* translatedResources);
using GenericStopRoutine = void(DEVICE_OBJECT* device, BOOLEAN wasStarted);
using GenericRemoveRoutine = void(DEVICE_OBJECT* device);
using GenericOkayRoutine = BOOLEAN(DEVICE_OBJECT* device);  // query stop or remove: TRUE allows it
using GenericQueryPowerRoutine = BOOLEAN(DEVICE_OBJECT* device, DEVICE_POWER_STATE state);
using GenericPowerNotice = NTSTATUS(DEVICE_OBJECT* device, DEVICE_POWER_STATE oldState, DEVICE_POWER_STATE newState);
using GenericRelationsRoutine = NTSTATUS(DEVICE_OBJECT* device, IRP* irp);

// Flags of the set-up record.
constexpr ULONG GENERIC_SECOND_INTERFACE = 0x01;
constexpr ULONG GENERIC_USAGE_PAGING = 0x02;
constexpr ULONG GENERIC_USAGE_DUMP = 0x04;
constexpr ULONG GENERIC_USAGE_HIBERNATION = 0x08;
constexpr ULONG GENERIC_PENDING_CONTROLS = 0x10;
constexpr ULONG GENERIC_SURPRISE_OK = 0x20;
constexpr ULONG GENERIC_IDLE_DETECTION = 0x40;

struct GenericQueueEntry {
  IrpQueue* Queue;
  QueueStartRoutine* StartIo;
};

// The set-up record, one 32-bit word per field; a field is read only when
// the record's size covers it, so older drivers keep working.
struct GenericConfig {
  ULONG Size;                                   // word 0, at least 48
  DEVICE_OBJECT* DeviceObject;                  // 1
  DEVICE_OBJECT* PhysicalDevice;                // 2
  DEVICE_OBJECT* LowerDevice;                   // 3
  RemoveLock* Lock;                             // 4 (none: the layer's own)
  IrpQueue* Queue;                              // 5, only without a queue table
  QueueStartRoutine* QueueStartIo;              // 6
  GenericStartRoutine* StartDevice;             // 7
  GenericStopRoutine* StopDevice;               // 8
  GenericRemoveRoutine* RemoveDevice;           // 9
  UNICODE_STRING DebugName;                     // 10, 11
  ULONG Flags;                                  // 12 (size at least 52)
  GenericOkayRoutine* OkayToStop;               // 13 (size at least 60)
  GenericOkayRoutine* OkayToRemove;             // 14
  GenericQueryPowerRoutine* QueryPower;         // 15 (size at least 72)
  GenericPowerNotice* PowerDown;                // 16
  GenericPowerNotice* PowerUp;                  // 17
  DEVICE_POWER_STATE ContextThreshold;          // 18 (size at least 76; 0 means D3)
  ULONG QueueCount;                             // 19 (size at least 80)
  // From word 20 on: QueueCount GenericQueueEntry records (size at least 112 + 8 x count).
};
static_assert(sizeof(GenericQueueEntry) == 2 * sizeof(void*), "a queue entry is two words");

// The queue table that follows the record's fixed words.
inline const GenericQueueEntry* GenericQueueTable(const GenericConfig* config) {
  return reinterpret_cast<const GenericQueueEntry*>(config + 1);
}
inline GenericQueueEntry* GenericQueueTable(GenericConfig* config) {
  return reinterpret_cast<GenericQueueEntry*>(config + 1);
}
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(GenericConfig, DebugName) == 40, "debug name is words 10 and 11");
static_assert(offsetof(GenericConfig, Flags) == 48, "flags are word 12");
static_assert(offsetof(GenericConfig, ContextThreshold) == 72, "threshold is word 18");
static_assert(offsetof(GenericConfig, QueueCount) == 76, "queue count is word 19");
static_assert(sizeof(GenericConfig) == 80, "queue table from word 20");
#endif

inline ULONG GenericConfigSizeFor(ULONG queues) { return 112 + 8 * queues; }

enum GenericPnpState : ULONG {
  PnpStopped = 0,
  PnpWorking = 1,
  PnpStopPending = 2,
  PnpRemovePending = 3,
  PnpSurpriseRemoved = 4,
  PnpRemoved = 5,
};

struct WdmGenericExtension {
  DEVICE_OBJECT* DeviceObject;
  DEVICE_OBJECT* LowerDevice;
  DEVICE_OBJECT* PhysicalDevice;
  RemoveLock* Lock;
  ULONG PnpState;
  ULONG SavedPnpState;
  DEVICE_POWER_STATE DevicePower;
  SYSTEM_POWER_STATE SystemPower;
  DEVICE_CAPABILITIES Capabilities;
  ULONG QueueCount;
  IrpQueue** Queues;
  GenericStartRoutine* StartDevice;
  GenericStopRoutine* StopDevice;
  GenericRemoveRoutine* RemoveDevice;
  GenericOkayRoutine* OkayToStop;
  GenericOkayRoutine* OkayToRemove;
  char DebugName[64];
  ULONG Flags;
  volatile LONG PagingCount;
  volatile LONG DumpCount;
  volatile LONG HibernationCount;
  LIST_ENTRY PendingControls;
  NTSTATUS PendingAbortStatus;
  GenericQueryPowerRoutine* QueryPower;
  GenericPowerNotice* PowerDown;
  GenericPowerNotice* PowerUp;
  ULONG DeviceStateBits;   // reported to the system
  ULONG ChangedStateBits;  // changed since the last query
  DEVICE_POWER_STATE ContextThreshold;
  IRP* volatile WaitWakeIrp;
  volatile LONG WaitWakeClaimed;
  volatile LONG WaitWakeOutstanding;
  ULONG PowerSequence[3];  // saved for D1, D2, D3
  FAST_MUTEX InterfaceMutex;
  LIST_ENTRY Interfaces;
  KEVENT PagingEvent;
  BOOLEAN HardwareStarted;
  BOOLEAN WakeEnabled;
  BOOLEAN StalledForPower;
  BOOLEAN LegacySystem;  // the system lacks WDM 1.10
  ULONG IdleConservation;
  ULONG IdlePerformance;
  DEVICE_POWER_STATE IdleState;
  ULONG* IdleCounter;
  GenericRelationsRoutine* QueryRelations;  // the driver's device-relations handler, or none
  RemoveLock OwnLock;  // used when the record names no remove lock
};

ULONG GenericVersion();
NTSTATUS InitializeGenericExtension(WdmGenericExtension* ext, const GenericConfig* config);
// Frees the queue table.
void GenericCleanup(WdmGenericExtension* ext);
// The driver's handler of device-relation queries (none: passed down).
void GenericSetRelationsRoutine(WdmGenericExtension* ext, GenericRelationsRoutine* routine);

NTSTATUS GenericDispatchPnp(WdmGenericExtension* ext, IRP* irp);
NTSTATUS GenericDispatchPower(WdmGenericExtension* ext, IRP* irp);
// 0 enable and arm, 1 disable and cancel, 2 arm when enabled else cancel, 3 cancel.
NTSTATUS GenericWaitWake(WdmGenericExtension* ext, ULONG operation);
// A set-power device request for the device's own stack, optionally waited for.
NTSTATUS RequestDevicePower(WdmGenericExtension* ext, DEVICE_POWER_STATE state, BOOLEAN wait);
void RegisterIdleDetection(WdmGenericExtension* ext, ULONG conservation, ULONG performance, DEVICE_POWER_STATE state);

NTSTATUS PassDown(WdmGenericExtension* ext, IRP* irp);
NTSTATUS ForwardAndWait(WdmGenericExtension* ext, IRP* irp);

// Device interfaces of the device.
extern const GUID kGenericInterfaceClass;
extern const GUID kGenericSecondInterfaceClass;
NTSTATUS GenericRegisterInterface(WdmGenericExtension* ext, const GUID* interfaceClass);
void GenericEnableInterfaces(WdmGenericExtension* ext, BOOLEAN enable);
void GenericDeregisterInterfaces(WdmGenericExtension* ext);

// Pending I/O controls (flag GENERIC_PENDING_CONTROLS): a control kept here
// is marked pending and completed later by the driver or cancelled.
NTSTATUS GenericQueuePendingControl(WdmGenericExtension* ext, IRP* irp);
// Takes a kept control off the list for the driver to complete; false when
// it is being cancelled (or not kept).
bool GenericTakePendingControl(WdmGenericExtension* ext, IRP* irp);
void GenericCancelPendingControls(WdmGenericExtension* ext, NTSTATUS status);
