#include "driver/DriverSettings.h"

#include <cstring>

#include "driver/HvusbTestFixture.h"
#include "driver/controls/IoControlCodes.h"

namespace {

using hvusb_test::HvusbTest;
using hvusb_test::kServiceKey;
using DriverSettings = HvusbTest;

TEST_F(DriverSettings, AbsentValuesGiveTheDefaults) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  UsbDeviceExtension* ext = Extension(Plug());
  EXPECT_EQ(ext->NumIRPs, 2u);
  EXPECT_EQ(ext->NumURBsPerIRP, 2u);
  EXPECT_EQ(Driver().HasToAcquireDevice, 1);
}

// Three cases give 2 by different routes: empty data takes the default in ReadValue, a stored 0
// takes the default in ClampSetting, and a stored 1 is raised to the minimum of 2.
TEST_F(DriverSettings, StoredValuesAreReadWhateverTheirTypeAndBroughtIntoRange) {
  struct Case {
    ULONG type;
    std::vector<UCHAR> data;
    ULONG expectedIrps;
  } cases[] = {
      {REG_DWORD, {5, 0, 0, 0}, 5},
      {REG_BINARY, {7, 0, 0, 0}, 7},           // raw bytes read like a number
      {REG_BINARY, {9, 0, 0, 0, 0xFF, 0xFF}, 9},  // only the first four bytes count
      {REG_BINARY, {3}, 3},                    // shorter than a word: zero-extended
      {REG_BINARY, {}, 2},                     // empty: the default
      {REG_DWORD, {0, 0, 0, 0}, 2},            // 0 means the default
      {REG_DWORD, {1, 0, 0, 0}, 2},
      {REG_DWORD, {33, 0, 0, 0}, 32},
      {REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, 32},
  };
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  for (const Case& c : cases) {
    wdm::registry::SetValue(kServiceKey, u"NumIRPs", c.type, c.data);
    // A new instrument is plugged for each case, because one already added keeps the values it
    // read.
    UsbDeviceExtension* ext = Extension(Plug());
    EXPECT_EQ(ext->NumIRPs, c.expectedIrps) << "value of " << c.data.size() << " bytes";
  }
  struct Urbs {
    ULONG stored, expected;
  } urbs[] = {{0, 2}, {1, 1}, {32, 32}, {40, 32}};
  // Here the minimum is 1 and the default 2, so a stored 0 gives a larger value than a stored 1.
  for (const Urbs& u : urbs) {
    StoreSetting(u"NumURBsPerIRP", u.stored);
    EXPECT_EQ(Extension(Plug())->NumURBsPerIRP, u.expected) << u.stored;
  }
}

TEST_F(DriverSettings, ValuesWithoutDataGiveTheDefaults) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  for (const char16_t* name : {u"NumIRPs", u"NumURBsPerIRP", u"HasToAcquireDevice"})
    wdm::registry::SetValue(kServiceKey, name, REG_BINARY, {});
  UsbDeviceExtension* ext = Extension(Plug());
  EXPECT_EQ(ext->NumIRPs, 2u);
  EXPECT_EQ(ext->NumURBsPerIRP, 2u);
  // This setting is not clamped, so empty data read as 0 would switch the mode unnoticed.
  EXPECT_EQ(Driver().HasToAcquireDevice, 1);  // acquire mode, not compatibility mode
}

TEST_F(DriverSettings, MissingServiceKeyChangesNothing) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  UsbDeviceExtension ext{};
  // 9 and 0 differ from the defaults 2 and 1, so falling back to defaults would show as well as
  // any other write.
  ext.NumIRPs = 9;
  Driver().HasToAcquireDevice = 0;
  UNICODE_STRING path;
  RtlInitUnicodeString(&path, u"\\Registry\\Machine\\SYSTEM\\Nowhere");
  ReadSettings(&ext, &path);
  EXPECT_EQ(ext.NumIRPs, 9u);
  EXPECT_EQ(Driver().HasToAcquireDevice, 0);
}

TEST_F(DriverSettings, TransferConfigIsCheckedAndKeptOutOfTheRegistry) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* instrument = PlugAndStart();
  UsbDeviceExtension* ext = Extension(instrument);
  HANDLE h = Open("hvusb-0");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  struct Case {
    TransferConfig config;
    ULONG size;
    NTSTATUS status;
  } cases[] = {{{33, 2}, 8, STATUS_INVALID_PARAMETER_1}, {{1, 2}, 8, STATUS_INVALID_PARAMETER_1},
               {{2, 0}, 8, STATUS_INVALID_PARAMETER_2},  {{2, 33}, 8, STATUS_INVALID_PARAMETER_2},
               {{4, 8}, 7, STATUS_INVALID_USER_BUFFER},   {{4, 8}, 0, STATUS_INVALID_USER_BUFFER},
               {{4, 8}, 8, STATUS_SUCCESS}};
  // The accepted case comes last, so that after each refusal the count must still be the 2 read at
  // plug time. Size 7 is one byte short of the record, and size 0 also passes no buffer.
  for (const Case& c : cases) {
    EXPECT_EQ(Control(h, IOCTL_HVUSB_SET_TRANSFER_CONFIG, c.size ? &c.config : nullptr, c.size, nullptr, 0), c.status)
        << c.config.NumIRPs << "," << c.config.NumURBsPerIRP << " in " << c.size;
    if (c.status != STATUS_SUCCESS) {
      EXPECT_EQ(ext->NumIRPs, 2u);
    }
  }
  EXPECT_EQ(ext->NumIRPs, 4u);
  EXPECT_EQ(ext->NumURBsPerIRP, 8u);
  EXPECT_EQ(ext->StreamFlags, 0);  // the lock was given back on every path
  // A reload or a newly plugged instrument therefore does not see the values set by the control.
  EXPECT_FALSE(wdm::registry::GetValue(kServiceKey, u"NumIRPs", nullptr, nullptr));
}

TEST_F(DriverSettings, BusyInstrumentRefusesBothRunTimeControls) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  UsbDeviceExtension* ext = Extension(PlugAndStart());
  HANDLE h = Open("hvusb-0");
  // All three stored values differ from those in force, so a reload that got through in part would
  // be noticed.
  StoreSetting(u"NumIRPs", 8);
  StoreSetting(u"NumURBsPerIRP", 4);
  StoreSetting(u"HasToAcquireDevice", 0);
  ext->StreamFlags = 0x2;  // an ASIO owner holds the instrument
  TransferConfig config{4, 4};
  EXPECT_EQ(Control(h, IOCTL_HVUSB_SET_TRANSFER_CONFIG, &config, 8, nullptr, 0), STATUS_DEVICE_BUSY);
  EXPECT_EQ(Control(h, IOCTL_HVUSB_RELOAD_SETTINGS, nullptr, 0, nullptr, 0), STATUS_DEVICE_BUSY);
  EXPECT_EQ(ext->NumIRPs, 2u);
  EXPECT_EQ(ext->NumURBsPerIRP, 2u);
  EXPECT_EQ(Driver().HasToAcquireDevice, 1);
  // The refusal must leave the other holder's bit in place and add none of its own.
  EXPECT_EQ(ext->StreamFlags, 0x2);
  ext->StreamFlags = 0;
  // With the bit cleared the same reload goes through, which shows that the flag alone caused the
  // refusal.
  EXPECT_EQ(Control(h, IOCTL_HVUSB_RELOAD_SETTINGS, nullptr, 0, nullptr, 0), STATUS_SUCCESS);
  EXPECT_EQ(ext->NumIRPs, 8u);
  EXPECT_EQ(ext->NumURBsPerIRP, 4u);
  EXPECT_EQ(Driver().HasToAcquireDevice, 0);
  EXPECT_EQ(ext->StreamFlags, 0);
}

}  // namespace
