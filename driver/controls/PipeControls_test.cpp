/*
 * Drives the pipe, descriptor and port-reset controls of a loaded driver against a simulated USB
 * instrument, then checks the returned statuses, the bytes moved and the driver's own extension
 * fields. Most tests start with SetUpFourPipes, which loads the driver, plugs in the instrument,
 * opens a handle and, if asked, acquires the pipes; the two tests that need another instrument
 * repeat those steps themselves. Requests expected to end at once go through Control or Read,
 * while those that must be caught midway go through Send and a Pending. Hooks on the instrument
 * decide how a transfer ends and must be set before the request; its logs are read afterwards.
 */
#include <cstring>
#include <vector>

#include "driver/devices/InstanceTable.h"
#include "driver/streaming/StreamingTestFixture.h"

namespace {

using hvusb_test::StreamingTest;
using hvusb_test::TokenOfHandle;

// The values wrap at 256, because each is cut to a byte: Counting(7, 10000) runs from 7 to 255 and
// goes on with 0 at index 249.
std::vector<UCHAR> Counting(ULONG from, ULONG count) {
  std::vector<UCHAR> bytes(count);
  for (ULONG i = 0; i < count; ++i) bytes[i] = static_cast<UCHAR>(from + i);
  return bytes;
}

// A request sent without waiting, so that a test can hold, queue and cancel it.
struct Pending {
  // The request is built with the addresses of event and status, so a Pending must stay in place
  // until its request has completed.
  KEVENT event;
  IO_STATUS_BLOCK status{};
  // Needed to cancel the request, which is done only after a check that it is still outstanding.
  IRP* irp = nullptr;
  // Reads the event without waiting or resetting it. It is a notification event, so the answer
  // stays true once the request has completed.
  bool Done() { return KeReadStateEvent(&event) != 0; }
};

class PipeTest : public StreamingTest {
 protected:
  // The default instrument: four vendor pipes, clients name them 2 to 5.
  void SetUpFourPipes(ULONG acquireMode = 1) {
    // The setting is stored before the driver is loaded and the instrument started, so that the
    // whole start already runs in the chosen mode.
    StoreSetting(u"HasToAcquireDevice", acquireMode);
    ASSERT_EQ(Load(), STATUS_SUCCESS);
    instrument_ = PlugAndStart();
    ext_ = Extension(instrument_);
    owner_ = Open("hvusb-0");
    ASSERT_NE(owner_, INVALID_HANDLE_VALUE);
    // Compatibility mode answers an acquire with STATUS_INVALID_DEVICE_REQUEST, so the pipes are
    // acquired only when the mode is not zero.
    if (acquireMode) {
      ULONG token = 0;
      ASSERT_EQ(Control(owner_, IOCTL_HVUSB_PIPE_ACQUIRE, nullptr, 0, &token, 4), STATUS_SUCCESS);
    }
  }

  // The buffer is resized and zeroed first, so bytes of an earlier read can't satisfy a later
  // comparison. It keeps the wanted length even when fewer bytes arrive; the count is in bytes.
  NTSTATUS Read(HANDLE h, ULONG pipe, std::vector<UCHAR>* data, ULONG wanted, DWORD* bytes) {
    data->assign(wanted, 0);
    return Control(h, IOCTL_HVUSB_PIPE_READ, &pipe, 4, data->data(), wanted, bytes);
  }

  // The result of IoCallDriver is not looked at: a test learns the outcome from Done and
  // p->status. For a write, the output buffer carries the data to send, since the input holds only
  // the pipe number.
  void Send(Pending* p, ULONG code, HANDLE h, ULONG pipe, void* output, ULONG outputLength, bool internal = false) {
    KeInitializeEvent(&p->event, NotificationEvent, FALSE);
    p->irp = wdm::BuildControlRequest(code, ext_->DeviceObject, static_cast<FILE_OBJECT*>(win32::FileObjectOf(h)),
                                      &pipe, 4, output, outputLength, internal, &p->event, &p->status);
    IoCallDriver(ext_->DeviceObject, p->irp);
  }

  // Bulk transfers are held by the instrument until the test completes them.
  void HoldBulkTransfers() {
    // The URB status is already success when the transfer is held, so the status later given to
    // CompletePending alone decides whether it failed. Other URBs, such as a pipe reset, succeed
    // at once.
    instrument_->onUrb = [](URB& urb) {
      urb.UrbHeader.Status = USBD_STATUS_SUCCESS;
      return urb.UrbHeader.Function == URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER ? STATUS_PENDING : STATUS_SUCCESS;
    };
  }

  wdm::UsbInstrument* instrument_ = nullptr;
  // The driver's own state for the instrument, read directly to check what a control's result does
  // not show.
  UsbDeviceExtension* ext_ = nullptr;
  HANDLE owner_ = INVALID_HANDLE_VALUE;
};

TEST_F(PipeTest, ReadsAskForWholePacketsAndKeepTheSurplus) {
  SetUpFourPipes();
  // One packet of 64 bytes, of which the first read wants 10.
  instrument_->QueueBulkIn(0x81, Counting(0, 64));
  std::vector<UCHAR> data;
  DWORD bytes = 0;
  ASSERT_EQ(Read(owner_, 2, &data, 10, &bytes), STATUS_SUCCESS);
  EXPECT_EQ(bytes, 10u);
  EXPECT_EQ(data, Counting(0, 10));
  ASSERT_EQ(instrument_->bulkLog.size(), 1u);
  EXPECT_EQ(instrument_->bulkLog[0].endpoint, 0x81);
  EXPECT_EQ(instrument_->bulkLog[0].length, 64u);
  // Pipe 2 is entry 0 here. Of the 64 bytes received 10 were delivered, which leaves 54.
  EXPECT_EQ(ext_->Pipes[0].Available, 54u);
  // The next read is served from the 54 kept, without a transfer.
  ASSERT_EQ(Read(owner_, 2, &data, 24, &bytes), STATUS_SUCCESS);
  EXPECT_EQ(data, Counting(10, 24));
  EXPECT_EQ(instrument_->bulkLog.size(), 1u);

  // 100 wanted with 30 kept: the 30 first, then 70 asked as 128; the
  // transfer waits until the instrument has data.
  Pending read;
  // The fill differs from every expected byte, so a place the read never wrote would show up in
  // the comparison.
  std::vector<UCHAR> out(100, 0xEE);
  Send(&read, IOCTL_HVUSB_PIPE_READ, owner_, 2, out.data(), 100);
  EXPECT_FALSE(read.Done());
  ASSERT_EQ(instrument_->bulkLog.size(), 2u);
  // The 70 missing bytes are rounded up to two packets of 64.
  EXPECT_EQ(instrument_->bulkLog[1].length, 128u);
  ULONG pipe = 2;
  // Even the owner is refused a second read while the first is in progress.
  EXPECT_EQ(Control(owner_, IOCTL_HVUSB_PIPE_READ, &pipe, 4, data.data(), 4), STATUS_ACCESS_DENIED)
      << "one read per pipe";
  // The 70 bytes end the 128-byte transfer short and fill the request exactly. The read completes
  // within this call, so the test needs no wait.
  instrument_->QueueBulkIn(0x81, Counting(100, 70));
  ASSERT_TRUE(read.Done());
  EXPECT_EQ(read.status.Status, STATUS_SUCCESS);
  EXPECT_EQ(read.status.Information, 100u);
  // The kept bytes start at 34, because the earlier reads took 10 and 24 of the 64; 34 to 63 are
  // the remaining 30.
  std::vector<UCHAR> expected = Counting(34, 30);
  std::vector<UCHAR> rest = Counting(100, 70);
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(out, expected);
  Close(owner_);
  EXPECT_EQ(ext_->Pipes[0].ReadAhead, nullptr) << "the owner's last close frees the read-ahead";
}

TEST_F(PipeTest, AWriteGoesOutInPiecesOfTheMaximumTransferSize) {
  SetUpFourPipes();
  std::vector<ULONG> pieces;
  std::vector<UCHAR> received;
  // The lengths and the joined bytes are collected apart, so that both the cutting into pieces and
  // the content can be checked.
  instrument_->onBulkOut = [&](UCHAR endpoint, const UCHAR* data, ULONG length) {
    EXPECT_EQ(endpoint, 0x02);
    pieces.push_back(length);
    received.insert(received.end(), data, data + length);
  };
  // 10000 is not a multiple of 4096: two full pieces take 8192 bytes and the last carries 1808.
  std::vector<UCHAR> data = Counting(7, 10000);
  ULONG pipe = 3;
  DWORD bytes = 0;
  ASSERT_EQ(Control(owner_, IOCTL_HVUSB_PIPE_WRITE, &pipe, 4, data.data(), 10000, &bytes), STATUS_SUCCESS);
  EXPECT_EQ(bytes, 10000u);
  EXPECT_EQ(pieces, (std::vector<ULONG>{4096, 4096, 1808}));
  EXPECT_EQ(received, data);
}

TEST_F(PipeTest, OwnerAndCompatibilityRules) {
  SetUpFourPipes();
  // A second handle to the same instrument can be opened while the pipes are owned; it just
  // doesn't own them.
  HANDLE other = Open("hvusb-0");
  EXPECT_EQ(ext_->PipeOwner, TokenOfHandle(owner_));
  // The instance state follows the acquire, not the open handles: after the release below it is
  // InstanceStarted again, although both handles are still open.
  EXPECT_EQ(GetInstanceState(Driver().Instances, 0), InstanceOpened);
  ULONG token = 0, pipe = 3;
  UCHAR byte = 1;
  EXPECT_EQ(Control(other, IOCTL_HVUSB_PIPE_ACQUIRE, nullptr, 0, &token, 4), STATUS_DEVICE_BUSY);
  // Every code gets the same small buffers, whether they suit it or not, because the refusal
  // depends on the handle alone. A release is refused only while another handle owns the pipes;
  // with no owner it succeeds, as shown further down.
  for (ULONG code : {IOCTL_HVUSB_PIPE_WRITE, IOCTL_HVUSB_PIPE_READ, IOCTL_HVUSB_PIPE_RESET, IOCTL_HVUSB_RESET_PORT,
                     IOCTL_HVUSB_GET_STRING, IOCTL_HVUSB_SET_PIPE_FEATURE, IOCTL_HVUSB_RESERVED2, IOCTL_HVUSB_PIPE_RELEASE})
    EXPECT_EQ(Control(other, code, &pipe, 4, &byte, 1), STATUS_INVALID_CID) << std::hex << code;
  // Codes open to every handle.
  USB_DEVICE_DESCRIPTOR device{};
  EXPECT_EQ(Control(other, IOCTL_HVUSB_GET_DEVICE_DESCRIPTOR, nullptr, 0, &device, 18), STATUS_SUCCESS);
  EXPECT_EQ(Control(other, IOCTL_HVUSB_RESERVED1, nullptr, 0, nullptr, 0), STATUS_SUCCESS);
  EXPECT_EQ(Control(owner_, IOCTL_HVUSB_PIPE_WRITE, &pipe, 4, &byte, 1), STATUS_SUCCESS);
  // The first value is a valid pipe number, so only the length of 8 bytes can cause the refusal.
  ULONG longer[2] = {3, 0};
  EXPECT_EQ(Control(owner_, IOCTL_HVUSB_PIPE_WRITE, longer, 8, &byte, 1), STATUS_INVALID_PARAMETER_1)
      << "acquire mode wants exactly the pipe number";
  EXPECT_EQ(Control(owner_, IOCTL_HVUSB_PIPE_RELEASE, nullptr, 0, nullptr, 0), STATUS_SUCCESS);
  EXPECT_EQ(GetInstanceState(Driver().Instances, 0), InstanceStarted);
  EXPECT_EQ(Control(other, IOCTL_HVUSB_PIPE_RELEASE, nullptr, 0, nullptr, 0), STATUS_SUCCESS) << "nothing to release";
  // Once the owner has released, the handle that was refused as busy can acquire, and the token it
  // gets back is its own.
  EXPECT_EQ(Control(other, IOCTL_HVUSB_PIPE_ACQUIRE, nullptr, 0, &token, 4), STATUS_SUCCESS);
  EXPECT_EQ(token, TokenOfHandle(other));
}

TEST_F(PipeTest, CompatibilityModeOpensThePipesToEveryHandle) {
  SetUpFourPipes(0);
  HANDLE other = Open("hvusb-0");
  ULONG token = 0, pipe = 3;
  UCHAR byte = 1;
  // These codes belong to acquire mode. IOCTL_HVUSB_RESERVED1 shows the difference: it succeeds
  // there for every handle and is an invalid request here.
  for (ULONG code : {IOCTL_HVUSB_PIPE_ACQUIRE, IOCTL_HVUSB_PIPE_RELEASE, IOCTL_HVUSB_RESERVED1})
    EXPECT_EQ(Control(other, code, nullptr, 0, &token, 4), STATUS_INVALID_DEVICE_REQUEST) << std::hex << code;
  // The same 8-byte length that acquire mode refuses is accepted here, and the 99 behind the pipe
  // number does no harm.
  ULONG longer[2] = {3, 99};
  EXPECT_EQ(Control(owner_, IOCTL_HVUSB_PIPE_WRITE, longer, 8, &byte, 1), STATUS_SUCCESS);
  EXPECT_EQ(Control(other, IOCTL_HVUSB_PIPE_WRITE, &pipe, 4, &byte, 1), STATUS_SUCCESS);
  // Both bytes arrive with the first read. The other handle takes the 0, and the owner then gets
  // the 1 that was kept, so the read-ahead belongs to the pipe and not to a handle.
  instrument_->QueueBulkIn(0x81, Counting(0, 2));
  std::vector<UCHAR> data;
  DWORD bytes = 0;
  EXPECT_EQ(Read(other, 2, &data, 1, &bytes), STATUS_SUCCESS);
  EXPECT_EQ(Read(owner_, 2, &data, 1, &bytes), STATUS_SUCCESS);
  EXPECT_EQ(data[0], 1);
}

TEST_F(PipeTest, FailedTransfersMarkThePipeUntilAReset) {
  SetUpFourPipes();
  // The hook counts this down: the first transfer sees 1 and stalls, every later one sees 0 or
  // less and succeeds.
  int failures = 1;
  instrument_->bulkStatus = [&](UCHAR, ULONG) { return failures-- > 0 ? USBD_STATUS_STALL_PID : USBD_STATUS_SUCCESS; };
  std::vector<UCHAR> data;
  DWORD bytes = 0;
  EXPECT_EQ(Read(owner_, 2, &data, 4, &bytes), STATUS_UNSUCCESSFUL);
  EXPECT_EQ(ext_->Pipes[0].ResetNeeded, 1);
  // An internal control is refused while the mark stands.
  Pending internal;
  UCHAR byte = 0;
  // The refusal comes before any transfer, so the request has already completed when Send returns
  // and its status can be read directly.
  Send(&internal, IOCTL_HVUSB_INTERNAL_READ, owner_, 2, &byte, 1, true);
  EXPECT_EQ(internal.status.Status, STATUS_DEVICE_DATA_ERROR);
  // A device control resets the pipe first.
  instrument_->QueueBulkIn(0x81, Counting(0, 4));
  EXPECT_EQ(Read(owner_, 2, &data, 4, &bytes), STATUS_SUCCESS);
  // One entry only: the refused internal request did not reset the pipe, the device control did.
  EXPECT_EQ(instrument_->resetLog, (std::vector<UCHAR>{0x81}));
  EXPECT_EQ(ext_->Pipes[0].ResetNeeded, 0);
}

TEST_F(PipeTest, AQueuedRequestMeetsTheMarkOfTheOneBeforeIt) {
  SetUpFourPipes();
  HoldBulkTransfers();
  UCHAR first = 1, second = 2;
  Pending a, b, c;
  // This write starts and its transfer is held by the instrument. The two requests after it wait
  // in the pipe's queue.
  Send(&a, IOCTL_HVUSB_PIPE_WRITE, owner_, 3, &first, 1);
  Send(&b, IOCTL_HVUSB_PIPE_WRITE, owner_, 3, &second, 1);
  // A read queued on the same pipe and cancelled leaves no mark and no read state.
  Send(&c, IOCTL_HVUSB_PIPE_READ, owner_, 3, &second, 1);
  EXPECT_FALSE(c.Done());
  // The read is cancelled while still queued. It never started, so it must not have set Output,
  // and its cancellation must not count as a failed transfer.
  IoCancelIrp(c.irp);
  ASSERT_TRUE(c.Done());
  EXPECT_EQ(c.status.Status, STATUS_CANCELLED);
  EXPECT_EQ(ext_->Pipes[1].ResetNeeded, 0);
  EXPECT_EQ(ext_->Pipes[1].Output, nullptr);
  EXPECT_EQ(instrument_->PendingCount(), 1u) << "one transfer per pipe";
  // Fails the first write. The mark has to be set before the queue moves on, or the second write
  // would start a transfer and PendingCount would be 1 instead of 0.
  instrument_->CompletePending(STATUS_UNSUCCESSFUL);
  ASSERT_TRUE(a.Done() && b.Done());
  EXPECT_EQ(a.status.Status, STATUS_UNSUCCESSFUL);
  EXPECT_EQ(b.status.Status, STATUS_UNSUCCESSFUL) << "a marked pipe refuses at start";
  EXPECT_EQ(instrument_->PendingCount(), 0u);
  EXPECT_EQ(ext_->Pipes[1].ResetNeeded, 1);
}

TEST_F(PipeTest, ADeviceThatStopsAnsweringOnTwoPipesIsGoneWithStartedAtZero) {
  SetUpFourPipes();
  // The error is put in each URB when it is sent, while bulk transfers stay held, so both pipes
  // are busy before either failure is reported.
  instrument_->onUrb = [](URB& urb) {
    urb.UrbHeader.Status = USBD_STATUS_DEV_NOT_RESPONDING;
    return urb.UrbHeader.Function == URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER ? STATUS_PENDING : STATUS_SUCCESS;
  };
  UCHAR in = 0, out = 0;
  Pending read, write;
  Send(&read, IOCTL_HVUSB_PIPE_READ, owner_, 2, &in, 1);
  Send(&write, IOCTL_HVUSB_PIPE_WRITE, owner_, 3, &out, 1);
  ASSERT_EQ(instrument_->PendingCount(), 2u) << "two pipes run in parallel";
  instrument_->CompletePending(STATUS_UNSUCCESSFUL);
  instrument_->CompletePending(STATUS_UNSUCCESSFUL);
  EXPECT_EQ(read.status.Status, STATUS_UNSUCCESSFUL);
  EXPECT_EQ(write.status.Status, STATUS_UNSUCCESSFUL);
  EXPECT_EQ(ext_->Gone, 1);
  EXPECT_EQ(ext_->Started, 0);
  // Even a request without buffers gets this status, so the check for a gone device comes before
  // the checks of the parameters.
  EXPECT_EQ(Control(owner_, IOCTL_HVUSB_PIPE_READ, nullptr, 0, nullptr, 0), STATUS_REINITIALIZATION_NEEDED);
  EXPECT_EQ(Open("hvusb-0"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(win32::LastStatus(), STATUS_REINITIALIZATION_NEEDED);
  // The old handle can still be closed, and after this last close the instance is InstanceGone.
  Close(owner_);
  EXPECT_EQ(GetInstanceState(Driver().Instances, 0), InstanceGone);
}

TEST_F(PipeTest, AReleaseAbortsTheReadInProgressBeforeItFreesTheBuffer) {
  SetUpFourPipes();
  Pending read;
  UCHAR byte = 0;
  // No data is queued on the instrument, so the read stays outstanding.
  Send(&read, IOCTL_HVUSB_PIPE_READ, owner_, 2, &byte, 1);
  ASSERT_EQ(instrument_->HeldBulkCount(), 1u);
  // The release must not return before the aborted read has completed. If the read-ahead were
  // freed first, the transfer could still write into it.
  EXPECT_EQ(Control(owner_, IOCTL_HVUSB_PIPE_RELEASE, nullptr, 0, nullptr, 0), STATUS_SUCCESS);
  ASSERT_TRUE(read.Done());
  EXPECT_EQ(read.status.Status, STATUS_CANCELLED);
  EXPECT_EQ(instrument_->abortLog, (std::vector<UCHAR>{0x81}));
  EXPECT_EQ(ext_->Pipes[0].ReadAhead, nullptr);
  EXPECT_EQ(ext_->Pipes[0].ResetNeeded, 0) << "an aborted transfer leaves no mark";
  EXPECT_EQ(ext_->PipeOwner, 0u);
}

TEST_F(PipeTest, DescriptorAndStringControlsHoldToTheirSizes) {
  instrument_ = nullptr;
  StoreSetting(u"HasToAcquireDevice", 1);
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* instrument = NewInstrument();
  // The strings must be in place before the start, when the driver reads the ones it caches. Entry
  // 0 is the list of language codes, so "Kivo" has index 1.
  instrument->strings = {{4, 3, 0x09, 0x04}, wdm::MakeStringDescriptor("Kivo")};
  ASSERT_EQ(wdm::pnp::AddDevice(driver_, instrument->PhysicalDevice()), STATUS_SUCCESS);
  ASSERT_EQ(wdm::pnp::Start(instrument->PhysicalDevice()), STATUS_SUCCESS);
  instrument_ = instrument;
  ext_ = Extension(instrument);
  owner_ = Open("hvusb-0");
  ULONG token;
  ASSERT_EQ(Control(owner_, IOCTL_HVUSB_PIPE_ACQUIRE, nullptr, 0, &token, 4), STATUS_SUCCESS);
  struct Row {
    ULONG code;
    ULONG input;
    ULONG output;
    NTSTATUS status;
    DWORD bytes;
  };
  // The expected counts show how each code treats its output. The configuration descriptor needs
  // room for 9 bytes and is then cut to the output: 9 gives 9, while 200 gives the whole 46, which
  // fits 9 for the configuration, 9 for one interface and 7 for each of four endpoints.
  const Row rows[] = {
      {IOCTL_HVUSB_GET_CACHED_STRING, 1, 64, STATUS_SUCCESS, 10},  // "Kivo" and its zero
      {IOCTL_HVUSB_GET_CACHED_STRING, 1, 6, STATUS_SUCCESS, 6},
      {IOCTL_HVUSB_GET_CACHED_STRING, 2, 64, STATUS_INVALID_PARAMETER, 0},  // not read at start
      {IOCTL_HVUSB_GET_CACHED_STRING, 255, 64, STATUS_INVALID_PARAMETER, 0},
      {IOCTL_HVUSB_GET_STRING, 1, 64, STATUS_SUCCESS, 10},
      {IOCTL_HVUSB_GET_STRING, 2, 64, STATUS_UNSUCCESSFUL, 0},
      {IOCTL_HVUSB_GET_STRING, 255, 64, STATUS_INVALID_PARAMETER, 0},
      {IOCTL_HVUSB_GET_CONFIG_DESCRIPTOR, 0, 8, STATUS_INSUFFICIENT_RESOURCES, 0},
      {IOCTL_HVUSB_GET_CONFIG_DESCRIPTOR, 0, 9, STATUS_SUCCESS, 9},
      {IOCTL_HVUSB_GET_CONFIG_DESCRIPTOR, 0, 200, STATUS_SUCCESS, 46},
      {IOCTL_HVUSB_GET_DEVICE_DESCRIPTOR, 0, 17, STATUS_INSUFFICIENT_RESOURCES, 0},
      {IOCTL_HVUSB_GET_DEVICE_DESCRIPTOR, 0, 64, STATUS_SUCCESS, 18},
      // Endpoint status: never more than the output holds.
      {IOCTL_HVUSB_GET_ENDPOINT_STATUS, 2, 1, STATUS_INSUFFICIENT_RESOURCES, 0},
      {IOCTL_HVUSB_GET_ENDPOINT_STATUS, 2, 3, STATUS_SUCCESS, 2},
      {IOCTL_HVUSB_GET_ENDPOINT_STATUS, 2, 8, STATUS_SUCCESS, 4},
      // With four pipes, 2 to 5 name the entries 0 to 3.
      {IOCTL_HVUSB_GET_ENDPOINT_STATUS, 1, 4, STATUS_INSUFFICIENT_RESOURCES, 0},
      {IOCTL_HVUSB_SET_PIPE_FEATURE, 0, 0, STATUS_INSUFFICIENT_RESOURCES, 0},
      {IOCTL_HVUSB_SET_PIPE_FEATURE, 1, 0, STATUS_INSUFFICIENT_RESOURCES, 0},
      {IOCTL_HVUSB_SET_PIPE_FEATURE, 6, 0, STATUS_INSUFFICIENT_RESOURCES, 0},
      {IOCTL_HVUSB_SET_PIPE_FEATURE, 5, 0, STATUS_SUCCESS, 0},
      {IOCTL_HVUSB_PIPE_RESET, 1, 0, STATUS_INVALID_PARAMETER_1, 0},
      {IOCTL_HVUSB_PIPE_ABORT, 4, 0, STATUS_SUCCESS, 0},
  };
  for (const Row& r : rows) {
    std::vector<UCHAR> out(r.output, 0xAA);
    // A value no row expects, so a count of 0 has to be written by the control.
    DWORD bytes = 99;
    EXPECT_EQ(Control(owner_, r.code, &r.input, 4, out.empty() ? nullptr : out.data(), r.output, &bytes), r.status)
        << std::hex << r.code << std::dec << " input " << r.input << " output " << r.output;
    EXPECT_EQ(bytes, r.bytes) << std::hex << r.code << std::dec << " input " << r.input << " output " << r.output;
    // A refusal for size or index must leave the 0xAA fill untouched. The STATUS_UNSUCCESSFUL row
    // is not held to this.
    if (r.status == STATUS_INSUFFICIENT_RESOURCES || r.status == STATUS_INVALID_PARAMETER)
      for (UCHAR b : out) EXPECT_EQ(b, 0xAA) << "nothing written";
  }
  // Of the four feature rows only pipe 5 was accepted; the refused numbers never reached the
  // instrument.
  ASSERT_EQ(instrument->featureLog.size(), 1u);
  EXPECT_EQ(instrument->featureLog[0].selector, 3);
  EXPECT_EQ(instrument->featureLog[0].index, 3) << "pipe 5 is entry 3";
  // Pipe 4 is entry 2, whose endpoint is 0x83.
  EXPECT_EQ(instrument->abortLog, (std::vector<UCHAR>{0x83}));
  // A port reset hits every user of the instrument, so even the owner is denied it while a second
  // handle is open.
  HANDLE second = Open("hvusb-0");
  EXPECT_EQ(Control(owner_, IOCTL_HVUSB_RESET_PORT, nullptr, 0, nullptr, 0), STATUS_ACCESS_DENIED);
  Close(second);
  EXPECT_EQ(Control(owner_, IOCTL_HVUSB_RESET_PORT, nullptr, 0, nullptr, 0), STATUS_SUCCESS);
  EXPECT_EQ(instrument->portResets, 1);
}

TEST_F(PipeTest, SixPipesNeedNoReductionAndRefuseSix) {
  StoreSetting(u"HasToAcquireDevice", 1);
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  instrument_ = PlugStreamingInstrument();
  ext_ = Extension(instrument_);
  ASSERT_EQ(ext_->PipeCount, 6u);
  owner_ = Open("hvusb-0");
  ULONG token;
  ASSERT_EQ(Control(owner_, IOCTL_HVUSB_PIPE_ACQUIRE, nullptr, 0, &token, 4), STATUS_SUCCESS);
  // With six pipes the number is the entry itself: 0 and 5 are the first and last, and 5 is logged
  // as index 5, where the four-pipe instrument gives 3.
  for (ULONG pipe : {0u, 5u}) EXPECT_EQ(Control(owner_, IOCTL_HVUSB_SET_PIPE_FEATURE, &pipe, 4, nullptr, 0), STATUS_SUCCESS);
  // One past the last entry. It is refused before it reaches the instrument, so the log holds just
  // two features.
  ULONG six = 6;
  EXPECT_EQ(Control(owner_, IOCTL_HVUSB_SET_PIPE_FEATURE, &six, 4, nullptr, 0), STATUS_INSUFFICIENT_RESOURCES);
  ASSERT_EQ(instrument_->featureLog.size(), 2u);
  EXPECT_EQ(instrument_->featureLog[1].index, 5);
  // The MIDI pipes come first: pipe 1 is the MIDI input.
  instrument_->QueueBulkIn(0x88, {0x90, 60, 100});
  // Receives the three bytes of a MIDI note-on; the middle one is the key, 60.
  UCHAR note[3] = {};
  ULONG pipe = 1;
  EXPECT_EQ(Control(owner_, IOCTL_HVUSB_PIPE_READ, &pipe, 4, note, 3), STATUS_SUCCESS);
  EXPECT_EQ(note[1], 60);
}

}  // namespace
