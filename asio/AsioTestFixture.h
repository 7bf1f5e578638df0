#pragma once
// Test fixture of the driver: the fake bus driver with one function device,
// and the driver's registry key.
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "asio/AsioKivo.h"
#include "asio/UsbAsioDevice.h"
#include "driver/FakeBusDriver.h"
#include "driver/controls/AsioRecords.h"
#include "driver/controls/IoControlCodes.h"
#include "platform/wdm/kernel/IoManager.h"
#include "platform/wdm/kernel/KernelTestFixture.h"
#include "platform/wdm/kernel/Registry.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Threads.h"

namespace asio_test {

using hvusb_test::Answer;
using hvusb_test::FakeBusDriver;
using hvusb_test::kToken;
using hvusb_test::Request;

// Every test starts from a fresh kernel with the fake bus driver and one
// function device "HVUSB-0", and no driver object or device left behind.
class AsioTest : public wdm::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    bus_ = std::make_unique<FakeBusDriver>();
    bus_->AddDevice(u"HVUSB-0");
  }
  void TearDown() override {
    EXPECT_EQ(theDriver.load(), nullptr) << "a driver object left alive";
    EXPECT_EQ(theDevice, nullptr) << "a device object left alive";
    bus_.reset();
    KernelTest::TearDown();
  }
  static void StoreSetting(const char* name, std::vector<UCHAR> bytes, ULONG type = REG_BINARY) {
    std::string n(name);
    wdm::registry::SetValue(u"\\Registry\\Machine\\SOFTWARE\\ASIO\\ASIO Kivo", std::u16string(n.begin(), n.end()),
                            type, bytes);
  }
  static bool StoredSetting(const char* name, std::vector<UCHAR>* bytes) {
    std::string n(name);
    return wdm::registry::GetValue(u"\\Registry\\Machine\\SOFTWARE\\ASIO\\ASIO Kivo",
                                   std::u16string(n.begin(), n.end()), nullptr, bytes);
  }

  std::unique_ptr<FakeBusDriver> bus_;
};

// Waits (real time, bounded) until the condition holds.
template <typename F>
bool Eventually(F condition) {
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return condition();
}

}  // namespace asio_test
