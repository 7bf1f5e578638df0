/*
 * Declares the constants and records through which a caller puts a request to the USB stack. The
 * caller fills the union member that suits the request, sets Length and Function in the shared
 * header and sends the URB's address with the submit code. The stack picks the member by Function
 * and answers in Status and in output fields such as handles, lengths or the frame number.
 * Descriptors are packed to match the bytes on the bus, while the URB records keep default
 * alignment and contain pointers.
 */
#pragma once
// The USB driver interface as the driver reaches it: URBs sent with the
// internal submit request, their function codes and records, the standard
// descriptors. Records have the exact 32-bit layout of the USB stack.
#include "platform/wdm/kernel/Objects.h"

constexpr ULONG FILE_DEVICE_USB = FILE_DEVICE_UNKNOWN;
constexpr ULONG IOCTL_INTERNAL_USB_SUBMIT_URB = ControlCode(FILE_DEVICE_USB, 0, METHOD_NEITHER, FILE_ANY_ACCESS);
constexpr ULONG IOCTL_INTERNAL_USB_RESET_PORT = ControlCode(FILE_DEVICE_USB, 1, METHOD_NEITHER, FILE_ANY_ACCESS);
// The code is device type shifted by 16, access by 14 and function by 2, plus the method: 0x22
// with function 0 and METHOD_NEITHER (3) gives 0x220003, and function 1 adds 4.
static_assert(IOCTL_INTERNAL_USB_SUBMIT_URB == 0x220003, "submit request code");
static_assert(IOCTL_INTERNAL_USB_RESET_PORT == 0x220007, "port reset request code");

constexpr USHORT URB_FUNCTION_SELECT_CONFIGURATION = 0x0000;
constexpr USHORT URB_FUNCTION_SELECT_INTERFACE = 0x0001;
constexpr USHORT URB_FUNCTION_ABORT_PIPE = 0x0002;
constexpr USHORT URB_FUNCTION_GET_CURRENT_FRAME_NUMBER = 0x0007;
constexpr USHORT URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER = 0x0009;
constexpr USHORT URB_FUNCTION_ISOCH_TRANSFER = 0x000A;
constexpr USHORT URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE = 0x000B;
constexpr USHORT URB_FUNCTION_SET_FEATURE_TO_ENDPOINT = 0x000F;
constexpr USHORT URB_FUNCTION_GET_STATUS_FROM_ENDPOINT = 0x0015;
constexpr USHORT URB_FUNCTION_SYNC_RESET_PIPE_AND_CLEAR_STALL = 0x001E;

using USBD_STATUS = LONG;
constexpr USBD_STATUS USBD_STATUS_SUCCESS = 0;
// The type is signed, so codes with the top bit set are negative and a test for below zero finds
// them, both the 0xC and the 0x8 ones. The casts keep the bit pattern.
constexpr USBD_STATUS USBD_STATUS_STALL_PID = static_cast<USBD_STATUS>(0xC0000004);
constexpr USBD_STATUS USBD_STATUS_DEV_NOT_RESPONDING = static_cast<USBD_STATUS>(0xC0000005);
constexpr USBD_STATUS USBD_STATUS_BAD_START_FRAME = static_cast<USBD_STATUS>(0xC0000A00);
constexpr USBD_STATUS USBD_STATUS_ERROR_BUSY = static_cast<USBD_STATUS>(0x80000400);
constexpr USBD_STATUS USBD_STATUS_NO_BANDWIDTH = static_cast<USBD_STATUS>(0x80000700);

// Flags are combined bit by bit in TransferFlags. Without the ASAP flag an isochronous transfer
// begins at the StartFrame the caller gives.
constexpr ULONG USBD_TRANSFER_DIRECTION_IN = 0x1;
constexpr ULONG USBD_SHORT_TRANSFER_OK = 0x2;
constexpr ULONG USBD_START_ISO_TRANSFER_ASAP = 0x4;

constexpr UCHAR USB_DEVICE_DESCRIPTOR_TYPE = 1;
constexpr UCHAR USB_CONFIGURATION_DESCRIPTOR_TYPE = 2;
constexpr UCHAR USB_STRING_DESCRIPTOR_TYPE = 3;
constexpr UCHAR USB_INTERFACE_DESCRIPTOR_TYPE = 4;
constexpr UCHAR USB_ENDPOINT_DESCRIPTOR_TYPE = 5;

using USBD_PIPE_HANDLE = void*;
using USBD_CONFIGURATION_HANDLE = void*;
using USBD_INTERFACE_HANDLE = void*;
// The values equal the low two bits of an endpoint's bmAttributes, so attributes 2 mean bulk, and
// attributes 5 (binary 101) mean isochronous with the higher bits describing synchronisation.
enum USBD_PIPE_TYPE { UsbdPipeTypeControl = 0, UsbdPipeTypeIsochronous = 1, UsbdPipeTypeBulk = 2, UsbdPipeTypeInterrupt = 3 };

#pragma pack(push, 1)
struct USB_DEVICE_DESCRIPTOR {
  UCHAR bLength;
  UCHAR bDescriptorType;
  USHORT bcdUSB;
  UCHAR bDeviceClass;
  UCHAR bDeviceSubClass;
  UCHAR bDeviceProtocol;
  UCHAR bMaxPacketSize0;
  USHORT idVendor;
  USHORT idProduct;
  USHORT bcdDevice;
  UCHAR iManufacturer;
  UCHAR iProduct;
  UCHAR iSerialNumber;
  UCHAR bNumConfigurations;
};
// Packing matters here: with default alignment the 16-bit wTotalLength would round the size up to
// 10, and code stepping from this header to the next descriptor would miss it by a byte.
// wTotalLength covers the whole set, not just this header.
struct USB_CONFIGURATION_DESCRIPTOR {
  UCHAR bLength;
  UCHAR bDescriptorType;
  USHORT wTotalLength;
  UCHAR bNumInterfaces;
  UCHAR bConfigurationValue;
  UCHAR iConfiguration;
  UCHAR bmAttributes;
  UCHAR MaxPower;
};
struct USB_INTERFACE_DESCRIPTOR {
  UCHAR bLength;
  UCHAR bDescriptorType;
  UCHAR bInterfaceNumber;
  UCHAR bAlternateSetting;
  UCHAR bNumEndpoints;
  UCHAR bInterfaceClass;
  UCHAR bInterfaceSubClass;
  UCHAR bInterfaceProtocol;
  UCHAR iInterface;
};
// Seven bytes only through packing; otherwise it would be 8. Bit 7 of bEndpointAddress gives the
// direction, so 0x81 is endpoint 1 IN and 0x02 is endpoint 2 OUT. Audio endpoints append two more
// bytes, so step by bLength and not by sizeof.
struct USB_ENDPOINT_DESCRIPTOR {
  UCHAR bLength;
  UCHAR bDescriptorType;
  UCHAR bEndpointAddress;
  UCHAR bmAttributes;
  USHORT wMaxPacketSize;
  UCHAR bInterval;
};
#pragma pack(pop)

// Declared ahead because the records link to a URB by pointer, while URB itself needs them
// complete to hold them in its union.
struct URB;

struct URB_HEADER {
  USHORT Length;
  USHORT Function;
  USBD_STATUS Status;
  void* UsbdDeviceHandle;
  ULONG UsbdFlags;
};

struct URB_HCD_AREA {
  void* Reserved8[8];
};

// TransferBufferLength works both ways: the room offered on the way in, the bytes delivered on the
// way out. Index and DescriptorType are adjacent bytes that together form the 16-bit value of the
// control request.
struct URB_CONTROL_DESCRIPTOR_REQUEST {
  URB_HEADER Hdr;
  void* Reserved;
  ULONG Reserved0;
  ULONG TransferBufferLength;
  void* TransferBuffer;
  MDL* TransferBufferMDL;
  URB* UrbLink;
  URB_HCD_AREA hca;
  USHORT Reserved1;
  UCHAR Index;
  UCHAR DescriptorType;
  USHORT LanguageId;
  USHORT Reserved2;
};

struct URB_CONTROL_FEATURE_REQUEST {
  URB_HEADER Hdr;
  void* Reserved;
  ULONG Reserved2;
  ULONG Reserved3;
  void* Reserved4;
  MDL* Reserved5;
  URB* UrbLink;
  URB_HCD_AREA hca;
  USHORT Reserved0;
  USHORT FeatureSelector;
  USHORT Index;
  USHORT Reserved1;
};

struct URB_CONTROL_GET_STATUS_REQUEST {
  URB_HEADER Hdr;
  void* Reserved;
  ULONG Reserved0;
  ULONG TransferBufferLength;
  void* TransferBuffer;
  MDL* TransferBufferMDL;
  URB* UrbLink;
  URB_HCD_AREA hca;
  UCHAR Reserved1[4];
  USHORT Index;
  USHORT Reserved2;
};

// Serves the functions that name just a pipe, such as abort and reset; Function tells them apart.
struct URB_PIPE_REQUEST {
  URB_HEADER Hdr;
  USBD_PIPE_HANDLE PipeHandle;
  ULONG Reserved;
};

struct URB_BULK_OR_INTERRUPT_TRANSFER {
  URB_HEADER Hdr;
  USBD_PIPE_HANDLE PipeHandle;
  ULONG TransferFlags;
  ULONG TransferBufferLength;
  void* TransferBuffer;
  MDL* TransferBufferMDL;
  URB* UrbLink;
  URB_HCD_AREA hca;
};

struct URB_GET_CURRENT_FRAME_NUMBER {
  URB_HEADER Hdr;
  ULONG FrameNumber;
};

struct USBD_PIPE_INFORMATION {
  USHORT MaximumPacketSize;
  UCHAR EndpointAddress;
  UCHAR Interval;
  USBD_PIPE_TYPE PipeType;
  USBD_PIPE_HANDLE PipeHandle;
  ULONG MaximumTransferSize;
  ULONG PipeFlags;
};

// Pipes is the start of a variable array, so the real size depends on the pipe count: in the
// 32-bit layout 16 bytes plus 20 per pipe, 56 for two. Length carries that size and leads to the
// next record when several interfaces are selected at once.
struct USBD_INTERFACE_INFORMATION {
  USHORT Length;
  UCHAR InterfaceNumber;
  UCHAR AlternateSetting;
  UCHAR Class;
  UCHAR SubClass;
  UCHAR Protocol;
  UCHAR Reserved;
  USBD_INTERFACE_HANDLE InterfaceHandle;
  ULONG NumberOfPipes;
  USBD_PIPE_INFORMATION Pipes[1];
};

struct URB_SELECT_INTERFACE {
  URB_HEADER Hdr;
  USBD_CONFIGURATION_HANDLE ConfigurationHandle;
  USBD_INTERFACE_INFORMATION Interface;
};

// Interface is the first of possibly several records laid end to end, so a request for more than
// one interface needs more memory than sizeof. A null ConfigurationDescriptor asks for the
// unconfigured state.
struct URB_SELECT_CONFIGURATION {
  URB_HEADER Hdr;
  USB_CONFIGURATION_DESCRIPTOR* ConfigurationDescriptor;
  USBD_CONFIGURATION_HANDLE ConfigurationHandle;
  USBD_INTERFACE_INFORMATION Interface;
};

// Offset is counted from the start of the transfer buffer. For input, Length is replaced by the
// bytes received in that packet.
struct USBD_ISO_PACKET_DESCRIPTOR {
  ULONG Offset;
  ULONG Length;
  USBD_STATUS Status;
};

// One IsoPacket entry is built in and the rest follow it in memory, so a caller must allocate for
// NumberOfPackets: two packets take 84 + 2 * 12 = 108 bytes in the 32-bit layout, more than a
// plain URB holds.
struct URB_ISOCH_TRANSFER {
  URB_HEADER Hdr;
  USBD_PIPE_HANDLE PipeHandle;
  ULONG TransferFlags;
  ULONG TransferBufferLength;
  void* TransferBuffer;
  MDL* TransferBufferMDL;
  URB* UrbLink;
  URB_HCD_AREA hca;
  ULONG StartFrame;
  ULONG NumberOfPackets;
  ULONG ErrorCount;
  USBD_ISO_PACKET_DESCRIPTOR IsoPacket[1];
};

// Each member begins with the same URB_HEADER, so Function can be read through UrbHeader before
// the kind of request is known.
struct URB {
  union {
    URB_HEADER UrbHeader;
    URB_SELECT_INTERFACE UrbSelectInterface;
    URB_SELECT_CONFIGURATION UrbSelectConfiguration;
    URB_PIPE_REQUEST UrbPipeRequest;
    URB_GET_CURRENT_FRAME_NUMBER UrbGetCurrentFrameNumber;
    URB_CONTROL_DESCRIPTOR_REQUEST UrbControlDescriptorRequest;
    URB_CONTROL_FEATURE_REQUEST UrbControlFeatureRequest;
    URB_CONTROL_GET_STATUS_REQUEST UrbControlGetStatusRequest;
    URB_BULK_OR_INTERRUPT_TRANSFER UrbBulkOrInterruptTransfer;
    URB_ISOCH_TRANSFER UrbIsochronousTransfer;
  };
};

#if UINTPTR_MAX == 0xFFFFFFFFu
// The layouts the USB stack of the target expects.
static_assert(sizeof(URB_HEADER) == 16, "URB header");
// 16 header bytes, six 4-byte fields and the 32-byte area put Reserved1 at 72, hence Index at 74.
// These sums hold for 4-byte pointers only, which is why they are checked under the condition.
static_assert(sizeof(URB_CONTROL_DESCRIPTOR_REQUEST) == 80, "descriptor request");
static_assert(offsetof(URB_CONTROL_DESCRIPTOR_REQUEST, Index) == 74, "descriptor index");
static_assert(sizeof(URB_CONTROL_FEATURE_REQUEST) == 80, "feature request");
static_assert(offsetof(URB_CONTROL_FEATURE_REQUEST, FeatureSelector) == 74, "feature selector");
static_assert(sizeof(URB_CONTROL_GET_STATUS_REQUEST) == 80, "status request");
static_assert(sizeof(URB_PIPE_REQUEST) == 24, "pipe request");
static_assert(sizeof(URB_BULK_OR_INTERRUPT_TRANSFER) == 72, "bulk or interrupt transfer");
static_assert(sizeof(URB_GET_CURRENT_FRAME_NUMBER) == 20, "frame number request");
static_assert(sizeof(USBD_PIPE_INFORMATION) == 20, "pipe information");
static_assert(sizeof(USBD_INTERFACE_INFORMATION) == 36, "interface information");
static_assert(sizeof(URB_SELECT_INTERFACE) == 56, "select interface");
static_assert(sizeof(URB_SELECT_CONFIGURATION) == 60, "select configuration");
static_assert(sizeof(URB_ISOCH_TRANSFER) == 96, "isochronous transfer");
static_assert(offsetof(URB_ISOCH_TRANSFER, IsoPacket) == 84, "isochronous packets");
#endif
// Descriptors contain no pointers, so their sizes are checked on 64-bit builds as well.
static_assert(sizeof(USB_DEVICE_DESCRIPTOR) == 18, "device descriptor");
static_assert(sizeof(USB_CONFIGURATION_DESCRIPTOR) == 9, "configuration descriptor");
static_assert(sizeof(USB_INTERFACE_DESCRIPTOR) == 9, "interface descriptor");
static_assert(sizeof(USB_ENDPOINT_DESCRIPTOR) == 7, "endpoint descriptor");
