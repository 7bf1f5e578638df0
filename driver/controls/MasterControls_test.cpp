/*
 * Checks the controls of the driver's master device through the shared fixture: each test loads
 * the driver, then sends requests through an opened handle or straight to the device object. The
 * first test runs a table of output sizes and expected answers, the second follows version and
 * acquire mode across a changed setting, and the third uses the device object directly. Settings
 * and master device belong to the loaded driver, so Load has to come before anything else.
 */
#include <cstring>
#include <vector>

#include "driver/HvusbTestFixture.h"
#include "driver/controls/IoControlCodes.h"

namespace {

using hvusb_test::HvusbTest;
using MasterControls = HvusbTest;

TEST_F(MasterControls, OutputSizesDecideEachAnswer) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  for (int i = 0; i < 3; ++i) PlugAndStart();
  HANDLE master = Open("HVUSB-MASTER");
  ASSERT_NE(master, INVALID_HANDLE_VALUE);
  // The version is expected with room for 4 or 16 bytes and reports 4 both times, while the table
  // and the mode demand exactly 64 and 4 bytes: one byte too many fails like one too few.
  struct Case {
    ULONG code;
    ULONG outputSize;
    NTSTATUS status;
    DWORD bytes;
  } cases[] = {
      {IOCTL_HVUSB_GET_VERSION, 0, STATUS_INSUFFICIENT_RESOURCES, 0},
      {IOCTL_HVUSB_GET_VERSION, 3, STATUS_INSUFFICIENT_RESOURCES, 0},
      {IOCTL_HVUSB_GET_VERSION, 4, STATUS_SUCCESS, 4},
      {IOCTL_HVUSB_GET_VERSION, 16, STATUS_SUCCESS, 4},
      {IOCTL_HVUSB_GET_INSTANCE_TABLE, 0, STATUS_UNSUCCESSFUL, 0},
      {IOCTL_HVUSB_GET_INSTANCE_TABLE, 63, STATUS_UNSUCCESSFUL, 0},
      {IOCTL_HVUSB_GET_INSTANCE_TABLE, 65, STATUS_UNSUCCESSFUL, 0},
      {IOCTL_HVUSB_GET_INSTANCE_TABLE, 64, STATUS_SUCCESS, 64},
      {IOCTL_HVUSB_GET_ACQUIRE_MODE, 3, STATUS_UNSUCCESSFUL, 0},
      {IOCTL_HVUSB_GET_ACQUIRE_MODE, 5, STATUS_UNSUCCESSFUL, 0},
      {IOCTL_HVUSB_GET_ACQUIRE_MODE, 4, STATUS_SUCCESS, 4},
      {IOCTL_HVUSB_SET_TRANSFER_CONFIG, 8, STATUS_INVALID_DEVICE_REQUEST, 0},
      {IOCTL_HVUSB_ASIO_ACQUIRE, 4, STATUS_INVALID_DEVICE_REQUEST, 0},
  };
  for (const Case& c : cases) {
    std::vector<UCHAR> out(c.outputSize + 4, 0xEE);
    // Starts at a value no case expects, so a count of 0 proves that the call wrote it.
    DWORD bytes = 99;
    EXPECT_EQ(Control(master, c.code, nullptr, 0, c.outputSize ? out.data() : nullptr, c.outputSize, &bytes), c.status)
        << std::hex << c.code << " size " << std::dec << c.outputSize;
    EXPECT_EQ(bytes, c.bytes) << std::hex << c.code;
    if (c.code == IOCTL_HVUSB_GET_INSTANCE_TABLE && c.status == STATUS_SUCCESS) {
      EXPECT_EQ(out[0], 0x09);
      EXPECT_EQ(out[1], 0x01);
      EXPECT_EQ(out[2], 0x00);
    }
  }
}

TEST_F(MasterControls, VersionAndModeFollowTheAcquireSetting) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  HANDLE master = Open("hvusb-master");
  // 7 is neither of the modes expected below, so a call that leaves the output alone fails the
  // comparison.
  ULONG version = 0, mode = 7;
  ASSERT_EQ(Control(master, IOCTL_HVUSB_GET_VERSION, nullptr, 0, &version, 4), STATUS_SUCCESS);
  EXPECT_EQ(version, 0x01020108u);
  UCHAR bytes[4];
  // 0x01020108 lies in memory as 08 01 02 01, so the lowest byte comes first.
  std::memcpy(bytes, &version, 4);
  EXPECT_EQ(bytes[0], 8);  // little-endian revision, build, minor, major
  ASSERT_EQ(Control(master, IOCTL_HVUSB_GET_ACQUIRE_MODE, nullptr, 0, &mode, 4), STATUS_SUCCESS);
  EXPECT_EQ(mode, 1u);
  StoreSetting(u"HasToAcquireDevice", 0);
  PlugAndStart();  // adding an instrument reads the settings
  ASSERT_EQ(Control(master, IOCTL_HVUSB_GET_VERSION, nullptr, 0, &version, 4), STATUS_SUCCESS);
  EXPECT_EQ(version, 0x01010000u);
  ASSERT_EQ(Control(master, IOCTL_HVUSB_GET_ACQUIRE_MODE, nullptr, 0, &mode, 4), STATUS_SUCCESS);
  EXPECT_EQ(mode, 0u);
}

TEST_F(MasterControls, MasterServesInternalControlsAndNoPlugAndPlayOfItsOwn) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  ULONG version = 0;
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  IO_STATUS_BLOCK status{};
  // The TRUE argument makes this an internal device control, a path the handle-based tests do not
  // take.
  IRP* irp = IoBuildDeviceIoControlRequest(IOCTL_HVUSB_GET_VERSION, Driver().MasterDevice, nullptr, 0, &version, 4,
                                           TRUE, &event, &status);
  EXPECT_EQ(wdm::CallAndWait(Driver().MasterDevice, irp, &event, &status), STATUS_SUCCESS);
  EXPECT_EQ(version, 0x01020108u);
  EXPECT_EQ(wdm::pnp::Send(Driver().MasterDevice, IRP_MN_QUERY_REMOVE_DEVICE), STATUS_SUCCESS);
  EXPECT_EQ(wdm::pnp::SendRequest(Driver().MasterDevice, IRP_MJ_READ, 0), STATUS_INVALID_DEVICE_REQUEST);
  EXPECT_EQ(wdm::pnp::SendRequest(Driver().MasterDevice, IRP_MJ_SYSTEM_CONTROL, 0), STATUS_NOT_SUPPORTED);
}

}  // namespace
