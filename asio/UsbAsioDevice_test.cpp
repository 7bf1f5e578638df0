/*
 * Runs the device object against a scripted bus and scripted message box answers, checking both
 * what calls return and which requests reached the bus. The device tests script the answers,
 * construct a device, clear the log where the opening requests would be in the way, then call
 * operations and compare the logged codes. That log is the evidence that a call was skipped or
 * simulated, since such calls can answer success as well. Each device is released by its test,
 * which tears it down before the test ends.
 */
#include "asio/UsbAsioDevice.h"

#include "asio/AsioTestFixture.h"
#include "platform/win32/DeviceIo.h"

namespace asio_test {
namespace {

using UsbAsioDeviceTest = AsioTest;

std::vector<std::string> Devices(const std::vector<Request>& requests) {
  std::vector<std::string> names;
  for (const Request& r : requests) names.push_back(r.device);
  return names;
}

TEST_F(UsbAsioDeviceTest, CompatibilityModeAsksUntilCancelAndOpensNothing) {
  // Three answers of mode 0 meet Retry, Retry and Cancel. The mode is read again after each Retry,
  // which gives three requests and three boxes, and the code list shows that no version is asked
  // for after Cancel.
  bus_->Script(IOCTL_HVUSB_GET_ACQUIRE_MODE, {{STATUS_SUCCESS, {0}}, {STATUS_SUCCESS, {0}}, {STATUS_SUCCESS, {0}}});
  win32::ScriptMessageBoxAnswers({IDRETRY, IDRETRY, IDCANCEL});
  UsbAsioDevice* device = new UsbAsioDevice;
  EXPECT_FALSE(device->IsOpen());
  std::vector<win32::MessageBoxRecord> boxes = win32::MessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  for (const auto& box : boxes) {
    EXPECT_EQ(box.text, "To use Kivo ASIO please disable VLM compatibility in the \"Halvard Kivo Synthesizer\" "
                        "settings in the device manager.");
    EXPECT_EQ(box.caption, "Kivo ASIO");
    EXPECT_EQ(box.type, MB_RETRYCANCEL);
  }
  EXPECT_EQ(bus_->Codes(), std::vector<ULONG>(3, IOCTL_HVUSB_GET_ACQUIRE_MODE));
  EXPECT_EQ(device->AcquireAsio(), kDeviceNotAcquired);
  EXPECT_EQ(device->Release(), nullptr);
}

TEST_F(UsbAsioDeviceTest, RetryAfterTheModeWasTurnedOffGoesOn) {
  // Only the first mode answer is scripted as 0, so the request after Retry gets a different one,
  // the loop ends and the open goes through with a single box.
  bus_->Script(IOCTL_HVUSB_GET_ACQUIRE_MODE, {{STATUS_SUCCESS, {0}}});
  win32::ScriptMessageBoxAnswers({IDRETRY});
  UsbAsioDevice* device = new UsbAsioDevice;
  EXPECT_TRUE(device->IsOpen());
  EXPECT_EQ(win32::MessageBoxes().size(), 1u);
  EXPECT_EQ(device->Release(), nullptr);
}

TEST_F(UsbAsioDeviceTest, TooOldOrUnreadableVersionOpensNothing) {
  // A box appears only for a version that was read in full and is too low, as 0x01010000 is. The
  // second case has a sufficient number but a count of 2 where 4 is required, so Open gives up
  // before comparing.
  struct Case {
    Answer version;
    bool box;
  } const cases[] = {
      {{STATUS_SUCCESS, {0x01010000}}, true},
      {{STATUS_SUCCESS, {0x01020000}, 2}, false},  // two bytes only
      {{STATUS_UNSUCCESSFUL, {}, 0}, false},
  };
  for (const Case& c : cases) {
    win32::ClearMessageBoxes();
    bus_->Script(IOCTL_HVUSB_GET_VERSION, {c.version});
    UsbAsioDevice* device = new UsbAsioDevice;
    EXPECT_FALSE(device->IsOpen());
    std::vector<win32::MessageBoxRecord> boxes = win32::MessageBoxes();
    ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(boxes[0].text, "This Asio driver needs at least version 1.2 of the Kivo driver");
      EXPECT_EQ(boxes[0].caption, "Kivo ASIO");
      EXPECT_EQ(boxes[0].type, MB_OK);
    }
    device->Release();
  }
}

TEST_F(UsbAsioDeviceTest, TheFirstStartedOrOpenedInstanceIsOpened) {
  bus_->AddDevice(u"HVUSB-1");
  bus_->AddDevice(u"HVUSB-9");
  // States take three bits each, eight to a word, lowest first: 0x13 is binary 010 011, so
  // instance 0 is in state 3 and instance 1 in state 2. In 0x0A instances 0 and 1 both qualify,
  // with states 2 and 1, and the lower number wins.
  struct Row {
    std::vector<ULONG> table;  // the first words of the table
    const char* opened;        // none: not open
  } const rows[] = {
      {{0x13}, "HVUSB-1"},        // instance 0 in state 3, instance 1 in state 2
      {{0x00, 0x08}, "HVUSB-9"},  // instance 9 (second word, odd) in state 1
      {{0x24, 0x24}, nullptr},    // instances 0, 1, 8 and 9 in state 4
      {{0x0A}, "HVUSB-0"},        // instance 0 in state 2
  };
  for (const Row& row : rows) {
    // Open rejects a table of the wrong size, so the row's words are padded to the full 16, which
    // at eight states each cover 128 instances.
    std::vector<ULONG> table(16, 0);
    std::copy(row.table.begin(), row.table.end(), table.begin());
    bus_->Script(IOCTL_HVUSB_GET_INSTANCE_TABLE, {{STATUS_SUCCESS, table}});
    bus_->ClearLog();
    UsbAsioDevice* device = new UsbAsioDevice;
    EXPECT_EQ(device->IsOpen(), row.opened != nullptr) << std::hex << row.table[0];
    if (row.opened) {
      EXPECT_EQ(device->AcquireAsio(), kDeviceOk);
      // AcquireAsio sends through the opened handle, so the newest log entry names the instance
      // that Open chose.
      EXPECT_EQ(Devices(bus_->Requests()).back(), row.opened);
    }
    device->Release();
  }
  // The log was cleared for each row, so its front is the first request of the last device, sent
  // to the master before any instance was opened.
  EXPECT_EQ(Devices(bus_->Requests()).front(), "HVUSB-MASTER");
}

TEST_F(UsbAsioDeviceTest, EveryOperationInactiveAndActive) {
  bus_->Script(IOCTL_HVUSB_GET_INSTANCE_TABLE, {{STATUS_SUCCESS, std::vector<ULONG>(16, 0)}});
  UsbAsioDevice* closed = new UsbAsioDevice;
  void* in[8] = {};
  void* out[8] = {};
  struct Row {
    const char* operation;
    LONG inactive;
  } const inactive[] = {
      {"AcquireAsio", kDeviceNotAcquired}, {"ReleaseAsio", kDeviceOk},       {"StartStreaming", kDeviceNotAcquired},
      {"StopStreaming", kDeviceNotAcquired}, {"CreateBuffers", kDeviceNotAcquired},
      {"FreeBuffers", kDeviceNotAcquired},  {"ClearCallback", kDeviceNotAcquired},
  };
  // These calls must stay in the order of the rows above, because the two lists are compared by
  // index. ReleaseAsio alone succeeds, having nothing to give back.
  LONG answers[] = {closed->AcquireAsio(),    closed->ReleaseAsio(), closed->StartStreaming(),
                    closed->StopStreaming(),  closed->CreateBuffers(2, 2, 512, in, out),
                    closed->FreeBuffers(),    closed->ClearCallback()};
  for (size_t i = 0; i < std::size(inactive); ++i) EXPECT_EQ(answers[i], inactive[i].inactive) << inactive[i].operation;
  EXPECT_EQ(closed->LastError(), kDeviceNotAcquired);
  closed->Release();

  UsbAsioDevice* device = new UsbAsioDevice;
  ASSERT_TRUE(device->IsOpen());
  EXPECT_EQ(win32::OpenFlagsOf(device->Handle()) & FILE_FLAG_OVERLAPPED, 0u) << "every request is synchronous";
  bus_->ClearLog();
  EXPECT_EQ(device->AcquireAsio(), kDeviceOk);
  EXPECT_EQ(device->Token(), kToken);
  EXPECT_EQ(device->AcquireAsio(), kDeviceOk) << "already acquired: no request";
  EXPECT_EQ(device->CreateBuffers(4, 2, 256, in, out), kDeviceOk);
  // With 256 frames each channel starts 1024 after the one before, inputs first, so output 0
  // follows the four inputs at 4 * 1024.
  EXPECT_EQ(in[0], bus_->Block());
  EXPECT_EQ(in[3], bus_->Block() + 3 * 1024);
  EXPECT_EQ(out[0], bus_->Block() + 4 * 1024);
  EXPECT_EQ(out[1], bus_->Block() + 5 * 1024);
  EXPECT_EQ(in[4], nullptr);
  void* again[8] = {};
  EXPECT_EQ(device->CreateBuffers(4, 2, 256, again, again), kDeviceOk);
  EXPECT_EQ(again[0], nullptr) << "buffers exist: slots unchanged";
  EXPECT_EQ(device->StopStreaming(), kDeviceOk) << "not streaming";
  EXPECT_EQ(device->StartStreaming(), kDeviceOk);
  EXPECT_EQ(device->StartStreaming(), kDeviceStillStreaming);
  EXPECT_EQ(device->FreeBuffers(), kDeviceStillStreaming);
  EXPECT_EQ(device->StopStreaming(), kDeviceOk);
  EXPECT_EQ(device->FreeBuffers(), kDeviceOk);
  EXPECT_EQ(device->FreeBuffers(), kDeviceOk) << "no buffers: no request";
  ULONG rate = 0;
  bool has = true;
  EXPECT_EQ(device->GetSampleRate(&rate), kDeviceOk);
  EXPECT_EQ(rate, 44100u);
  EXPECT_EQ(device->HasTimeCode(&has), kDeviceOk);
  EXPECT_FALSE(has);
  // This failure comes without a request, so it does not start simulation and IsSimulated is still
  // false at the end.
  EXPECT_EQ(device->SetInputMonitor(0, 0, 0, 0), kDeviceControlFailed);
  EXPECT_EQ(device->ReleaseAsio(), kDeviceOk);
  EXPECT_EQ(device->Token(), 0u);
  // Six requests cover all the calls above: the second acquire, the second CreateBuffers, the
  // refused start and free, and the idle stop and free sent nothing.
  EXPECT_EQ(bus_->Codes(), (std::vector<ULONG>{IOCTL_HVUSB_ASIO_ACQUIRE, IOCTL_HVUSB_ASIO_CREATE_BUFFERS,
                                               IOCTL_HVUSB_ASIO_START, IOCTL_HVUSB_ASIO_STOP,
                                               IOCTL_HVUSB_ASIO_FREE_BUFFERS, IOCTL_HVUSB_ASIO_RELEASE}));
  std::vector<Request> requests = bus_->Requests();
  EXPECT_EQ(requests[1].input, (std::vector<ULONG>{kToken, 2, 4, 0, 256}));
  for (size_t i = 2; i < requests.size(); ++i) EXPECT_EQ(requests[i].input, std::vector<ULONG>{kToken});
  EXPECT_FALSE(device->IsSimulated());
  device->Release();
}

TEST_F(UsbAsioDeviceTest, AfterOneFailedRequestNothingMoreIsSentAndEveryChannelIsTheDummyBuffer) {
  UsbAsioDevice* device = new UsbAsioDevice;
  ASSERT_EQ(device->AcquireAsio(), kDeviceOk);
  bus_->Fail(IOCTL_HVUSB_ASIO_START);
  bus_->ClearLog();
  EXPECT_EQ(device->StartStreaming(), kDeviceControlFailed);
  EXPECT_EQ(device->LastError(), kDeviceControlFailed);
  EXPECT_TRUE(device->IsSimulated());
  void* in[8] = {};
  void* out[8] = {};
  EXPECT_EQ(device->CreateBuffers(6, 2, 4096, in, out), kDeviceOk);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(in[i], DummyBuffer) << i;
  EXPECT_EQ(in[6], nullptr);
  EXPECT_EQ(out[0], DummyBuffer);
  EXPECT_EQ(out[1], DummyBuffer);
  EXPECT_FALSE(device->HasBuffers());
  EXPECT_EQ(device->StartStreaming(), kDeviceOk);
  EXPECT_EQ(device->StopStreaming(), kDeviceOk);
  EXPECT_EQ(device->ReleaseAsio(), kDeviceOk);
  EXPECT_EQ(device->AcquireAsio(), kDeviceOk) << "simulation answers every request";
  EXPECT_EQ(bus_->Codes(), std::vector<ULONG>{IOCTL_HVUSB_ASIO_START});
  device->Release();
}

TEST_F(UsbAsioDeviceTest, TheLastReleaseUndoesWhatWasDoneInOrder) {
  UsbAsioDevice* device = new UsbAsioDevice;
  EXPECT_EQ(device->AddRef(), 2u);
  ASSERT_EQ(device->AcquireAsio(), kDeviceOk);
  void* in[8] = {};
  void* out[8] = {};
  device->CreateBuffers(2, 2, 512, in, out);
  device->SetCallback(reinterpret_cast<PAPCFUNC>(0x1234));
  device->StartStreaming();
  bus_->ClearLog();
  // The count goes from 2 to 1, so the object itself is returned and nothing is torn down. The
  // next Release reaches 0 and sends the four requests.
  EXPECT_EQ(device->Release(), device);
  EXPECT_TRUE(bus_->Codes().empty());
  EXPECT_EQ(device->Release(), nullptr);
  EXPECT_EQ(bus_->Codes(), (std::vector<ULONG>{IOCTL_HVUSB_ASIO_STOP, IOCTL_HVUSB_ASIO_FREE_BUFFERS,
                                               IOCTL_HVUSB_ASIO_CLEAR_CALLBACK, IOCTL_HVUSB_ASIO_RELEASE}));
  // The handle is closed: the kernel's leak check at the end finds none.
}

TEST(DriverMessages, TextsByCode) {
  EXPECT_STREQ(MessageText(kDeviceOk), "No error");
  EXPECT_STREQ(MessageText(kDeviceStillStreaming), "Audio is still playing or recording data");
  EXPECT_STREQ(MessageText(kDeviceNotAcquired), "No ID (possibly no Hardware acquired)");
  // No row has the code -1, so the search runs on to the row without text.
  EXPECT_EQ(MessageText(-1), nullptr);
}

}  // namespace
}  // namespace asio_test
