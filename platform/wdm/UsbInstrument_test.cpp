/*
 * Drives the simulated USB instrument directly, without a driver above it. Submit wraps a URB in
 * an internal control request and waits, so a test sees both the request status it returns and the
 * status left in the URB. The last test sends plug and play requests to the same physical device.
 */
#include "platform/wdm/UsbInstrument.h"

#include "platform/wdm/IoManager.h"
#include "platform/wdm/KernelTestFixture.h"
#include "platform/wdm/PnpManager.h"

namespace {

using UsbInstrumentTest = wdm::KernelTest;

NTSTATUS Submit(wdm::UsbInstrument& device, URB& urb) {
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  IO_STATUS_BLOCK status{};
  IRP* irp = IoBuildDeviceIoControlRequest(IOCTL_INTERNAL_USB_SUBMIT_URB, device.PhysicalDevice(), nullptr, 0,
                                           nullptr, 0, TRUE, &event, &status);
  // A URB travels by pointer in the stack location's first argument, not in the request's buffers,
  // which is why those are null.
  IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1 = &urb;
  return wdm::CallAndWait(device.PhysicalDevice(), irp, &event, &status);
}

URB DescriptorRequest(UCHAR type, UCHAR index, void* buffer, ULONG length) {
  URB urb{};
  urb.UrbHeader.Length = sizeof(URB_CONTROL_DESCRIPTOR_REQUEST);
  urb.UrbHeader.Function = URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE;
  urb.UrbControlDescriptorRequest.DescriptorType = type;
  urb.UrbControlDescriptorRequest.Index = index;
  urb.UrbControlDescriptorRequest.TransferBuffer = buffer;
  urb.UrbControlDescriptorRequest.TransferBufferLength = length;
  return urb;
}

TEST_F(UsbInstrumentTest, AnswersScriptedDescriptorsAndFailsMissingOnes) {
  wdm::UsbInstrument device;
  // Only indexes 0 and 1 exist, so the request for string 2 below must fail.
  device.strings = {{4, 3, 9, 4}, wdm::MakeStringDescriptor("Kivo")};
  USB_DEVICE_DESCRIPTOR d{};
  URB urb = DescriptorRequest(USB_DEVICE_DESCRIPTOR_TYPE, 0, &d, sizeof d);
  EXPECT_EQ(Submit(device, urb), STATUS_SUCCESS);
  EXPECT_EQ(d.idVendor, 0x1234);
  UCHAR text[16];
  // The buffer length cuts the descriptor short: a string descriptor has a 2-byte header, so 4
  // bytes hold just one UTF-16 character, with its low byte at offset 2.
  urb = DescriptorRequest(USB_STRING_DESCRIPTOR_TYPE, 1, text, 4);
  EXPECT_EQ(Submit(device, urb), STATUS_SUCCESS);
  EXPECT_EQ(urb.UrbControlDescriptorRequest.TransferBufferLength, 4u);
  EXPECT_EQ(text[2], 'K');
  urb = DescriptorRequest(USB_STRING_DESCRIPTOR_TYPE, 2, text, sizeof text);
  EXPECT_EQ(Submit(device, urb), STATUS_UNSUCCESSFUL);
  EXPECT_EQ(urb.UrbHeader.Status, USBD_STATUS_STALL_PID);
  // The failed request is logged as well as the two that succeeded.
  EXPECT_EQ(device.urbLog.size(), 3u);
}

TEST_F(UsbInstrumentTest, HeldRequestCompletesLaterAtDispatchLevel) {
  wdm::UsbInstrument device;
  device.onUrb = [](URB& urb) {
    // The URB's status is set now and the request's status later; the test checks that both reach
    // the submitter.
    urb.UrbHeader.Status = USBD_STATUS_DEV_NOT_RESPONDING;
    return STATUS_PENDING;
  };
  // Submit blocks this thread, so the completion has to come from inside the wait. The hook
  // returns false while nothing is held and true once it has completed the request.
  wdm::SetWaitHook([&] {
    if (!device.PendingCount()) return false;
    device.CompletePending(STATUS_UNSUCCESSFUL);
    return true;
  });
  URB urb{};
  urb.UrbHeader.Function = URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER;
  EXPECT_EQ(Submit(device, urb), STATUS_UNSUCCESSFUL);
  EXPECT_EQ(urb.UrbHeader.Status, USBD_STATUS_DEV_NOT_RESPONDING);
}

TEST_F(UsbInstrumentTest, BusAnswersStartAsScripted) {
  wdm::UsbInstrument device;
  device.startStatus = STATUS_DEVICE_DATA_ERROR;
  EXPECT_EQ(wdm::pnp::Start(device.PhysicalDevice()), STATUS_DEVICE_DATA_ERROR);
  // This request has no scripted answer, so the initial status set by SendRequest comes back.
  EXPECT_EQ(wdm::pnp::Send(device.PhysicalDevice(), IRP_MN_QUERY_ID), STATUS_NOT_SUPPORTED);
}

}  // namespace
