#pragma once
// A simulated instrument on the USB bus: the physical device object below
// the driver, played by a small bus driver of its own. Tests script its
// descriptors, its answers to URBs and to plug and play requests; URBs may
// be held pending and completed later, as the USB stack would.
//
// Configurations and interfaces are selected from the scripted descriptors,
// with one pipe handle per endpoint. Isochronous endpoints run on the USB
// frame clock: the frame number is the interrupt time in milliseconds, and
// whenever the interrupt time passes, each held transfer whose last packet's
// frame has passed completes at dispatch level, in frame order; the global
// events scheduled meanwhile run after each frame.
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/wdm/usb/Usb.h"

namespace wdm {

class UsbInstrument {
 public:
  UsbInstrument();
  ~UsbInstrument();
  UsbInstrument(const UsbInstrument&) = delete;
  UsbInstrument& operator=(const UsbInstrument&) = delete;

  DEVICE_OBJECT* PhysicalDevice() const { return pdo_; }

  // Scripted descriptors: the device descriptor, each configuration in whole
  // (index = configuration number) and the string descriptors by index.
  std::vector<UCHAR> deviceDescriptor;
  std::vector<std::vector<UCHAR>> configurations;
  std::vector<std::vector<UCHAR>> strings;

  // Answer of the bus to a start request, and the capabilities it reports.
  NTSTATUS startStatus = STATUS_SUCCESS;
  DEVICE_CAPABILITIES capabilities{};

  // Scripted behaviour for URBs: answers the request status, or STATUS_PENDING
  // to hold the request until CompletePending. Unset: the default answers.
  std::function<NTSTATUS(URB& urb)> onUrb;

  // Isochronous data. onIsoIn fills an input packet and answers its length
  // in bytes (unset: 44 or 45 silent frames at 44.1 frames per millisecond;
  // a sync endpoint answers the nominal 16.14 rate in 3 bytes). Each output
  // packet goes to onIsoOut.
  std::function<ULONG(UCHAR endpoint, ULONG frame, UCHAR* buffer, ULONG capacity)> onIsoIn;
  std::function<void(UCHAR endpoint, ULONG frame, const UCHAR* data, ULONG length)> onIsoOut;
  // The status of one packet (unset: success).
  std::function<USBD_STATUS(UCHAR endpoint, ULONG frame)> isoPacketStatus;
  // Called once the packets are done; may set the URB's status and answers
  // the request's status (unset: success, or an error URB status when a
  // packet failed).
  std::function<NTSTATUS(UCHAR endpoint, URB& urb)> isoRequestStatus;
  // Held transfers complete only through CompleteHeldIso while frozen.
  bool freezeIso = false;
  // The current-frame query fails (the frame is then not written).
  std::function<bool(ULONG frame)> frameQueryFails;
  // Selecting an alternate setting other than 0 finds no bandwidth.
  bool noBandwidth = false;
  // This many closes (alternate setting 0) answer busy first.
  int busyCloses = 0;

  // Bulk and interrupt endpoints. An IN transfer takes what QueueBulkIn
  // queued for its endpoint, at most its length (a short transfer ends at the
  // data queued); with nothing queued it is held until data comes, it is
  // cancelled or its pipe is aborted. Every OUT transfer goes to onBulkOut.
  void QueueBulkIn(UCHAR endpoint, const std::vector<UCHAR>& bytes);
  size_t QueuedBulkIn(UCHAR endpoint) const;
  size_t HeldBulkCount() const;
  std::function<void(UCHAR endpoint, const UCHAR* data, ULONG length)> onBulkOut;
  // The USBD status of a bulk transfer as it arrives (unset or success: it is
  // served); an error status fails it at once, with no data moved.
  std::function<USBD_STATUS(UCHAR endpoint, ULONG length)> bulkStatus;
  struct BulkTransfer {
    UCHAR endpoint;
    ULONG length;  // asked for (IN) or sent (OUT)
  };
  std::vector<BulkTransfer> bulkLog;

  // Power requests that reached the bus, in order; onPower may answer one
  // (unset: success, and the bus completes it).
  struct PowerRequest {
    UCHAR minor;
    POWER_STATE_TYPE type;
    ULONG state;
    bool operator==(const PowerRequest& o) const { return minor == o.minor && type == o.type && state == o.state; }
  };
  std::vector<PowerRequest> powerLog;
  std::function<NTSTATUS(const IO_STACK_LOCATION& stack)> onPower;
  // Wait-wake requests are held until the instrument wakes the system (or
  // they are cancelled).
  void Wake();
  size_t HeldWaitWakeCount() const;
  // Plug and play minor codes the bus leaves unanswered (status kept).
  std::vector<UCHAR> unansweredPnp;

  // What arrived: URB function codes, plug and play minor codes, port resets.
  std::vector<USHORT> urbLog;
  std::vector<UCHAR> pnpLog;
  int portResets = 0;
  struct Feature {
    USHORT selector;
    USHORT index;
  };
  std::vector<Feature> featureLog;
  std::vector<UCHAR> resetLog;  // endpoints of pipe resets
  std::vector<UCHAR> abortLog;  // endpoints of pipe aborts
  // Alternate settings selected, as (interface, alternate) in order.
  std::vector<std::pair<UCHAR, UCHAR>> interfaceLog;

  // The endpoint behind a pipe handle this instrument gave out (0 for none).
  UCHAR EndpointOf(USBD_PIPE_HANDLE pipe) const;
  bool IsConfigured() const { return configured_; }
  size_t HeldIsoCount() const { return held_.size(); }
  // Completes the held isochronous transfer at this position (oldest first).
  void CompleteHeldIso(size_t index);

  size_t PendingCount() const { return pending_.size(); }
  // Completes the oldest held request with this status (the URB's own status
  // is what onUrb left in it).
  void CompletePending(NTSTATUS status);

 private:
  struct Pipe {
    UCHAR endpoint;
    bool open;
  };
  struct HeldIso {
    IRP* irp;
    URB* urb;
    UCHAR endpoint;
    ULONG lastFrame;
    unsigned long long order;
  };

  static NTSTATUS Dispatch(DEVICE_OBJECT* device, IRP* irp);
  static void CancelIso(DEVICE_OBJECT* device, IRP* irp);
  NTSTATUS OnInternalControl(IRP* irp);
  NTSTATUS OnPnp(IRP* irp);
  NTSTATUS DefaultUrb(URB& urb);
  NTSTATUS SelectConfiguration(URB& urb);
  NTSTATUS SelectInterface(URB& urb);
  bool FillInterface(USBD_INTERFACE_INFORMATION& info, ULONG room);
  NTSTATUS HoldIso(IRP* irp, URB& urb);
  NTSTATUS OnBulk(IRP* irp, URB& urb);
  void ServeHeldBulk(UCHAR endpoint, NTSTATUS status);
  static void CancelBulk(DEVICE_OBJECT* device, IRP* irp);
  NTSTATUS OnPower(IRP* irp);
  void CompleteIso(HeldIso held);
  void OnClock();
  ULONG FrameBytes(UCHAR endpoint) const;
  const UCHAR* FindInterface(UCHAR number, UCHAR alternate) const;
  USBD_PIPE_HANDLE HandleOf(UCHAR endpoint);
  void ClosePipes(UCHAR interfaceNumber);

  DRIVER_OBJECT* bus_ = nullptr;
  DEVICE_OBJECT* pdo_ = nullptr;
  std::deque<IRP*> pending_;
  std::vector<UCHAR> selected_;  // the configuration selected
  bool configured_ = false;
  Pipe pipes_[32]{};
  // The held transfers and the frame pump; a thread that finds another one
  // pumping leaves the frames to it.
  std::recursive_mutex isoLock_;
  std::vector<HeldIso> held_;
  unsigned long long order_ = 0;
  ULONG processedFrame_ = 0;
  bool pumping_ = false;
  ULONG nextAsap_[32]{};
  // Bulk IN data per endpoint and the IN transfers waiting for it.
  mutable std::recursive_mutex bulkLock_;
  std::deque<UCHAR> bulkIn_[32];
  struct HeldBulk {
    IRP* irp;
    URB* urb;
    UCHAR endpoint;
  };
  std::deque<HeldBulk> heldBulk_;
  std::deque<IRP*> heldWake_;
  static void CancelWake(DEVICE_OBJECT* device, IRP* irp);
};

// A small standard device descriptor (vendor, product, configurations).
std::vector<UCHAR> MakeDeviceDescriptor(USHORT vendor, USHORT product, UCHAR configurations);
// A configuration with one vendor interface of four bulk pipes (the default).
std::vector<UCHAR> MakeVendorConfiguration();
// A string descriptor holding the ASCII text.
std::vector<UCHAR> MakeStringDescriptor(const std::string& text);

}  // namespace wdm
