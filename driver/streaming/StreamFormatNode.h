#pragma once
// One audio streaming alternate setting of the instrument, with the
// transfers of its direction while it streams. Nodes live in non-paged pool,
// 2048 bytes each, in a list walked from the node parsed last.
#include "platform/wdm/kernel/Objects.h"
#include "platform/wdm/usb/Usb.h"

struct UsbDeviceExtension;

constexpr ULONG kMaxTransfers = 32;
constexpr ULONG kStreamNodeBytes = 2048;
constexpr ULONG kSlotInFlight = 0x1;

enum StreamStopState : LONG { StreamRunning = 0, StreamStopping = 1, StreamStopped = 2 };

struct DataTransferSlot {
  IRP* Request;
  URB* Urb;
  UCHAR* Buffer;
  ULONG BufferSize;
  ULONG Flags;
  ULONG Frame;  // read at the last completion; 0xFFFFFFFF when unreadable
};

struct SyncTransferSlot {
  IRP* Request;
  URB* Urb;
  UCHAR* Buffer;
  ULONG BufferSize;
  ULONG Flags;
};

struct StreamFormatNode {
  StreamFormatNode* Next;      // parsed after this one (kept, not walked)
  StreamFormatNode* Previous;  // parsed before this one: the walk link
  UsbDeviceExtension* Owner;
  UCHAR InterfaceNumber;
  UCHAR AlternateSetting;
  UCHAR NumEndpoints;
  UCHAR Channels;
  UCHAR SubframeSize;
  UCHAR BitResolution;
  ULONG LowestFrequency;
  ULONG LastFrequency;
  ULONG Rate;
  ULONG Nominal;      // samples per millisecond, 16.14
  ULONG Accumulator;  // 16.14
  UCHAR DataEndpoint;
  UCHAR SyncEndpoint;
  UCHAR SyncRefresh;
  UCHAR DataAttributes;
  ULONG MaxPacketSize;
  volatile LONG StopState;
  volatile LONG ErrorCount;
  ULONG NextStartFrame;
  ULONG NextSlot;
  volatile LONG InFlight;
  IRP* SpareRequests[kMaxTransfers];
  ULONG NextSpare;
  USBD_PIPE_HANDLE DataPipe;
  DataTransferSlot Data[kMaxTransfers];
  USBD_PIPE_HANDLE SyncPipe;
  SyncTransferSlot Sync[kMaxTransfers];
  // The run's transfer counts, fixed when its resources are allocated, and
  // the frame-number requests of the spare requests (one each).
  ULONG Transfers;
  ULONG PacketsPerTransfer;
  URB_GET_CURRENT_FRAME_NUMBER* SpareUrbs;
};
static_assert(sizeof(StreamFormatNode) <= kStreamNodeBytes, "a stream format node fits its 2048 bytes");

inline bool IsInputNode(const StreamFormatNode* node) { return (node->DataEndpoint & 0x80) != 0; }
inline bool IsSelected(const StreamFormatNode* node) { return node->DataPipe != nullptr; }
