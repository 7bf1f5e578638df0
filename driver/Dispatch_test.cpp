/*
 * Checks the dispatch routines from the client's side: handles are opened by name, controls sent
 * and devices removed under open handles. The results are read from the returned status, the open
 * count and the instance table. Ownership is planted by writing a handle's token into the
 * extension, so the close and control paths can be tested without an acquire control. Most tests
 * load the driver first and then plug an instrument, since a device name exists only after both.
 */
#include "driver/HvusbTestFixture.h"
#include "driver/devices/InstanceTable.h"
#include "driver/controls/IoControlCodes.h"

namespace {

using hvusb_test::HvusbTest;
using Dispatch = HvusbTest;

// Must give the same value as TokenOf finds in that handle's requests, or the planted ownership
// would match nothing.
AcquireToken TokenOfHandle(HANDLE h) {
  return static_cast<AcquireToken>(reinterpret_cast<uintptr_t>(win32::FileObjectOf(h)));
}

TEST_F(Dispatch, OpensOfUnstartedAndGoneDevices) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* instrument = Plug();
  UsbDeviceExtension* ext = Extension(instrument);
  // Plugging adds the instrument without starting it, so the open is refused and must leave the
  // count at 0.
  EXPECT_EQ(Open("hvusb-0"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(win32::LastStatus(), STATUS_IO_DEVICE_ERROR);
  EXPECT_EQ(ext->OpenCount, 0);
  ASSERT_EQ(wdm::pnp::Start(instrument->PhysicalDevice()), STATUS_SUCCESS);
  HANDLE h = Open("hvusb-0");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ext->OpenCount, 1);
  // The device stops answering on a pipe: marked gone, started dropped.
  InterlockedExchange(&ext->Gone, 1);
  InterlockedDecrement(&ext->Started);
  // Started is 0 here as well, yet the gone status wins, and the refused open moves the entry to
  // failed.
  EXPECT_EQ(Open("hvusb-0"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(win32::LastStatus(), STATUS_REINITIALIZATION_NEEDED);
  EXPECT_EQ(GetInstanceState(Driver().Instances, 0), InstanceFailed);
  ULONG version;
  // The handle opened before the loss is still valid, but its controls get the same refusal as a
  // new open.
  EXPECT_EQ(Control(h, IOCTL_HVUSB_GET_VERSION, nullptr, 0, &version, 4), STATUS_REINITIALIZATION_NEEDED);
  Close(h);
  // The count fell from 1 to 0 with Gone set, so the close reports gone rather than closed.
  EXPECT_EQ(GetInstanceState(Driver().Instances, 0), InstanceGone);
}

// The open count runs 1, 2, 1, 0; the entry stays opened until the step to 0 takes it back to
// started.
TEST_F(Dispatch, CompatibilityModeMarksTheFirstOpenAndTheLastClose) {
  StoreSetting(u"HasToAcquireDevice", 0);
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  PlugAndStart();
  HANDLE a = Open("hvusb-0");
  HANDLE b = Open("hvusb-0");
  EXPECT_EQ(GetInstanceState(Driver().Instances, 0), InstanceOpened);
  ULONG token;
  EXPECT_EQ(Control(a, IOCTL_HVUSB_ASIO_ACQUIRE, nullptr, 0, &token, 4), STATUS_INVALID_DEVICE_REQUEST);
  Close(a);
  EXPECT_EQ(GetInstanceState(Driver().Instances, 0), InstanceOpened);
  Close(b);
  EXPECT_EQ(GetInstanceState(Driver().Instances, 0), InstanceStarted);
}

TEST_F(Dispatch, ReadAndWriteAreRefusedOnEveryDevice) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* instrument = PlugAndStart();
  for (UCHAR major : {IRP_MJ_READ, IRP_MJ_WRITE}) {
    EXPECT_EQ(wdm::pnp::SendRequest(instrument->PhysicalDevice(), major, 0), STATUS_INVALID_DEVICE_REQUEST);
    EXPECT_EQ(wdm::pnp::SendRequest(Driver().MasterDevice, major, 0), STATUS_INVALID_DEVICE_REQUEST);
  }
}

TEST_F(Dispatch, ControlsOfADeviceWithoutInstrumentsAnswerNoSuchDevice) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* instrument = PlugAndStart();
  HANDLE h = Open("hvusb-0");
  // Surprise removal: the handle outlives the device's removal.
  ASSERT_EQ(wdm::pnp::SurpriseRemove(instrument->PhysicalDevice()), STATUS_SUCCESS);
  ULONG version;
  // The function device count is 0 by now, so the answer comes before the remove lock is asked.
  // Compare the next test, where a second instrument remains.
  EXPECT_EQ(Control(h, IOCTL_HVUSB_GET_VERSION, nullptr, 0, &version, 4), STATUS_NO_SUCH_DEVICE);
  Close(h);  // a close still succeeds
  EXPECT_EQ(Driver().MasterDevice, nullptr);
}

// The second instrument keeps the function device count above 0, so the stale handle's control
// gets as far as the remove lock. The new instrument takes number 0 again, and closing the old
// handle must not write its closed event into that entry, which would then no longer read added.
TEST_F(Dispatch, HandleOutlivingItsDeviceLeavesTheReusedEntryAlone) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* first = PlugAndStart();
  PlugAndStart();
  HANDLE h = Open("hvusb-0");
  ASSERT_EQ(wdm::pnp::SurpriseRemove(first->PhysicalDevice()), STATUS_SUCCESS);
  wdm::UsbInstrument* next = Plug();
  ASSERT_EQ(Extension(next)->InstanceNumber, 0u);
  ULONG version;
  EXPECT_EQ(Control(h, IOCTL_HVUSB_GET_VERSION, nullptr, 0, &version, 4), STATUS_DELETE_PENDING);
  Close(h);
  EXPECT_EQ(GetInstanceState(Driver().Instances, 0), InstanceAdded);
}

TEST_F(Dispatch, ControlsOnARunningDeviceAndTheirRefusals) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* instrument = PlugAndStart();
  UsbDeviceExtension* ext = Extension(instrument);
  HANDLE h = Open("hvusb-0");
  HANDLE other = Open("hvusb-0");
  ULONG version = 0;
  EXPECT_EQ(Control(h, IOCTL_HVUSB_GET_VERSION, nullptr, 0, &version, 4), STATUS_SUCCESS);
  EXPECT_EQ(version, 0x01020108u);
  // Three bytes are one short of the 4-byte version.
  EXPECT_EQ(Control(h, IOCTL_HVUSB_GET_VERSION, nullptr, 0, &version, 3), STATUS_INSUFFICIENT_RESOURCES);
  for (ULONG unknown : {0x222FFCu, 0x222441u, 0x222000u})
    EXPECT_EQ(Control(h, unknown, nullptr, 0, nullptr, 0), STATUS_INVALID_DEVICE_REQUEST) << std::hex << unknown;
  // ASIO codes other than acquire from a handle that owns nothing.
  EXPECT_EQ(Control(h, IOCTL_HVUSB_ASIO_START, nullptr, 0, nullptr, 0), STATUS_INVALID_CID);
  // The same ASIO code now gets a different refusal: STATUS_INVALID_CID stands for a missing
  // ownership, STATUS_INVALID_DEVICE_REQUEST for a control that is not served.
  ext->PipeOwner = TokenOfHandle(h);
  EXPECT_EQ(Control(h, IOCTL_HVUSB_ASIO_START, nullptr, 0, nullptr, 0), STATUS_INVALID_DEVICE_REQUEST);
  ext->PipeOwner = 0;
  // The ASIO owner's handle is served the ASIO group only.
  ext->AsioOwner = TokenOfHandle(h);
  EXPECT_EQ(Control(h, IOCTL_HVUSB_GET_VERSION, nullptr, 0, &version, 4), STATUS_INVALID_DEVICE_REQUEST);
  EXPECT_EQ(Control(other, IOCTL_HVUSB_GET_VERSION, nullptr, 0, &version, 4), STATUS_SUCCESS);
  ext->AsioOwner = 0;
  // A removal that has begun refuses controls at the remove lock.
  ext->Lock.Removing = TRUE;
  EXPECT_EQ(Control(h, IOCTL_HVUSB_GET_VERSION, nullptr, 0, &version, 4), STATUS_DELETE_PENDING);
  ext->Lock.Removing = FALSE;
  // Back at its resting value of 1: served and refused controls alike left no hold on the lock.
  EXPECT_EQ(ext->Lock.Count, 1);
}

TEST_F(Dispatch, PipeOwnersCloseReleasesThePipesWhileOtherHandlesStayOpen) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  UsbDeviceExtension* ext = Extension(PlugAndStart());
  HANDLE owner = Open("hvusb-0");
  HANDLE other = Open("hvusb-0");
  ext->PipeOwner = TokenOfHandle(owner);
  // Marks the entry opened by hand, because an open in acquire mode does not.
  UpdateInstanceState(HVUSB_EVENT_OPENED, &ext->InstanceNumber);
  // The count falls from 2 to 1, so this runs the branch that releases the pipes. The entry
  // returns to started although a handle is still open: in acquire mode it follows the ownership.
  Close(owner);
  EXPECT_EQ(ext->PipeOwner, 0u);
  EXPECT_EQ(GetInstanceState(Driver().Instances, 0), InstanceStarted);
  EXPECT_EQ(ext->OpenCount, 1);
  // The remaining handle closing is no owner: the table says closed as before.
  Close(other);
  EXPECT_EQ(GetInstanceState(Driver().Instances, 0), InstanceStarted);
}

}  // namespace
