// The device manager's view: the page loaded from its library, the bus
// driver with simulated instruments in the same process.
#include "driver/controls/IoControlCodes.h"
#include "driver/streaming/StreamingTestFixture.h"
#include "platform/win32/Dialogs.h"
#include "platform/win32/Loader.h"
#include "platform/win32/PropertySheets.h"

namespace {

using namespace hvusb_test;

using EnumPropPagesRoutine = BOOL(WINAPI*)(LPVOID, LPFNADDPROPSHEETPAGE, LPARAM);

// The library calls this once for a page it hands over; parameter is the address of the vector in
// ShowProperties, which must outlive the enumeration.
BOOL CALLBACK Collect(HPROPSHEETPAGE page, LPARAM parameter) {
  reinterpret_cast<std::vector<HPROPSHEETPAGE>*>(parameter)->push_back(page);
  return TRUE;
}

class KivoPropHost : public StreamingTest {
 protected:
  void SetUp() override {
    StreamingTest::SetUp();
    library_ = LoadLibraryA(KIVO_PROP_LIBRARY);
    ASSERT_NE(library_, nullptr);
    enumPages_ = reinterpret_cast<EnumPropPagesRoutine>(GetProcAddress(library_, "EnumPropPages"));
    ASSERT_NE(enumPages_, nullptr);
  }
  void TearDown() override {
    // The dialog user is installed through a free function, not held by the fixture, so it is
    // cleared here.
    win32::SetDialogUser(nullptr);
    // TearDown also runs after a failed assertion in SetUp, when library_ may still be null.
    if (library_) FreeLibrary(library_);
    StreamingTest::TearDown();
  }

  // Installs user before the sheet runs, because the sheet's return value is the result and
  // nothing can act on the page afterwards.
  INT_PTR ShowProperties(std::function<void(HWND)> user) {
    std::vector<HPROPSHEETPAGE> pages;
    EXPECT_TRUE(enumPages_(nullptr, Collect, reinterpret_cast<LPARAM>(&pages)));
    win32::SetDialogUser(std::move(user));
    // With dwFlags left zero, without PSH_PROPSHEETPAGE, the sheet reads phpage as handles and not
    // ppsp as structures.
    PROPSHEETHEADERA header = {};
    header.dwSize = sizeof header;
    header.pszCaption = "Kivo Properties";
    header.nPages = static_cast<UINT>(pages.size());
    header.phpage = pages.data();
    return PropertySheetA(&header);
  }

  HMODULE library_ = nullptr;
  EnumPropPagesRoutine enumPages_ = nullptr;
};

TEST_F(KivoPropHost, ApplyReloadsIdleInstancesAndAnAsioOwnerKeepsItsSettings) {
  // The settings are stored before Load so that the instances start with 4 and 8.
  StoreSetting(u"NumIRPs", 4);
  StoreSetting(u"NumURBsPerIRP", 8);
  StoreSetting(u"HasToAcquireDevice", 1);
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  UsbDeviceExtension* idle = Extension(PlugStreamingInstrument());   // instance 0, started
  UsbDeviceExtension* owned = Extension(PlugStreamingInstrument());  // instance 1, started, owned by ASIO
  UsbDeviceExtension* added = Extension(Plug());                     // instance 2, added, not started
  HANDLE asio = Open("hvusb-1");
  AcquireToken token = 0;
  ASSERT_EQ(Control(asio, IOCTL_HVUSB_ASIO_ACQUIRE, nullptr, 0, &token, 4), STATUS_SUCCESS);
  // Taken after the test's own opens, so that only those made by the page are compared below.
  size_t opensBefore = win32::DeviceOpens().size();

  EXPECT_EQ(ShowProperties([](HWND page) {
              char text[16];
              GetDlgItemTextA(page, 1025, text, sizeof text);
              EXPECT_STREQ(text, "4");
              GetDlgItemTextA(page, 1028, text, sizeof text);
              // The text matches the product of the stored settings, 4 * 8 = 32.
              EXPECT_STREQ(text, "32 ms");
              win32::MoveTrackbar(page, 1023, 6);
              win32::MoveTrackbar(page, 1024, 3);
              win32::ClickButton(page, 1030);  // compatibility mode
              win32::PressApply(page);
            }),
            1);

  for (auto [name, value] : {std::pair{u"NumIRPs", 6u}, {u"NumURBsPerIRP", 3u}, {u"HasToAcquireDevice", 0u}}) {
    ULONG type = 0;
    std::vector<UCHAR> bytes;
    ASSERT_TRUE(wdm::registry::GetValue(kServiceKey, name, &type, &bytes));
    EXPECT_EQ(type, REG_DWORD);
    // A REG_DWORD is stored low byte first, so 6 reads back as the bytes 6, 0, 0, 0.
    EXPECT_EQ(bytes, (std::vector<UCHAR>{static_cast<UCHAR>(value), 0, 0, 0}));
  }
  EXPECT_EQ(idle->NumIRPs, 6u);
  EXPECT_EQ(idle->NumURBsPerIRP, 3u);
  EXPECT_EQ(Driver().HasToAcquireDevice, 0) << "the mode is the whole driver's";
  EXPECT_EQ(owned->NumIRPs, 4u) << "an ASIO owner refuses the reload";
  EXPECT_EQ(owned->NumURBsPerIRP, 8u);
  EXPECT_EQ(added->NumIRPs, 4u) << "no reload for an instance that is not started";
  std::vector<std::string> opened;
  std::vector<win32::DeviceOpen> opens = win32::DeviceOpens();
  for (size_t i = opensBefore; i < opens.size(); ++i) opened.push_back(opens[i].name);
  // Instance 1 is opened although it refuses the reload; instance 2, not started, is not opened at
  // all.
  EXPECT_THAT(opened, ::testing::ElementsAre("\\\\.\\hvusb-master", "\\\\.\\hvusb-0", "\\\\.\\hvusb-1"));
  ULONG version = 0;
  // This open comes after the list was copied and so does not count in it.
  HANDLE master = Open("hvusb-master");
  ASSERT_EQ(Control(master, IOCTL_HVUSB_GET_VERSION, nullptr, 0, &version, 4), STATUS_SUCCESS);
  EXPECT_EQ(version, kVersionCompatibilityMode);
}

}  // namespace
