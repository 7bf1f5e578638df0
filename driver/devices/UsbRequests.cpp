// Synchronous requests to the USB stack below the function device.
#include <cstring>

#include "driver/Hvusb.h"
#include "driver/generic/PoolTag.h"
#include "platform/wdm/kernel/IoManager.h"
#include "platform/wdm/kernel/Pool.h"

namespace {

// A descriptor states its length in one byte, so 255 is the largest and this buffer takes any
// string whole.
constexpr ULONG kStringBufferBytes = 256;

// Builds the request that both pipe routines below share. The index is checked before it reaches
// the table, and a slot without a handle counts as no device, so nothing goes down for a pipe that
// is not set up.
NTSTATUS PipeRequest(UsbDeviceExtension* ext, ULONG pipe, USHORT function) {
  if (pipe >= kPipeCount || !ext->Pipes[pipe].Handle) return STATUS_NO_SUCH_DEVICE;
  URB urb;
  std::memset(&urb, 0, sizeof urb);
  urb.UrbHeader.Length = sizeof(URB_PIPE_REQUEST);
  urb.UrbHeader.Function = function;
  urb.UrbPipeRequest.PipeHandle = ext->Pipes[pipe].Handle;
  return SubmitUrb(ext, &urb);
}

}  // namespace

// Sends the URB down and returns when the stack has finished with it. The event and the status
// block live in this stack frame, so the wait has no timeout: leaving early would let the
// completion write into a dead frame. The caller must be able to block.
NTSTATUS SubmitUrb(UsbDeviceExtension* ext, URB* urb) {
  if (!ext->LowerDevice) return STATUS_UNSUCCESSFUL;
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  IO_STATUS_BLOCK status{};
  IRP* irp = IoBuildDeviceIoControlRequest(IOCTL_INTERNAL_USB_SUBMIT_URB, ext->LowerDevice, nullptr, 0, nullptr, 0,
                                           TRUE, &event, &status);
  if (!irp) return STATUS_INSUFFICIENT_RESOURCES;
  // The lower driver looks for the URB in its own stack location, which is the next one as seen
  // from here.
  IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1 = urb;
  KeClearEvent(&event);
  NTSTATUS result = IoCallDriver(ext->LowerDevice, irp);
  if (result == STATUS_PENDING) {
    KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr);
    KeClearEvent(&event);
    // The pending code says nothing of the outcome. The I/O manager fills in the final status
    // before it signals the event.
    result = status.Status;
  }
  return result;
}

NTSTATUS ResetPipe(UsbDeviceExtension* ext, ULONG pipe) {
  return PipeRequest(ext, pipe, URB_FUNCTION_SYNC_RESET_PIPE_AND_CLEAR_STALL);
}

NTSTATUS AbortPipe(UsbDeviceExtension* ext, ULONG pipe) { return PipeRequest(ext, pipe, URB_FUNCTION_ABORT_PIPE); }

NTSTATUS ResetPort(UsbDeviceExtension* ext) {
  // A port reset disturbs every user of the device, so it is refused while the open count is above
  // one.
  if (ext->OpenCount > 1) return STATUS_ACCESS_DENIED;
  if (!ext->LowerDevice) return STATUS_UNSUCCESSFUL;
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  IO_STATUS_BLOCK status{};
  IRP* irp = IoBuildDeviceIoControlRequest(IOCTL_INTERNAL_USB_RESET_PORT, ext->LowerDevice, nullptr, 0, nullptr, 0,
                                           TRUE, &event, &status);
  if (!irp) return STATUS_INSUFFICIENT_RESOURCES;
  NTSTATUS result = IoCallDriver(ext->LowerDevice, irp);
  if (result == STATUS_PENDING) {
    KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr);
    result = status.Status;
  }
  return result;
}

NTSTATUS SendEndpointFeature(UsbDeviceExtension* ext, USHORT selector, USHORT index) {
  URB urb;
  std::memset(&urb, 0, sizeof urb);
  auto& request = urb.UrbControlFeatureRequest;
  request.Hdr.Length = sizeof(URB_CONTROL_FEATURE_REQUEST);
  request.Hdr.Function = URB_FUNCTION_SET_FEATURE_TO_ENDPOINT;
  request.FeatureSelector = selector;
  request.Index = index;
  return SubmitUrb(ext, &urb);
}

NTSTATUS GetEndpointStatus(UsbDeviceExtension* ext, UCHAR* buffer) {
  URB urb;
  std::memset(&urb, 0, sizeof urb);
  auto& request = urb.UrbControlGetStatusRequest;
  request.Hdr.Length = sizeof(URB_CONTROL_GET_STATUS_REQUEST);
  request.Hdr.Function = URB_FUNCTION_GET_STATUS_FROM_ENDPOINT;
  // The buffer works both ways: on entry it holds the index, low byte first, and the reply
  // overwrites it. Bytes 0x81, 0x00 give index 0x0081. It must have room for two bytes.
  request.Index = static_cast<USHORT>(buffer[0] | (buffer[1] << 8));
  request.TransferBuffer = buffer;
  request.TransferBufferLength = 2;
  return SubmitUrb(ext, &urb);
}

NTSTATUS GetDescriptor(UsbDeviceExtension* ext, UCHAR type, UCHAR index, USHORT language, void* buffer,
                       ULONG length, ULONG* read) {
  URB urb;
  std::memset(&urb, 0, sizeof urb);
  auto& request = urb.UrbControlDescriptorRequest;
  request.Hdr.Length = sizeof(URB_CONTROL_DESCRIPTOR_REQUEST);
  request.Hdr.Function = URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE;
  request.DescriptorType = type;
  request.Index = index;
  request.LanguageId = language;
  request.TransferBuffer = buffer;
  request.TransferBufferLength = length;
  NTSTATUS status = SubmitUrb(ext, &urb);
  // The stack never reports more than it was given room for; a device that
  // claims so is held to the room.
  *read = NT_SUCCESS(status) ? (request.TransferBufferLength < length ? request.TransferBufferLength : length) : 0;
  return status;
}

// On success the caller owns the pool buffer in text; on failure text is left as it was.
NTSTATUS ReadStringDescriptor(UsbDeviceExtension* ext, UCHAR index, UNICODE_STRING* text) {
  UCHAR buffer[kStringBufferBytes];
  ULONG read = 0;
  if (ext->LanguageId == 0) {
    NTSTATUS status = GetDescriptor(ext, USB_STRING_DESCRIPTOR_TYPE, 0, 0, buffer, sizeof buffer, &read);
    if (!NT_SUCCESS(status)) return status;
    // The language list needs its header and one language.
    if (read < 4 || buffer[0] < 4) return STATUS_DEVICE_DATA_ERROR;
    // Kept in the extension, so later calls skip this query. Bytes 0x09, 0x04 give 0x0409.
    ext->LanguageId = static_cast<USHORT>(buffer[2] | (buffer[3] << 8));
  }
  NTSTATUS status = GetDescriptor(ext, USB_STRING_DESCRIPTOR_TYPE, index, ext->LanguageId, buffer, sizeof buffer, &read);
  if (!NT_SUCCESS(status)) return status;
  ULONG length = buffer[0];
  // The length byte comes from the device. It must cover the two-byte header and stay within the
  // bytes received, or the copy would pick up stale stack content.
  if (read < 2 || length < 2 || length > read) return STATUS_DEVICE_DATA_ERROR;
  auto* chars = static_cast<WCHAR*>(ExAllocatePoolWithTag(PagedPool, length, kWdmPoolTag));
  if (!chars) return STATUS_INSUFFICIENT_RESOURCES;
  // The header is not copied, and its two bytes leave room for the terminator. Length 10 gives 4
  // characters: 8 bytes are copied and the zero fills bytes 8 and 9. Length 2 gives an empty
  // string, and an odd last byte is dropped.
  ULONG count = (length - 2) / 2;
  std::memcpy(chars, buffer + 2, count * 2);
  chars[count] = 0;
  text->Buffer = chars;
  text->Length = static_cast<USHORT>(count * 2);
  text->MaximumLength = static_cast<USHORT>(count * 2 + 2);
  return STATUS_SUCCESS;
}

// Slot numbers equal descriptor indexes, and reading stops at the first failure, so strings beyond
// a gap are not cached. Slots are overwritten without being freed, so the cache must be empty on
// entry. The count is returned, not stored.
ULONG ReadStringCache(UsbDeviceExtension* ext) {
  ULONG count = 0;
  while (count < kStringCacheSize &&
         NT_SUCCESS(ReadStringDescriptor(ext, static_cast<UCHAR>(count), &ext->Strings[count])))
    ++count;
  return count;
}

// Walks the whole table instead of trusting StringCount, so buffers are found even if the count
// was not stored. Clearing the slots makes a second call harmless.
void FreeStringCache(UsbDeviceExtension* ext) {
  for (ULONG i = 0; i < kStringCacheSize; ++i) {
    UNICODE_STRING& s = ext->Strings[i];
    if (s.Buffer) ExFreePoolWithTag(s.Buffer, kWdmPoolTag);
    s = UNICODE_STRING{};
  }
  ext->StringCount = 0;
}
