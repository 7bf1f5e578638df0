// Creation and removal of the function device of an instrument.
#include "driver/DriverGlobals.h"
#include "driver/DriverSettings.h"
#include "driver/Hvusb.h"
#include "driver/devices/InstanceTable.h"
#include "driver/controls/IoControlCodes.h"

namespace {

// The set-up record for the generic layer, with the table of 65 queues.
struct HvusbGenericConfig {
  // This member comes first because its address alone goes to the generic layer, while Size covers
  // the whole record with the queue entries behind it.
  GenericConfig config;
  GenericQueueEntry queues[kQueueCount];
  UCHAR reserved[32];
};
#if UINTPTR_MAX == 0xFFFFFFFFu
// The size is checked only where pointers have 32 bits, because the pointers in the record make it
// larger on a 64-bit build.
static_assert(sizeof(HvusbGenericConfig) == 632, "the driver's set-up record is 632 bytes");
#endif

// The device pointers are copied as they stand, so the extension must already be attached:
// LowerDevice is filled by the attach in AddDevice.
void FillGenericConfig(UsbDeviceExtension* ext, HvusbGenericConfig* record) {
  *record = HvusbGenericConfig{};
  GenericConfig& c = record->config;
  c.Size = sizeof(HvusbGenericConfig);
  c.DeviceObject = ext->DeviceObject;
  c.PhysicalDevice = ext->PhysicalDevice;
  c.LowerDevice = ext->LowerDevice;
  c.Lock = &ext->Lock;
  c.StartDevice = StartDevice;
  c.StopDevice = StopDevice;
  c.RemoveDevice = RemoveDevice;
  RtlInitUnicodeString(&c.DebugName, u"HVUSB");
  c.Flags = GENERIC_SURPRISE_OK;
  c.QueueCount = kQueueCount;
  // Every queue shares one start routine, and each entry points into the extension itself.
  for (ULONG k = 0; k < kQueueCount; ++k) record->queues[k] = {&ext->Queues[k], PipeStartIo};
}

// A fallback number has no entry of its own. Freeing it could clear the entry of another
// instrument that holds the same number.
void GiveBackNumber(ULONG number, bool inTable) {
  if (inTable) UpdateInstanceState(HVUSB_EVENT_FREED, &number);
}

}  // namespace

NTSTATUS AddDevice(DRIVER_OBJECT* driver, DEVICE_OBJECT* physicalDevice) {
  DriverGlobals& globals = Driver();
  // The master may have gone with the last instrument, and the table can't be used without it.
  // Nothing needs undoing yet if its creation fails.
  if (globals.LegacySystem && !globals.MasterDevice) {
    NTSTATUS status = CreateMasterDevice(driver);
    if (!NT_SUCCESS(status)) return status;
  }

  // This must start at zero, because an allocation replaces only the low byte.
  ULONG number = 0;
  bool inTable = NT_SUCCESS(UpdateInstanceState(HVUSB_EVENT_ALLOCATE, &number));
  if (!inTable) number = globals.FallbackInstance;

  WCHAR nameBuffer[25];
  WCHAR numberBuffer[5];
  // The maximum lengths count bytes, not characters: 25 wide characters give 50.
  UNICODE_STRING name{0, sizeof nameBuffer, nameBuffer};
  UNICODE_STRING numberText{0, sizeof numberBuffer, numberBuffer};
  RtlAppendUnicodeToString(&name, kFunctionDevicePrefix);
  NTSTATUS status = RtlIntegerToUnicodeString(number, 10, &numberText);
  if (NT_SUCCESS(status)) status = RtlAppendUnicodeStringToString(&name, &numberText);
  DEVICE_OBJECT* device = nullptr;
  if (NT_SUCCESS(status))
    status = IoCreateDevice(driver, sizeof(UsbDeviceExtension), &name, FILE_DEVICE_UNKNOWN, FILE_DEVICE_SECURE_OPEN,
                            FALSE, &device);
  if (!NT_SUCCESS(status)) {
    // The number goes back before the master may be deleted, because UpdateInstanceState refuses
    // every event without a master.
    GiveBackNumber(number, inTable);
    DeleteMasterDeviceWhenUnused();
    return status;
  }

  UsbDeviceExtension* ext = ExtensionOf(device);
  ext->Started = 0;
  ext->Gone = 0;
  ext->DeviceObject = device;
  ext->PhysicalDevice = physicalDevice;
  ext->DriverObject = driver;
  device->Flags |= DO_BUFFERED_IO;
  ext->LowerDevice = IoAttachDeviceToDeviceStack(device, physicalDevice);
  bool genericReady = false;
  if (!ext->LowerDevice) {
    status = STATUS_DEVICE_REMOVED;
  } else {
    device->Flags |= DO_POWER_PAGABLE;
    ext->Generic = &ext->GenericExtension;
    HvusbGenericConfig record;
    FillGenericConfig(ext, &record);
    status = InitializeGenericExtension(ext->Generic, &record.config);
    genericReady = NT_SUCCESS(status);
    if (genericReady) {
      GenericSetRelationsRoutine(ext->Generic, QueryBusRelations);
      // The I/O manager doesn't clear this flag for a device made in AddDevice, and while it is
      // set the device can't be opened.
      device->Flags &= ~DO_DEVICE_INITIALIZING;
    }
  }
  if (!NT_SUCCESS(status)) {
    if (genericReady) {
      GenericDeregisterInterfaces(ext->Generic);
      GenericCleanup(ext->Generic);
    }
    if (ext->LowerDevice) IoDetachDevice(ext->LowerDevice);
    GiveBackNumber(number, inTable);
    IoDeleteDevice(device);
    // The count rises only on success, so a failed first add finds it at zero and takes an
    // unopened master along.
    DeleteMasterDeviceWhenUnused();
    return status;
  }

  ext->InstanceNumber = number;
  ext->InstanceInTable = inTable;
  // Successful adds with a table number count too, so after 128 of them the first number without
  // an entry is 128.
  ++globals.FallbackInstance;
  ReadSettings(ext, &globals.RegistryPath);
  InterlockedIncrement(&globals.FunctionDeviceCount);
  return STATUS_SUCCESS;
}

// The streams stop before their nodes are freed, and the device is deleted last because its
// extension goes with it.
void RemoveDevice(DEVICE_OBJECT* device) {
  UsbDeviceExtension* ext = ExtensionOf(device);
  InterlockedExchange(&ext->Started, 0);
  StopAllStreams(ext);
  FreeStreamNodes(ext);
  // This needs the master, so it must come before the count falls and the master may be deleted.
  ApplyInstanceEvent(ext, HVUSB_EVENT_FREED);
  // The number is given back: a handle that outlives the device must not
  // change the entry, which the next instrument may already hold.
  ext->InstanceInTable = FALSE;
  for (DEVICE_OBJECT** child : {&ext->MidiChild, &ext->WaveChild}) {
    if (*child) IoDeleteDevice(*child);
    *child = nullptr;
  }
  IoDetachDevice(ext->LowerDevice);
  ext->LowerDevice = nullptr;
  FreeAllReadAhead(ext);
  if (InterlockedDecrement(&Driver().FunctionDeviceCount) == 0) DeleteMasterDeviceWhenUnused();
  IoDeleteDevice(device);
}
