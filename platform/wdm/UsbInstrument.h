#pragma once
// A simulated instrument on the USB bus: the physical device object below
// the driver, played by a small bus driver of its own. Tests script its
// descriptors, its answers to URBs and to plug and play requests; URBs may
// be held pending and completed later, as the USB stack would.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/wdm/Usb.h"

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

  // What arrived: URB function codes, plug and play minor codes, port resets.
  std::vector<USHORT> urbLog;
  std::vector<UCHAR> pnpLog;
  int portResets = 0;

  size_t PendingCount() const { return pending_.size(); }
  // Completes the oldest held request with this status (the URB's own status
  // is what onUrb left in it).
  void CompletePending(NTSTATUS status);

 private:
  static NTSTATUS Dispatch(DEVICE_OBJECT* device, IRP* irp);
  NTSTATUS OnInternalControl(IRP* irp);
  NTSTATUS OnPnp(IRP* irp);
  NTSTATUS DefaultUrb(URB& urb);

  DRIVER_OBJECT* bus_ = nullptr;
  DEVICE_OBJECT* pdo_ = nullptr;
  std::deque<IRP*> pending_;
};

// A small standard device descriptor (vendor, product, configurations).
std::vector<UCHAR> MakeDeviceDescriptor(USHORT vendor, USHORT product, UCHAR configurations);
// A string descriptor holding the ASCII text.
std::vector<UCHAR> MakeStringDescriptor(const std::string& text);

}  // namespace wdm
