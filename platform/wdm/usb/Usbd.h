#pragma once
// The USB driver interface's library routines the driver calls: finding an
// interface in a configuration descriptor and making the select-configuration
// request for a list of interfaces.
#include "platform/wdm/usb/Usb.h"

struct USB_COMMON_DESCRIPTOR {
  UCHAR bLength;
  UCHAR bDescriptorType;
};

struct USBD_INTERFACE_LIST_ENTRY {
  USB_INTERFACE_DESCRIPTOR* InterfaceDescriptor;  // none ends the list
  USBD_INTERFACE_INFORMATION* Interface;          // set by the request maker
};

// The first interface descriptor at or after startPosition that matches every
// criterion that is not -1; the walk stays within wTotalLength and ends at a
// descriptor shorter than 2 bytes. None when nothing matches.
USB_INTERFACE_DESCRIPTOR* USBD_ParseConfigurationDescriptorEx(USB_CONFIGURATION_DESCRIPTOR* configuration,
                                                              void* startPosition, LONG interfaceNumber,
                                                              LONG alternateSetting, LONG interfaceClass,
                                                              LONG interfaceSubClass, LONG interfaceProtocol);

// A select-configuration request (pool; the caller frees it) with one
// interface record per list entry, each with a pipe record per endpoint whose
// maximum transfer size is 4096; each entry's Interface points at its record.
// None when the pool is out.
URB* USBD_CreateConfigurationRequestEx(USB_CONFIGURATION_DESCRIPTOR* configuration,
                                       USBD_INTERFACE_LIST_ENTRY* interfaces);

constexpr ULONG kUsbdDefaultMaximumTransferSize = 4096;

// Bytes of an interface record with this many pipes.
constexpr ULONG UsbdInterfaceSize(ULONG pipes) {
  return sizeof(USBD_INTERFACE_INFORMATION) - sizeof(USBD_PIPE_INFORMATION) + pipes * sizeof(USBD_PIPE_INFORMATION);
}
