// Set-up and clean-up of the generic layer.
#include <cstring>

#include "driver/generic/GenericExtension.h"
#include "driver/generic/PendingControlLock.h"
#include "driver/generic/PoolTag.h"
#include "platform/wdm/kernel/Pool.h"
#include "platform/wdm/pnp/Power.h"

namespace {

constexpr ULONG kMinimumConfig = 48;

// A field may be read only when Size reaches past its end. Below, the offset of the following
// field serves as that end.
bool Covers(const GenericConfig* config, size_t end) { return config->Size >= end; }

// Length is in bytes, so "HVUSB" gives 10 / 2 = 5 characters. A longer name is cut to leave room
// for the terminator, and characters outside ASCII become '?'.
void CopyDebugName(WdmGenericExtension* ext, const UNICODE_STRING& name) {
  size_t n = name.Buffer ? name.Length / sizeof(WCHAR) : 0;
  if (n == 0) {
    std::strcpy(ext->DebugName, "GENERIC");
    return;
  }
  if (n > sizeof ext->DebugName - 1) n = sizeof ext->DebugName - 1;
  for (size_t i = 0; i < n; ++i) {
    WCHAR c = name.Buffer[i];
    ext->DebugName[i] = c < 0x80 ? static_cast<char>(c) : '?';
  }
  ext->DebugName[n] = 0;
}

}  // namespace

ULONG GenericVersion() { return kGenericVersion; }

NTSTATUS InitializeGenericExtension(WdmGenericExtension* ext, const GenericConfig* config) {
  // Size is tested before the pointers are read. The checks all come before the memset, so a
  // refused record leaves the extension untouched.
  if (!config || config->Size < kMinimumConfig || !config->DeviceObject || !config->PhysicalDevice ||
      !config->LowerDevice || !config->StartDevice || !config->StopDevice || !config->RemoveDevice)
    return STATUS_INVALID_PARAMETER;
  ULONG queueCount = Covers(config, sizeof(GenericConfig)) ? config->QueueCount : 0;
  const GenericQueueEntry* table = GenericQueueTable(config);
  if (queueCount) {
    // A table and a single queue exclude each other, and Size must cover all the entries before
    // the loop reads them.
    if (config->Queue || config->Size < GenericConfigSizeFor(queueCount)) return STATUS_INVALID_PARAMETER;
    for (ULONG i = 0; i < queueCount; ++i)
      if (!table[i].Queue || !table[i].StartIo) return STATUS_INVALID_PARAMETER;
  } else if (config->Queue && !config->QueueStartIo) {
    return STATUS_INVALID_PARAMETER;
  }

  std::memset(ext, 0, sizeof *ext);
  ext->DeviceObject = config->DeviceObject;
  ext->PhysicalDevice = config->PhysicalDevice;
  ext->LowerDevice = config->LowerDevice;
  ext->StartDevice = config->StartDevice;
  ext->StopDevice = config->StopDevice;
  ext->RemoveDevice = config->RemoveDevice;
  ext->Lock = config->Lock ? config->Lock : &ext->OwnLock;
  // This resets a lock supplied by the driver too, so nobody may hold it yet.
  RemoveLockInitialize(ext->Lock);
  ext->PnpState = PnpStopped;
  ext->DevicePower = PowerDeviceD0;
  ext->SystemPower = PowerSystemWorking;
  POWER_STATE d0;
  d0.DeviceState = PowerDeviceD0;
  PoSetPowerState(ext->DeviceObject, DevicePowerState, d0);

  // A single queue becomes a table of one, so Queues and QueueCount describe both forms.
  ULONG tableSize = queueCount ? queueCount : (config->Queue ? 1 : 0);
  if (tableSize) {
    ext->Queues = static_cast<IrpQueue**>(ExAllocatePoolWithTag(NonPagedPool, tableSize * sizeof(IrpQueue*), kWdmPoolTag));
    if (!ext->Queues) return STATUS_INSUFFICIENT_RESOURCES;
    ext->QueueCount = tableSize;
    if (queueCount) {
      for (ULONG i = 0; i < queueCount; ++i) {
        ext->Queues[i] = table[i].Queue;
        InitializeQueue(table[i].Queue, table[i].StartIo);
      }
    } else {
      ext->Queues[0] = config->Queue;
      InitializeQueue(config->Queue, config->QueueStartIo);
    }
  }

  CopyDebugName(ext, config->DebugName);
  if (Covers(config, offsetof(GenericConfig, OkayToStop))) ext->Flags = config->Flags;
  if (Covers(config, offsetof(GenericConfig, QueryPower))) {
    ext->OkayToStop = config->OkayToStop;
    ext->OkayToRemove = config->OkayToRemove;
  }
  if (Covers(config, offsetof(GenericConfig, ContextThreshold))) {
    ext->QueryPower = config->QueryPower;
    ext->PowerDown = config->PowerDown;
    ext->PowerUp = config->PowerUp;
  }
  if (Covers(config, offsetof(GenericConfig, QueueCount))) ext->ContextThreshold = config->ContextThreshold;
  // PowerDeviceUnspecified is 0, so a record too short for the field and an explicit 0 both end up
  // with PowerDeviceMaximum.
  if (ext->ContextThreshold == PowerDeviceUnspecified) ext->ContextThreshold = PowerDeviceMaximum;

  if (ext->Flags & GENERIC_PENDING_CONTROLS) {
    InitializeListHead(&ext->PendingControls);
    InitializePendingControlLock();
  }
  ExInitializeFastMutex(&ext->InterfaceMutex);
  InitializeListHead(&ext->Interfaces);
  // With this flag the power manager sends power requests at PASSIVE_LEVEL.
  ext->DeviceObject->Flags |= DO_POWER_PAGABLE;
  // Starts signalled and resets itself, so the first waiter passes and later ones block until it
  // is set again.
  if (ext->Flags & GENERIC_USAGE_PAGING) KeInitializeEvent(&ext->PagingEvent, SynchronizationEvent, TRUE);

  // An interface that cannot be registered leaves the device usable by name.
  GenericRegisterInterface(ext, &kGenericInterfaceClass);
  if (ext->Flags & GENERIC_SECOND_INTERFACE) GenericRegisterInterface(ext, &kGenericSecondInterfaceClass);
  // WDM 1.10 came with Windows 2000, so this is true on Windows 98 and Me.
  ext->LegacySystem = !IoIsWdmVersionAvailable(1, 0x10);
  return STATUS_SUCCESS;
}

// Frees only the pointer table; the queues stay with the driver. Clearing the pointer makes a
// second call harmless.
void GenericCleanup(WdmGenericExtension* ext) {
  if (ext->Queues) ExFreePoolWithTag(ext->Queues, kWdmPoolTag);
  ext->Queues = nullptr;
  ext->QueueCount = 0;
}

// Call it after InitializeGenericExtension, whose memset would clear the routine.
void GenericSetRelationsRoutine(WdmGenericExtension* ext, GenericRelationsRoutine* routine) {
  ext->QueryRelations = routine;
}
