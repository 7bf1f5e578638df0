// Start and stop of an instrument, called by the generic layer: the
// descriptors, strings and streaming formats, the configuration and its
// pipe table, and the child devices.
#include <cstring>

#include "driver/Hvusb.h"
#include "driver/devices/InstanceTable.h"
#include "driver/controls/IoControlCodes.h"
#include "driver/streaming/WaveRecords.h"
#include "driver/generic/PoolTag.h"
#include "platform/wdm/kernel/Pool.h"
#include "platform/wdm/usb/Usbd.h"

namespace {

constexpr UCHAR kAudioClass = 1;
constexpr UCHAR kMidiStreamingSubClass = 3;
// A product of 0x0201 shifted right by 8 gives 2 and matches; 0x0101 gives 1 and gets children.
constexpr UCHAR kProductWithoutChildren = 0x02;  // high byte of the product identifier

// Marks the instance as failed and hands the status back, so an error exit is a single return. It
// frees nothing: the caller releases its own allocations first.
NTSTATUS Failed(UsbDeviceExtension* ext, NTSTATUS status) {
  ApplyInstanceEvent(ext, HVUSB_EVENT_FAILED);
  return status;
}

// Clearing the pointer makes a second call harmless, which matters because failed starts, stops
// and new starts all come through here.
void FreeConfiguration(UsbDeviceExtension* ext) {
  if (ext->ConfigurationDescriptor) ExFreePoolWithTag(ext->ConfigurationDescriptor, kWdmPoolTag);
  ext->ConfigurationDescriptor = nullptr;
}

// What an earlier start kept, before a new start rebuilds it.
void ForgetEarlierStart(UsbDeviceExtension* ext) {
  FreeStringCache(ext);
  if (ext->StreamFormats) FreeStreamNodes(ext);
  FreeConfiguration(ext);
  FreeAllReadAhead(ext);
}

// The entry is wiped first so that nothing from a pipe that held this place before remains in it.
void FillPipe(PipeEntry& entry, const USBD_PIPE_INFORMATION& pipe, ULONG number) {
  std::memset(&entry, 0, sizeof entry);
  entry.Handle = pipe.PipeHandle;
  entry.Number = number;
  entry.MaximumTransferSize = pipe.MaximumTransferSize;
  entry.MaximumPacketSize = pipe.MaximumPacketSize;
}

// The pipe table: the first interface's pipes, with a MIDI streaming
// interface of two pipes merged in front when the first has exactly four.
void BuildPipeTable(UsbDeviceExtension* ext, USBD_INTERFACE_LIST_ENTRY* list, ULONG interfaces) {
  // With no interface the first list entry is the terminator, whose pointers are null.
  if (interfaces == 0) return;
  const USBD_INTERFACE_INFORMATION* first = list[0].Interface;
  // The smallest of three limits wins: the pipes the bus driver reported, the endpoints the
  // descriptor declares and the room in the table. Eight endpoints thus fill six entries.
  ULONG pipes = first->NumberOfPipes;
  if (pipes > list[0].InterfaceDescriptor->bNumEndpoints) pipes = list[0].InterfaceDescriptor->bNumEndpoints;
  if (pipes > kPipeCount) pipes = kPipeCount;
  for (ULONG i = 0; i < pipes; ++i) FillPipe(ext->Pipes[i], first->Pipes[i], i);
  ext->PipeCount = pipes;
  for (ULONG j = 1; j < interfaces; ++j) {
    const USBD_INTERFACE_INFORMATION* info = list[j].Interface;
    if (ext->PipeCount != 4 || info->Class != kAudioClass || info->SubClass != kMidiStreamingSubClass ||
        info->Protocol != 0 || info->NumberOfPipes != 2 || list[j].InterfaceDescriptor->bNumEndpoints != 2)
      continue;
    // Moves from the top down, 3 to 5 first and 0 to 2 last; going upward would overwrite entry 2
    // before it was moved. The count then becomes 6, so no further MIDI interface can match.
    for (int i = 3; i >= 0; --i) ext->Pipes[i + 2] = ext->Pipes[i];
    FillPipe(ext->Pipes[0], info->Pipes[0], 0);
    FillPipe(ext->Pipes[1], info->Pipes[1], 1);
    ext->PipeCount += 2;
    // The moved entries still carry numbers 0 to 3 and must become 2 to 5, since a number has to
    // equal its position.
    for (ULONG i = 0; i < ext->PipeCount; ++i) ext->Pipes[i].Number = i;
  }
}

// Children outlive a stop, so a pointer that is already set means the child is kept and not made
// twice. More than four pipes calls for a MIDI child, and at least one stream format for a WAVE
// child. If the WAVE child fails, the MIDI child stays.
NTSTATUS CreateChildren(UsbDeviceExtension* ext) {
  if ((ext->DeviceDescriptor.idProduct >> 8) == kProductWithoutChildren) return STATUS_SUCCESS;
  if (!ext->MidiChild && ext->PipeCount > 4) {
    NTSTATUS status = CreateChildDevice(ext, kChildMidi, &ext->MidiChild);
    if (!NT_SUCCESS(status)) return status;
  }
  if (!ext->WaveChild && ext->StreamFormats) return CreateChildDevice(ext, kChildWave, &ext->WaveChild);
  return STATUS_SUCCESS;
}

}  // namespace

// Works in stages, each relying on the one before: device descriptor, strings, full configuration,
// stream formats, interface list, selection, pipe table, children. A failing stage releases the
// configuration, formats and list obtained so far and leaves through Failed.
NTSTATUS StartDevice(DEVICE_OBJECT* device, void*, void*) {
  UsbDeviceExtension* ext = ExtensionOf(device);
  ForgetEarlierStart(ext);

  ULONG read = 0;
  NTSTATUS status = GetDescriptor(ext, USB_DEVICE_DESCRIPTOR_TYPE, 0, 0, &ext->DeviceDescriptor,
                                  sizeof ext->DeviceDescriptor, &read);
  // A transfer can succeed and still deliver too little, so the length is checked apart from the
  // status.
  if (NT_SUCCESS(status) && read < sizeof ext->DeviceDescriptor) status = STATUS_DEVICE_DATA_ERROR;
  if (!NT_SUCCESS(status)) return Failed(ext, status);

  std::memset(ext->Pipes, 0, sizeof ext->Pipes);
  ext->PipeCount = 0;
  ext->StringCount = ReadStringCache(ext);

  // The last configuration: its head first, for the total length.
  if (ext->DeviceDescriptor.bNumConfigurations == 0) return Failed(ext, STATUS_DEVICE_DATA_ERROR);
  // Configuration indexes count from zero: with two configurations the index is 1.
  UCHAR index = static_cast<UCHAR>(ext->DeviceDescriptor.bNumConfigurations - 1);
  USB_CONFIGURATION_DESCRIPTOR head{};
  status = GetDescriptor(ext, USB_CONFIGURATION_DESCRIPTOR_TYPE, index, 0, &head, sizeof head, &read);
  // A total length below the 9 bytes of the head, such as 5, is rejected here, so the buffer
  // allocated next always holds at least a whole head.
  if (NT_SUCCESS(status) && (read < sizeof head || head.wTotalLength < sizeof head)) status = STATUS_DEVICE_DATA_ERROR;
  if (!NT_SUCCESS(status)) return Failed(ext, status);
  ULONG total = head.wTotalLength;
  auto* config = static_cast<USB_CONFIGURATION_DESCRIPTOR*>(ExAllocatePoolWithTag(NonPagedPool, total, kWdmPoolTag));
  if (!config) return Failed(ext, STATUS_INSUFFICIENT_RESOURCES);
  status = GetDescriptor(ext, USB_CONFIGURATION_DESCRIPTOR_TYPE, index, 0, config, total, &read);
  // The whole set must arrive, and still claim the length it was read by.
  if (NT_SUCCESS(status) && (read < total || config->wTotalLength != total)) status = STATUS_DEVICE_DATA_ERROR;
  if (!NT_SUCCESS(status)) {
    ExFreePoolWithTag(config, kWdmPoolTag);
    return Failed(ext, status);
  }
  // From here on the extension owns the buffer, and error exits free it through FreeConfiguration.
  ext->ConfigurationDescriptor = config;

  // An empty result is no error; it just means that no WAVE child is made.
  ext->StreamFormats = ParseStreamFormats(config, total);

  // One entry more than the interfaces, for the terminator with a null descriptor that USBD
  // expects at the end of the list.
  ULONG room = config->bNumInterfaces + 1u;
  auto* list = static_cast<USBD_INTERFACE_LIST_ENTRY*>(
      ExAllocatePoolWithTag(NonPagedPool, room * sizeof(USBD_INTERFACE_LIST_ENTRY), kWdmPoolTag));
  if (!list) {
    FreeStreamNodes(ext);
    FreeConfiguration(ext);
    return Failed(ext, STATUS_INSUFFICIENT_RESOURCES);
  }
  ULONG interfaces = 0;
  void* from = config;
  // Looks for alternate setting 0 of interfaces 0, 1, 2 and so on, and stops at the first number
  // not found. A set numbered 0, 1, 3 therefore gives two entries, whatever bNumInterfaces says.
  while (interfaces < config->bNumInterfaces) {
    USB_INTERFACE_DESCRIPTOR* d =
        USBD_ParseConfigurationDescriptorEx(config, from, static_cast<LONG>(interfaces), 0, -1, -1, -1);
    if (!d) break;
    list[interfaces++] = {d, nullptr};
    from = d;
  }
  list[interfaces] = {nullptr, nullptr};

  URB* urb = USBD_CreateConfigurationRequestEx(config, list);
  if (!urb) {
    ExFreePoolWithTag(list, kWdmPoolTag);
    FreeStreamNodes(ext);
    FreeConfiguration(ext);
    return Failed(ext, STATUS_INSUFFICIENT_RESOURCES);
  }
  status = SubmitUrb(ext, urb);
  if (!NT_SUCCESS(status)) {
    ExFreePool(urb);
    ExFreePoolWithTag(list, kWdmPoolTag);
    FreeStreamNodes(ext);
    FreeConfiguration(ext);
    return Failed(ext, status);
  }
  ext->ConfigurationHandle = urb->UrbSelectConfiguration.ConfigurationHandle;
  // The interface information in the list points into the request, so the table must be built
  // before the request is freed.
  BuildPipeTable(ext, list, interfaces);
  ExFreePool(urb);
  ExFreePoolWithTag(list, kWdmPoolTag);

  InterlockedExchange(&ext->Started, 1);
  ApplyInstanceEvent(ext, HVUSB_EVENT_STARTED);
  status = CreateChildren(ext);
  if (!NT_SUCCESS(status)) {
    // A device left marked started would accept opens whose requests wait on
    // queues that never start.
    InterlockedExchange(&ext->Started, 0);
    return Failed(ext, status);
  }
  return STATUS_SUCCESS;
}

// Streams are stopped before the format nodes are freed. The zeroed request has no configuration
// descriptor, which returns the device to its unconfigured state; it lives on the stack, so
// SubmitUrb must be finished with it on return. The children are left alone for a later start.
void StopDevice(DEVICE_OBJECT* device, BOOLEAN wasStarted) {
  UsbDeviceExtension* ext = ExtensionOf(device);
  FreeStringCache(ext);
  StopAllStreams(ext);
  FreeStreamNodes(ext);
  if (wasStarted) {
    URB urb;
    std::memset(&urb, 0, sizeof urb);
    urb.UrbHeader.Length = sizeof(URB_SELECT_CONFIGURATION);
    urb.UrbHeader.Function = URB_FUNCTION_SELECT_CONFIGURATION;
    SubmitUrb(ext, &urb);
  }
  FreeConfiguration(ext);
}
