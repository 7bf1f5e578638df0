/*
 * Finds interface descriptors inside a configuration and builds the request that selects a list of
 * them. The descriptors the first routine returns have the type the second one's list entries
 * hold, so a caller can search, fill a list and pass it on. The list is read twice, once to size
 * the request and once to fill it, so it must stay unchanged during the call and end with an entry
 * whose descriptor is null.
 */
#include "platform/wdm/usb/Usbd.h"

#include <cstring>

#include "platform/wdm/kernel/Pool.h"

namespace {
constexpr ULONG kUsbdTag = 0x44425355;  // "USBD"
}

USB_INTERFACE_DESCRIPTOR* USBD_ParseConfigurationDescriptorEx(USB_CONFIGURATION_DESCRIPTOR* configuration,
                                                              void* startPosition, LONG interfaceNumber,
                                                              LONG alternateSetting, LONG interfaceClass,
                                                              LONG interfaceSubClass, LONG interfaceProtocol) {
  if (!configuration) return nullptr;
  auto* base = reinterpret_cast<UCHAR*>(configuration);
  ULONG total = configuration->wTotalLength;
  auto* start = static_cast<UCHAR*>(startPosition ? startPosition : configuration);
  if (start < base || start >= base + total) return nullptr;
  for (ULONG at = static_cast<ULONG>(start - base); at + 2 <= total;) {
    UCHAR length = base[at];
    // A length of 0 would keep the walk in place for good, and one past the end would run out of
    // the configuration: at 25 of 32 bytes, a length of 9 reaches 34 and the search ends.
    if (length < 2 || at + length > total) return nullptr;
    // The size test keeps the field reads below inside this descriptor.
    if (base[at + 1] == USB_INTERFACE_DESCRIPTOR_TYPE && length >= sizeof(USB_INTERFACE_DESCRIPTOR)) {
      auto* d = reinterpret_cast<USB_INTERFACE_DESCRIPTOR*>(base + at);
      if ((interfaceNumber == -1 || d->bInterfaceNumber == interfaceNumber) &&
          (alternateSetting == -1 || d->bAlternateSetting == alternateSetting) &&
          (interfaceClass == -1 || d->bInterfaceClass == interfaceClass) &&
          (interfaceSubClass == -1 || d->bInterfaceSubClass == interfaceSubClass) &&
          (interfaceProtocol == -1 || d->bInterfaceProtocol == interfaceProtocol))
        return d;
    }
    at += length;
  }
  return nullptr;
}

URB* USBD_CreateConfigurationRequestEx(USB_CONFIGURATION_DESCRIPTOR* configuration,
                                       USBD_INTERFACE_LIST_ENTRY* interfaces) {
  // The request type already holds one interface record, which is taken off because the loop adds
  // each record at its own size. An interface with 2 endpoints adds one pipe record more than the
  // plain type, one with none adds one less.
  ULONG size = sizeof(URB_SELECT_CONFIGURATION) - sizeof(USBD_INTERFACE_INFORMATION);
  for (USBD_INTERFACE_LIST_ENTRY* e = interfaces; e->InterfaceDescriptor; ++e)
    size += UsbdInterfaceSize(e->InterfaceDescriptor->bNumEndpoints);
  auto* urb = static_cast<URB*>(ExAllocatePoolWithTag(NonPagedPool, size, kUsbdTag));
  if (!urb) return nullptr;
  std::memset(urb, 0, size);
  urb->UrbHeader.Length = static_cast<USHORT>(size);
  urb->UrbHeader.Function = URB_FUNCTION_SELECT_CONFIGURATION;
  urb->UrbSelectConfiguration.ConfigurationDescriptor = configuration;
  auto* record = reinterpret_cast<UCHAR*>(&urb->UrbSelectConfiguration.Interface);
  for (USBD_INTERFACE_LIST_ENTRY* e = interfaces; e->InterfaceDescriptor; ++e) {
    auto* info = reinterpret_cast<USBD_INTERFACE_INFORMATION*>(record);
    ULONG pipes = e->InterfaceDescriptor->bNumEndpoints;
    info->Length = static_cast<USHORT>(UsbdInterfaceSize(pipes));
    info->InterfaceNumber = e->InterfaceDescriptor->bInterfaceNumber;
    info->AlternateSetting = e->InterfaceDescriptor->bAlternateSetting;
    info->NumberOfPipes = pipes;
    for (ULONG p = 0; p < pipes; ++p) info->Pipes[p].MaximumTransferSize = kUsbdDefaultMaximumTransferSize;
    e->Interface = info;
    // Records differ in length with their pipe counts, so the next one is found by bytes, not by
    // array index.
    record += info->Length;
  }
  return urb;
}
