/*
 * Drives the simulated device with the requests a driver would send and checks both its answers
 * and what it logged. Submit is the synchronous path: it wraps a URB in an IRP and waits for the
 * result, so anything that must complete the request has to be arranged beforehand. The
 * isochronous test sends its own IRPs instead and moves the clock by hand. StreamingSet supplies
 * the descriptors, and Configure selects them before any pipe is used.
 */
#include "platform/wdm/usb/UsbInstrument.h"

#include <cstring>

#include "platform/wdm/kernel/Clock.h"
#include "platform/wdm/usb/ConfigurationBuilder.h"
#include "platform/wdm/kernel/IoManager.h"
#include "platform/wdm/kernel/Pool.h"
#include "platform/wdm/usb/Usbd.h"
#include "platform/wdm/kernel/VirtualDevices.h"
#include "platform/wdm/kernel/KernelTestFixture.h"
#include "platform/wdm/pnp/PnpManager.h"

namespace {

using UsbInstrumentTest = wdm::KernelTest;

// Returns the request's status; the URB's own status stays in its header for the caller to check.
// The event and status block live on this stack frame, so the function must not return before the
// request is complete. The I/O manager frees an IRP built this way on completion.
NTSTATUS Submit(wdm::UsbInstrument& device, URB& urb) {
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  IO_STATUS_BLOCK status{};
  IRP* irp = IoBuildDeviceIoControlRequest(IOCTL_INTERNAL_USB_SUBMIT_URB, device.PhysicalDevice(), nullptr, 0,
                                           nullptr, 0, TRUE, &event, &status);
  // The URB travels as a pointer in the next stack location, the one the receiving device sees,
  // and not through the buffers, which are null.
  IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1 = &urb;
  return wdm::CallAndWait(device.PhysicalDevice(), irp, &event, &status);
}

// Only the caller's pointer is stored, so the buffer must outlive the request.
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
  // Index 0 is the language list (0x0409, low byte first) and index 1 the text, which leaves index
  // 2 as the first missing string.
  device.strings = {{4, 3, 9, 4}, wdm::MakeStringDescriptor("Kivo")};
  USB_DEVICE_DESCRIPTOR d{};
  URB urb = DescriptorRequest(USB_DEVICE_DESCRIPTOR_TYPE, 0, &d, sizeof d);
  EXPECT_EQ(Submit(device, urb), STATUS_SUCCESS);
  EXPECT_EQ(d.idVendor, 0x1234);
  UCHAR text[16];
  // Asks for 4 bytes of a longer descriptor: length, type and one UTF-16 character, so the answer
  // is cut there and text[2] is the K.
  urb = DescriptorRequest(USB_STRING_DESCRIPTOR_TYPE, 1, text, 4);
  EXPECT_EQ(Submit(device, urb), STATUS_SUCCESS);
  EXPECT_EQ(urb.UrbControlDescriptorRequest.TransferBufferLength, 4u);
  EXPECT_EQ(text[2], 'K');
  urb = DescriptorRequest(USB_STRING_DESCRIPTOR_TYPE, 2, text, sizeof text);
  EXPECT_EQ(Submit(device, urb), STATUS_UNSUCCESSFUL);
  EXPECT_EQ(urb.UrbHeader.Status, USBD_STATUS_STALL_PID);
  // The stalled request is logged too, so three are counted.
  EXPECT_EQ(device.urbLog.size(), 3u);
}

TEST_F(UsbInstrumentTest, HeldRequestCompletesLaterAtDispatchLevel) {
  wdm::UsbInstrument device;
  device.onUrb = [](URB& urb) {
    urb.UrbHeader.Status = USBD_STATUS_DEV_NOT_RESPONDING;
    return STATUS_PENDING;
  };
  // Must be set before Submit, which does not return while the request is held. The hook reports
  // true only when it completed something.
  wdm::SetWaitHook([&] {
    if (!device.PendingCount()) return false;
    device.CompletePending(STATUS_UNSUCCESSFUL);
    return true;
  });
  URB urb{};
  urb.UrbHeader.Function = URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER;
  EXPECT_EQ(Submit(device, urb), STATUS_UNSUCCESSFUL);
  // The URB status set in onUrb survives, separate from the request status given to
  // CompletePending.
  EXPECT_EQ(urb.UrbHeader.Status, USBD_STATUS_DEV_NOT_RESPONDING);
}

TEST_F(UsbInstrumentTest, BusAnswersStartAsScripted) {
  wdm::UsbInstrument device;
  device.startStatus = STATUS_DEVICE_DATA_ERROR;
  EXPECT_EQ(wdm::pnp::Start(device.PhysicalDevice()), STATUS_DEVICE_DATA_ERROR);
  EXPECT_EQ(wdm::pnp::Send(device.PhysicalDevice(), IRP_MN_QUERY_ID), STATUS_NOT_SUPPORTED);
}

// Interface 0 has a bulk pair; interface 1 is idle in setting 0 and has one isochronous input,
// 0x83 with 192-byte packets, in setting 1. The set is 77 bytes long and names two interfaces,
// although it holds three interface descriptors.
std::vector<UCHAR> StreamingSet() {
  return wdm::ConfigurationBuilder()
      .Interface(0, 0, 2, 0xFF, 0, 0)
      .Endpoint(0x81, 2, 64)
      .Endpoint(0x02, 2, 64)
      .Interface(1, 0, 0, 1, 2, 0)
      .Interface(1, 1, 1, 1, 2, 0)
      .StreamingGeneral()
      .FormatType(2, 2, 16, {44100})
      .AudioEndpoint(0x83, 5, 192)
      .Bytes();
}

// Selects the set's configuration with both interfaces, as a driver would.
URB* Configure(wdm::UsbInstrument& device, std::vector<UCHAR>& set) {
  auto* config = reinterpret_cast<USB_CONFIGURATION_DESCRIPTOR*>(set.data());
  // The two lookups ask for setting 0 of interfaces 0 and 1, and -1 matches any class, subclass or
  // protocol. The null entry ends the list.
  USBD_INTERFACE_LIST_ENTRY list[3] = {
      {USBD_ParseConfigurationDescriptorEx(config, config, 0, 0, -1, -1, -1), nullptr},
      {USBD_ParseConfigurationDescriptorEx(config, config, 1, 0, -1, -1, -1), nullptr},
      {nullptr, nullptr}};
  // The URB comes from pool and passes to the caller, who releases it with ExFreePool.
  URB* urb = USBD_CreateConfigurationRequestEx(config, list);
  EXPECT_EQ(Submit(device, *urb), STATUS_SUCCESS);
  return urb;
}

TEST_F(UsbInstrumentTest, SelectsConfigurationsAndInterfacesFromItsDescriptors) {
  wdm::UsbInstrument device;
  std::vector<UCHAR> set = StreamingSet();
  URB* urb = Configure(device, set);
  EXPECT_TRUE(device.IsConfigured());
  USBD_INTERFACE_INFORMATION& first = urb->UrbSelectConfiguration.Interface;
  ASSERT_EQ(first.NumberOfPipes, 2u);
  EXPECT_EQ(first.Class, 0xFF);
  EXPECT_EQ(first.Pipes[0].EndpointAddress, 0x81);
  EXPECT_EQ(first.Pipes[0].PipeType, UsbdPipeTypeBulk);
  // This is the limit for a whole transfer, not the 64-byte packet size of the endpoint.
  EXPECT_EQ(first.Pipes[1].MaximumTransferSize, 4096u);
  EXPECT_NE(first.Pipes[0].PipeHandle, first.Pipes[1].PipeHandle);
  EXPECT_EQ(device.EndpointOf(first.Pipes[1].PipeHandle), 0x02);
  // Copied out before the URB is freed; the reference `first` points into that memory and is not
  // used afterwards.
  USBD_CONFIGURATION_HANDLE handle = urb->UrbSelectConfiguration.ConfigurationHandle;
  ExFreePool(urb);

  // Alternate setting 1 of the streaming interface opens its endpoint.
  std::vector<ULONG> words(32, 0);
  // Zeroed storage of 128 bytes, larger than the 56 that a one-pipe selection takes in the 32-bit
  // layout.
  auto* select = reinterpret_cast<URB*>(words.data());
  select->UrbHeader.Length = static_cast<USHORT>(offsetof(URB_SELECT_INTERFACE, Interface) + UsbdInterfaceSize(1));
  select->UrbHeader.Function = URB_FUNCTION_SELECT_INTERFACE;
  select->UrbSelectInterface.ConfigurationHandle = handle;
  select->UrbSelectInterface.Interface.InterfaceNumber = 1;
  select->UrbSelectInterface.Interface.AlternateSetting = 1;
  ASSERT_EQ(Submit(device, *select), STATUS_SUCCESS);
  USBD_PIPE_HANDLE iso = select->UrbSelectInterface.Interface.Pipes[0].PipeHandle;
  EXPECT_EQ(device.EndpointOf(iso), 0x83);
  EXPECT_EQ(select->UrbSelectInterface.Interface.Pipes[0].MaximumPacketSize, 192);
  device.noBandwidth = true;
  EXPECT_EQ(Submit(device, *select), STATUS_UNSUCCESSFUL);
  EXPECT_EQ(select->UrbHeader.Status, USBD_STATUS_NO_BANDWIDTH);
  // A setting the set does not hold is refused; no configuration closes every pipe.
  select->UrbSelectInterface.Interface.AlternateSetting = 5;
  // Cleared so that the refusal can come only from the missing setting, which has a different
  // status from lack of bandwidth.
  device.noBandwidth = false;
  EXPECT_EQ(Submit(device, *select), STATUS_INVALID_PARAMETER);
  URB none{};
  none.UrbHeader.Length = sizeof(URB_SELECT_CONFIGURATION);
  none.UrbHeader.Function = URB_FUNCTION_SELECT_CONFIGURATION;
  EXPECT_EQ(Submit(device, none), STATUS_SUCCESS);
  EXPECT_FALSE(device.IsConfigured());
  // The old handle value no longer leads to an endpoint.
  EXPECT_EQ(device.EndpointOf(iso), 0);
}

struct IsoDone {
  std::vector<ULONG> startFrames;
  std::vector<KIRQL> levels;
};

// Notes the order and level of completion. The empty global event gives the test something to find
// if events were left waiting. STATUS_MORE_PROCESSING_REQUIRED stops further completion work, so
// the IRP stays with the test, which frees it.
NTSTATUS RecordIso(DEVICE_OBJECT*, IRP* irp, void* context) {
  auto* done = static_cast<IsoDone*>(context);
  auto* urb = static_cast<URB*>(irp->Tail.Overlay.DriverContext[0]);
  done->startFrames.push_back(urb->UrbIsochronousTransfer.StartFrame);
  done->levels.push_back(KeGetCurrentIrql());
  wdm::vxd::ScheduleGlobalEvent([](ULONG_PTR) {}, 0);
  return STATUS_MORE_PROCESSING_REQUIRED;
}

TEST_F(UsbInstrumentTest, IsochronousTransfersCompleteOnTheFrameClockInFrameOrder) {
  wdm::UsbInstrument device;
  std::vector<UCHAR> set = StreamingSet();
  ExFreePool(Configure(device, set));
  std::vector<ULONG> words(32, 0);
  auto* select = reinterpret_cast<URB*>(words.data());
  select->UrbHeader.Length = static_cast<USHORT>(offsetof(URB_SELECT_INTERFACE, Interface) + UsbdInterfaceSize(1));
  select->UrbHeader.Function = URB_FUNCTION_SELECT_INTERFACE;
  // The URB with the returned handle is already freed, so the device's address is passed here and
  // the selection is expected to succeed with it.
  select->UrbSelectInterface.ConfigurationHandle = &device;
  select->UrbSelectInterface.Interface.InterfaceNumber = 1;
  select->UrbSelectInterface.Interface.AlternateSetting = 1;
  ASSERT_EQ(Submit(device, *select), STATUS_SUCCESS);
  USBD_PIPE_HANDLE pipe = select->UrbSelectInterface.Interface.Pipes[0].PipeHandle;

  IsoDone done;
  std::vector<ULONG> lengths;
  // Answers half the room offered, so a 192-byte packet reports 96 and the delivered length can be
  // told from the requested one.
  device.onIsoIn = [&](UCHAR endpoint, ULONG, UCHAR* buffer, ULONG capacity) {
    EXPECT_EQ(endpoint, 0x83);
    std::memset(buffer, 1, capacity);
    lengths.push_back(capacity);
    return capacity / 2;
  };
  // The URB is kept as 256 raw bytes because two packet entries run past the one declared; the
  // buffer holds two packets of 192.
  struct Transfer {
    IRP* irp;
    ULONG urb[64];
    UCHAR buffer[384];
  };
  Transfer transfers[2];
  // The later transfer is sent first: completion goes by frame, not by arrival.
  for (int t = 0; t < 2; ++t) {
    Transfer& x = transfers[t];
    std::memset(x.urb, 0, sizeof x.urb);
    auto& iso = reinterpret_cast<URB*>(x.urb)->UrbIsochronousTransfer;
    iso.Hdr.Length = 96 + 24;
    iso.Hdr.Function = URB_FUNCTION_ISOCH_TRANSFER;
    iso.PipeHandle = pipe;
    iso.TransferFlags = USBD_TRANSFER_DIRECTION_IN;
    iso.TransferBuffer = x.buffer;
    iso.TransferBufferLength = sizeof x.buffer;
    // With no ASAP flag these frames are binding: transfer 0 covers frames 6 and 7, transfer 1
    // covers 2 and 3.
    iso.StartFrame = t == 0 ? 6 : 2;
    iso.NumberOfPackets = 2;
    iso.IsoPacket[0] = {0, 192, 0};
    iso.IsoPacket[1] = {192, 192, 0};
    x.irp = IoAllocateIrp(device.PhysicalDevice()->StackSize, FALSE);
    // RecordIso finds the URB here, since the completion routine receives only the IRP and the
    // shared context.
    x.irp->Tail.Overlay.DriverContext[0] = x.urb;
    IO_STACK_LOCATION* next = IoGetNextIrpStackLocation(x.irp);
    next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
    next->Parameters.DeviceIoControl.IoControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
    next->Parameters.Others.Argument1 = x.urb;
    // The three TRUE values call the routine on success, error and cancellation alike, so the IRP
    // comes back to the test in each case.
    IoSetCompletionRoutine(x.irp, RecordIso, &done, TRUE, TRUE, TRUE);
    EXPECT_EQ(IoCallDriver(device.PhysicalDevice(), x.irp), STATUS_PENDING);
  }
  EXPECT_EQ(device.HeldIsoCount(), 2u);
  // The clock counts 100 ns units, so 10000 make one frame.
  wdm::AdvanceClock(3 * 10000);  // frame 3: frames 2 and 3 have not both passed
  EXPECT_TRUE(done.startFrames.empty());
  // Carries the clock past frame 7, the last of the later transfer, so both complete within one
  // advance.
  wdm::AdvanceClock(10 * 10000);
  EXPECT_EQ(done.startFrames, (std::vector<ULONG>{2, 6}));
  EXPECT_EQ(done.levels, (std::vector<KIRQL>{DISPATCH_LEVEL, DISPATCH_LEVEL}));
  EXPECT_EQ(wdm::vxd::PendingGlobalEvents(), 0u);  // each frame's events ran after it
  auto& iso = reinterpret_cast<URB*>(transfers[0].urb)->UrbIsochronousTransfer;
  EXPECT_EQ(iso.IsoPacket[1].Length, 96u);
  // Two transfers of two packets each call onIsoIn four times.
  EXPECT_EQ(lengths.size(), 4u);
  for (Transfer& x : transfers) IoFreeIrp(x.irp);
}

TEST_F(UsbInstrumentTest, FrameQueriesAnswerTheInterruptTimeInMillisecondsOrFail) {
  wdm::UsbInstrument device;
  // 12345 ms in 100 ns units, so the expected frame number is 12345.
  wdm::AdvanceClock(12345 * 10000ull);
  URB urb{};
  urb.UrbHeader.Length = sizeof(URB_GET_CURRENT_FRAME_NUMBER);
  urb.UrbHeader.Function = URB_FUNCTION_GET_CURRENT_FRAME_NUMBER;
  EXPECT_EQ(Submit(device, urb), STATUS_SUCCESS);
  EXPECT_EQ(urb.UrbGetCurrentFrameNumber.FrameNumber, 12345u);
  device.frameQueryFails = [](ULONG) { return true; };
  // A marker value that would show it if the failing query wrote a frame number.
  urb.UrbGetCurrentFrameNumber.FrameNumber = 0xFFFFFFFF;
  EXPECT_EQ(Submit(device, urb), STATUS_UNSUCCESSFUL);
  EXPECT_EQ(urb.UrbGetCurrentFrameNumber.FrameNumber, 0xFFFFFFFFu);
}

}  // namespace
