#pragma once
// The bus driver's routines: entry, devices, request routing, and the
// operations the routing reaches.
#include "driver/streaming/StreamFormatNode.h"
#include "driver/devices/UsbDeviceExtension.h"

// Status codes by meaning.
constexpr NTSTATUS kStatusGone = STATUS_REINITIALIZATION_NEEDED;   // 0xC0000287
constexpr NTSTATUS kStatusNotStarted = STATUS_IO_DEVICE_ERROR;     // 0xC0000185
constexpr NTSTATUS kStatusGoneOrNotStarted = STATUS_DEVICE_OFF_LINE;  // 0x80000010, ASIO and stream controls
constexpr NTSTATUS kStatusBusy = STATUS_DEVICE_BUSY;               // 0x80000011

constexpr const WCHAR* kMasterDeviceName = u"\\DosDevices\\HVUSB-MASTER";
constexpr const WCHAR* kFunctionDevicePrefix = u"\\DosDevices\\HVUSB-";

NTSTATUS DriverEntry(DRIVER_OBJECT* driver, UNICODE_STRING* registryPath);
void DriverUnload(DRIVER_OBJECT* driver);
NTSTATUS AddDevice(DRIVER_OBJECT* driver, DEVICE_OBJECT* physicalDevice);
void RemoveDevice(DEVICE_OBJECT* device);

DRIVER_DISPATCH DispatchCreate;
DRIVER_DISPATCH DispatchClose;
DRIVER_DISPATCH DispatchReadWrite;
DRIVER_DISPATCH DispatchDeviceControl;
DRIVER_DISPATCH DispatchInternalControl;
DRIVER_DISPATCH DispatchPnp;
DRIVER_DISPATCH DispatchPower;
DRIVER_DISPATCH DispatchSystemControl;

// Master device.
NTSTATUS CreateMasterDevice(DRIVER_OBJECT* driver);
void DeleteMasterDevice();
// Deletes the master once no instrument and no master handle is left.
void DeleteMasterDeviceWhenUnused();
NTSTATUS DispatchMasterControl(DEVICE_OBJECT* device, IRP* irp);
ULONG CurrentDriverVersion();

// What a function-device control answers: a status and a byte count, or
// STATUS_PENDING when the request was queued and completes later.
struct ControlResult {
  NTSTATUS status;
  ULONG_PTR information;
};
ControlResult FunctionDeviceControl(UsbDeviceExtension* ext, IRP* irp);
ControlResult InternalDeviceControl(UsbDeviceExtension* ext, IRP* irp);
ControlResult SettingsControl(UsbDeviceExtension* ext, IRP* irp);
// The driver version for the current mode; needs 4 bytes of output.
ControlResult VersionControl(IRP* irp);

// Synchronous USB requests to the lower device.
NTSTATUS SubmitUrb(UsbDeviceExtension* ext, URB* urb);
NTSTATUS ResetPipe(UsbDeviceExtension* ext, ULONG pipe);
NTSTATUS AbortPipe(UsbDeviceExtension* ext, ULONG pipe);
NTSTATUS ResetPort(UsbDeviceExtension* ext);
// A SET_FEATURE to an endpoint recipient, no data: the signals to the instrument.
NTSTATUS SendEndpointFeature(UsbDeviceExtension* ext, USHORT selector, USHORT index);
// GET_STATUS of the endpoint named by the buffer's first 16 bits, 2 bytes into it.
NTSTATUS GetEndpointStatus(UsbDeviceExtension* ext, UCHAR* buffer);
// A descriptor read into the buffer; *read gets the bytes the device sent.
NTSTATUS GetDescriptor(UsbDeviceExtension* ext, UCHAR type, UCHAR index, USHORT language, void* buffer,
                       ULONG length, ULONG* read);
NTSTATUS ReadStringDescriptor(UsbDeviceExtension* ext, UCHAR index, UNICODE_STRING* text);
ULONG ReadStringCache(UsbDeviceExtension* ext);
void FreeStringCache(UsbDeviceExtension* ext);

// Device start and stop, called by the generic layer.
NTSTATUS StartDevice(DEVICE_OBJECT* device, void* rawResources, void* translatedResources);
void StopDevice(DEVICE_OBJECT* device, BOOLEAN wasStarted);
// The audio streaming formats of a configuration; the node parsed last first.
StreamFormatNode* ParseStreamFormats(const USB_CONFIGURATION_DESCRIPTOR* configuration, ULONG totalLength);

// ASIO group: ownership and its release.
ControlResult AsioControl(UsbDeviceExtension* ext, IRP* irp);
void ReleaseAsio(UsbDeviceExtension* ext);
void FreeSharedBlock(UsbDeviceExtension* ext);

// Streaming engine.
NTSTATUS StartBothStreams(UsbDeviceExtension* ext);
NTSTATUS StopBothStreams(UsbDeviceExtension* ext);
// direction 0 output, 1 input.
NTSTATUS StartStream(UsbDeviceExtension* ext, ULONG direction, ULONG channels);
NTSTATUS StopStream(UsbDeviceExtension* ext, ULONG direction);
void StopAllStreams(UsbDeviceExtension* ext);
void FreeStreamNodes(UsbDeviceExtension* ext);
NTSTATUS SelectStreamSetting(UsbDeviceExtension* ext, StreamFormatNode* node);
NTSTATUS CloseStreamSetting(UsbDeviceExtension* ext, StreamFormatNode* node);
NTSTATUS AllocateStreamResources(UsbDeviceExtension* ext, StreamFormatNode* node);
void FreeStreamResources(StreamFormatNode* node);
NTSTATUS SubmitDataTransfer(StreamFormatNode* node, ULONG slot);
ULONG CurrentFrame(StreamFormatNode* node);
void RequestStop(StreamFormatNode* node);
void DelayMilliseconds(ULONG milliseconds);
// The 16.14 samples per millisecond of a rate in Hz.
constexpr ULONG NominalSamplesPerMillisecond(ULONG rate) { return (rate * 16384u + 500u) / 1000u; }

// Sample transport between the transfers and the ASIO areas or wave rings.
void ProduceOutput(StreamFormatNode* node, ULONG slot, ULONG offset, ULONG frames);
void ConsumeInput(StreamFormatNode* node, ULONG slot);

// Buffer-switch notification.
void InitBufferSwitchApc(BufferSwitchApc* record, ULONG thread, ULONG_PTR routine, ULONG_PTR context);
void NotifyHalf(UsbDeviceExtension* ext, ULONG half);
void QueueBufferSwitchApc(BufferSwitchApc* record);

// Pipe group.
ControlResult PipeControl(UsbDeviceExtension* ext, IRP* irp);
ControlResult InternalPipeControl(UsbDeviceExtension* ext, IRP* irp);
void PipeStartIo(DEVICE_OBJECT* device, IRP* irp);
void FreeReadAhead(UsbDeviceExtension* ext, ULONG pipe);
void FreeAllReadAhead(UsbDeviceExtension* ext);
// Resets every pipe marked for reset and clears the mark where it succeeds.
void ResetMarkedPipes(UsbDeviceExtension* ext);
// The pipe release: the owner is forgotten, the read-ahead freed, the table told.
void ReleasePipes(UsbDeviceExtension* ext);

// Child devices.
NTSTATUS DispatchChildPnp(DEVICE_OBJECT* child, IRP* irp);
NTSTATUS CreateChildDevice(UsbDeviceExtension* ext, ULONG kind, DEVICE_OBJECT** slot);
// The function device's bus relations: what lower drivers reported, then the
// MIDI and the WAVE child, each referenced.
NTSTATUS QueryBusRelations(DEVICE_OBJECT* device, IRP* irp);
ControlResult StreamControl(UsbDeviceExtension* ext, IRP* irp);
