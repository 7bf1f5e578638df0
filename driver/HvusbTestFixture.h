#pragma once
// Test fixture for the bus driver: a kernel with the driver loaded from its
// service key, simulated instruments plugged in on demand, and user-mode
// handles on its devices. Everything is given back before the strict
// kernel check at the end of each test.
#include <memory>
#include <string>
#include <vector>

#include "driver/DriverGlobals.h"
#include "driver/Hvusb.h"
#include "platform/wdm/kernel/KernelTestFixture.h"
#include "platform/wdm/pnp/PnpManager.h"
#include "platform/wdm/kernel/Registry.h"
#include "platform/wdm/usb/UsbInstrument.h"
#include "platform/win32/DeviceIo.h"

namespace hvusb_test {

inline const std::u16string kServiceKey = u"\\Registry\\Machine\\SYSTEM\\CurrentControlSet\\Services\\HVUSB";

class HvusbTest : public wdm::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    wdm::registry::CreateKey(kServiceKey);
  }

  void TearDown() override {
    for (HANDLE h : handles_) CloseHandle(h);
    handles_.clear();
    for (auto& instrument : instruments_)
      if (instrument->PhysicalDevice()->AttachedDevice) wdm::pnp::Remove(instrument->PhysicalDevice());
    if (driver_) wdm::pnp::UnloadDriver(driver_);
    driver_ = nullptr;
    instruments_.clear();
    KernelTest::TearDown();
  }

  NTSTATUS Load() { return wdm::pnp::LoadDriver(DriverEntry, kServiceKey, &driver_); }

  // A new instrument handed to the driver; fails the test when it is refused.
  wdm::UsbInstrument* Plug() {
    wdm::UsbInstrument* instrument = NewInstrument();
    EXPECT_EQ(wdm::pnp::AddDevice(driver_, instrument->PhysicalDevice()), STATUS_SUCCESS);
    return instrument;
  }
  wdm::UsbInstrument* PlugAndStart() {
    wdm::UsbInstrument* instrument = Plug();
    EXPECT_EQ(wdm::pnp::Start(instrument->PhysicalDevice()), STATUS_SUCCESS);
    return instrument;
  }
  wdm::UsbInstrument* NewInstrument() {
    instruments_.push_back(std::make_unique<wdm::UsbInstrument>());
    return instruments_.back().get();
  }
  // Unplugs after a removal, so that the instrument's device goes as well.
  void Unplug(wdm::UsbInstrument* instrument) {
    for (auto it = instruments_.begin(); it != instruments_.end(); ++it)
      if (it->get() == instrument) {
        instruments_.erase(it);
        return;
      }
  }

  static UsbDeviceExtension* Extension(wdm::UsbInstrument* instrument) {
    return ExtensionOf(instrument->PhysicalDevice()->AttachedDevice);
  }

  HANDLE Open(const std::string& name) {
    HANDLE h = CreateFileA(("\\\\.\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h != INVALID_HANDLE_VALUE) handles_.push_back(h);
    return h;
  }
  void Close(HANDLE h) {
    for (auto it = handles_.begin(); it != handles_.end(); ++it)
      if (*it == h) {
        handles_.erase(it);
        break;
      }
    CloseHandle(h);
  }

  // Sends a control; answers the NT status, the byte count in *bytes.
  static NTSTATUS Control(HANDLE h, ULONG code, const void* input, ULONG inputSize, void* output, ULONG outputSize,
                          DWORD* bytes = nullptr) {
    DWORD count = 0;
    BOOL ok = DeviceIoControl(h, code, const_cast<void*>(input), inputSize, output, outputSize, &count, nullptr);
    if (bytes) *bytes = count;
    return ok ? STATUS_SUCCESS : win32::LastStatus();
  }

  static void StoreSetting(const std::u16string& name, ULONG value) {
    wdm::registry::SetDword(kServiceKey, name, value);
  }

  DRIVER_OBJECT* driver_ = nullptr;

 private:
  std::vector<std::unique_ptr<wdm::UsbInstrument>> instruments_;
  std::vector<HANDLE> handles_;
};

}  // namespace hvusb_test
