/*
 * Runs an instrument through plug and play request sequences and checks the state the driver ends
 * in, the stall count of its queues, its device interface and its remove lock. A table drives the
 * state machine, with a fresh instrument for each row; separate tests cover failed starts,
 * surprise removal with waiting requests, and a removal that must wait. The checks look both at
 * the extension and from outside, by trying to open the device. A sequence has to leave its
 * instance slot free, because the next one opens the same name again.
 */
#include <map>
#include <vector>

#include "driver/HvusbTestFixture.h"
#include "driver/devices/InstanceTable.h"
#include "driver/controls/IoControlCodes.h"
#include "platform/wdm/pnp/DeviceInterface.h"

namespace {

using hvusb_test::HvusbTest;
using DevicePnp = HvusbTest;

// One request and the status it must come back with; the steps of a sequence build on the state
// the earlier ones left.
struct Step {
  UCHAR minor;
  NTSTATUS status;
};

// The last three fields are expectations read after the final step. For example, start, query stop
// and stop must end as PnpStopped with started 0 and stall count 1, so requests wait until a new
// start.
struct Sequence {
  const char* name;
  bool holdHandle;  // a client holds the function device open throughout
  std::vector<Step> steps;
  ULONG pnpState;
  LONG started;
  LONG stallCount;  // of the queues afterwards
};

// The surprise removal row expects stall count 0 although the device is not started: waiting
// requests are to be refused then, not held. The last row sends no start at all, so it also pins
// down the stopped, once stalled condition of a device that was only added.
TEST_F(DevicePnp, StateMachineFollowsTheRequestSequences) {
  const std::vector<Sequence> sequences = {
      {"start", false, {{IRP_MN_START_DEVICE, STATUS_SUCCESS}}, PnpWorking, 1, 0},
      {"query stop, cancel",
       false,
       {{IRP_MN_START_DEVICE, STATUS_SUCCESS}, {IRP_MN_QUERY_STOP_DEVICE, STATUS_SUCCESS},
        {IRP_MN_CANCEL_STOP_DEVICE, STATUS_SUCCESS}},
       PnpWorking, 1, 0},
      {"query stop, stop",
       false,
       {{IRP_MN_START_DEVICE, STATUS_SUCCESS}, {IRP_MN_QUERY_STOP_DEVICE, STATUS_SUCCESS},
        {IRP_MN_STOP_DEVICE, STATUS_SUCCESS}},
       PnpStopped, 0, 1},
      {"stop, start again",
       false,
       {{IRP_MN_START_DEVICE, STATUS_SUCCESS}, {IRP_MN_QUERY_STOP_DEVICE, STATUS_SUCCESS},
        {IRP_MN_STOP_DEVICE, STATUS_SUCCESS}, {IRP_MN_START_DEVICE, STATUS_SUCCESS}},
       PnpWorking, 1, 0},
      {"stop without a query, start again",
       false,
       {{IRP_MN_START_DEVICE, STATUS_SUCCESS}, {IRP_MN_STOP_DEVICE, STATUS_SUCCESS},
        {IRP_MN_START_DEVICE, STATUS_SUCCESS}},
       PnpWorking, 1, 0},
      {"query remove, cancel restores started",
       false,
       {{IRP_MN_START_DEVICE, STATUS_SUCCESS}, {IRP_MN_QUERY_REMOVE_DEVICE, STATUS_SUCCESS},
        {IRP_MN_CANCEL_REMOVE_DEVICE, STATUS_SUCCESS}},
       PnpWorking, 1, 0},
      {"query remove refused with a handle open",
       true,
       {{IRP_MN_START_DEVICE, STATUS_SUCCESS}, {IRP_MN_QUERY_REMOVE_DEVICE, STATUS_DEVICE_BUSY}},
       PnpWorking, 1, 0},
      {"query remove pending",
       false,
       {{IRP_MN_START_DEVICE, STATUS_SUCCESS}, {IRP_MN_QUERY_REMOVE_DEVICE, STATUS_SUCCESS}},
       PnpRemovePending, 0, 1},
      {"cancel remove without a query",
       false,
       {{IRP_MN_START_DEVICE, STATUS_SUCCESS}, {IRP_MN_CANCEL_REMOVE_DEVICE, STATUS_SUCCESS}},
       PnpWorking, 1, 0},
      {"surprise removal",
       true,
       {{IRP_MN_START_DEVICE, STATUS_SUCCESS}, {IRP_MN_SURPRISE_REMOVAL, STATUS_SUCCESS}},
       PnpSurpriseRemoved, 0, 0},
      {"paging file refused",
       false,
       {{IRP_MN_START_DEVICE, STATUS_SUCCESS}, {IRP_MN_DEVICE_USAGE_NOTIFICATION, STATUS_UNSUCCESSFUL}},
       PnpWorking, 1, 0},
      {"unknown minor passed down", false, {{0x30, STATUS_NOT_SUPPORTED}}, PnpStopped, 0, 1},
  };
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  for (const Sequence& s : sequences) {
    wdm::UsbInstrument* instrument = Plug();
    UsbDeviceExtension* ext = Extension(instrument);
    HANDLE h = INVALID_HANDLE_VALUE;
    for (const Step& step : s.steps) {
      // The usage parameters are filled in for each step to keep the loop simple; they carry
      // meaning just for the usage notification, and the other minors do not look at them.
      EXPECT_EQ(wdm::pnp::Send(instrument->PhysicalDevice(), step.minor,
                               [](IO_STACK_LOCATION& stack) {
                                 stack.Parameters.UsageNotification.InPath = TRUE;
                                 stack.Parameters.UsageNotification.Type = DeviceUsageTypePaging;
                               }),
                step.status)
          << s.name << ": minor " << int(step.minor);
      // The open has to come after the start, as a stopped device refuses it. The handle then
      // stays open over the remaining steps, which is what makes the query remove row end in
      // STATUS_DEVICE_BUSY.
      if (s.holdHandle && step.minor == IRP_MN_START_DEVICE) h = Open("hvusb-0");
    }
    EXPECT_EQ(ext->Generic->PnpState, s.pnpState) << s.name;
    EXPECT_EQ(ext->Started, s.started) << s.name;
    // Two queues with distant indexes are sampled, so a stall or release that reached just the
    // first would show.
    EXPECT_EQ(ext->Queues[0].StallCount, s.stallCount) << s.name;
    EXPECT_EQ(ext->Queues[64].StallCount, s.stallCount) << s.name;
    // A device that is not started refuses new opens.
    HANDLE probe = Open("hvusb-0");
    EXPECT_EQ(probe != INVALID_HANDLE_VALUE, s.started == 1) << s.name;
    // The probe is closed at once, and the client's handle after it, so no handle is open when the
    // removal begins.
    if (probe != INVALID_HANDLE_VALUE) Close(probe);
    if (h != INVALID_HANDLE_VALUE) Close(h);
    EXPECT_EQ(wdm::pnp::Remove(instrument->PhysicalDevice()), STATUS_SUCCESS) << s.name;
    Unplug(instrument);
    // A zero byte means the slot is free again, so the next instrument becomes instance 0 and
    // "hvusb-0" names it.
    EXPECT_EQ(Driver().Instances.Bytes[0], 0) << s.name;
  }
}

// Separates two kinds of failure. If the lower stack fails, the driver's start routine must not
// run and the instance stays at added; if the start routine itself fails, the instance is marked
// failed.
TEST_F(DevicePnp, FailedStartsNeverMarkTheDeviceStarted) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* lowerFails = Plug();
  lowerFails->startStatus = STATUS_DEVICE_DATA_ERROR;
  EXPECT_EQ(wdm::pnp::Start(lowerFails->PhysicalDevice()), STATUS_DEVICE_DATA_ERROR);
  EXPECT_TRUE(lowerFails->urbLog.empty());  // the start routine never ran
  EXPECT_EQ(GetInstanceState(Driver().Instances, 0), InstanceAdded);

  // The first instrument is still plugged in and holds slot 0, so this one is instance 1 and opens
  // as "hvusb-1".
  wdm::UsbInstrument* noDescriptor = Plug();
  noDescriptor->deviceDescriptor.clear();
  EXPECT_EQ(wdm::pnp::Start(noDescriptor->PhysicalDevice()), STATUS_UNSUCCESSFUL);
  EXPECT_EQ(GetInstanceState(Driver().Instances, 1), InstanceFailed);
  EXPECT_EQ(Extension(noDescriptor)->Generic->PnpState, PnpStopped);
  EXPECT_EQ(Open("hvusb-1"), INVALID_HANDLE_VALUE);
}

TEST_F(DevicePnp, StartRegistersAndEnablesTheInterfaceAndSurpriseRemovalDisablesIt) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* instrument = Plug();
  // This is a copy taken before the start; the later checks ask for the list again to see the
  // enabled flag change.
  auto interfaces = wdm::DeviceInterfaces();
  ASSERT_EQ(interfaces.size(), 1u);
  EXPECT_TRUE(interfaces[0].interfaceClass == kGenericInterfaceClass);
  EXPECT_FALSE(interfaces[0].enabled);
  ASSERT_EQ(wdm::pnp::Start(instrument->PhysicalDevice()), STATUS_SUCCESS);
  EXPECT_TRUE(wdm::DeviceInterfaces()[0].enabled);
  ASSERT_EQ(wdm::pnp::Send(instrument->PhysicalDevice(), IRP_MN_SURPRISE_REMOVAL), STATUS_SUCCESS);
  EXPECT_FALSE(wdm::DeviceInterfaces()[0].enabled);
}

TEST_F(DevicePnp, CapabilitiesAllowSurpriseRemoval) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* instrument = PlugAndStart();
  DEVICE_CAPABILITIES caps{};
  caps.Size = sizeof caps;
  caps.Version = 1;
  ASSERT_EQ(wdm::pnp::Send(instrument->PhysicalDevice(), IRP_MN_QUERY_CAPABILITIES,
                           [&](IO_STACK_LOCATION& stack) { stack.Parameters.DeviceCapabilities.Capabilities = &caps; }),
            STATUS_SUCCESS);
  EXPECT_TRUE(caps.Flags & DEVCAP_SURPRISE_REMOVAL_OK);
  EXPECT_TRUE(caps.Flags & DEVCAP_REMOVABLE);
  // The driver keeps its own copy of the capabilities, and it must hold the flags as finally
  // reported, with the added bits.
  EXPECT_EQ(Extension(instrument)->Generic->Capabilities.Flags, caps.Flags);
}

// Final status of each completed request, keyed by its address. It outlives a single test, so a
// test clears it before use. Looking up a request that never completed yields 0, which is
// STATUS_SUCCESS and so fails a check for STATUS_DELETE_PENDING.
std::map<IRP*, NTSTATUS> finished;

void CancelNothing(DEVICE_OBJECT*, IRP*) {}

// Builds a request as the driver would receive it, with a current stack location already set.
// Completion records the status and frees the request, so afterwards the pointer may serve as a
// key but must not be dereferenced.
IRP* QueuedRequest(UsbDeviceExtension* ext) {
  IRP* irp = IoAllocateIrp(ext->DeviceObject->StackSize, FALSE);
  IoSetNextIrpStackLocation(irp);
  irp->FinalCompletion = [](IRP* done) {
    finished[done] = done->IoStatus.Status;
    IoFreeIrp(done);
  };
  return irp;
}

TEST_F(DevicePnp, SurpriseRemovalCompletesEveryWaitingRequest) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* instrument = PlugAndStart();
  UsbDeviceExtension* ext = Extension(instrument);
  finished.clear();
  std::vector<IRP*> waiting;
  // Queue 3 appears twice: it is stalled twice and holds two requests, so the removal has to empty
  // a whole list and ignore how deep the stall is.
  for (ULONG k : {0u, 3u, 3u}) {
    StallRequests(&ext->Queues[k]);
    waiting.push_back(QueuedRequest(ext));
    StartPacket(&ext->Queues[k], ext->DeviceObject, waiting.back(), CancelNothing);
  }
  EXPECT_TRUE(finished.empty());
  ASSERT_EQ(wdm::pnp::Send(instrument->PhysicalDevice(), IRP_MN_SURPRISE_REMOVAL), STATUS_SUCCESS);
  for (IRP* irp : waiting) EXPECT_EQ(finished[irp], STATUS_DELETE_PENDING);
  // Later requests are refused at once with the same status.
  IRP* late = QueuedRequest(ext);
  StartPacket(&ext->Queues[5], ext->DeviceObject, late, CancelNothing);
  EXPECT_EQ(finished[late], STATUS_DELETE_PENDING);
}

// The test takes the remove lock in place of a request that is still running. Removal must then
// block before it detaches the device, and go on once that one hold is released.
TEST_F(DevicePnp, RemovalWaitsForTheRequestInsideTheDriver) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* instrument = PlugAndStart();
  UsbDeviceExtension* ext = Extension(instrument);
  ASSERT_EQ(RemoveLockAcquire(&ext->Lock), STATUS_SUCCESS);  // a request in progress
  bool deviceStillThereWhileWaiting = false;
  int waits = 0;
  wdm::SetWaitHook([&] {
    // The first wait releases the lock and reports progress; a second wait would return false.
    // Exactly one wait is expected, so the refused acquire inside the hook must not leave a hold
    // behind that removal would have to wait for.
    if (waits++ > 0) return false;
    deviceStillThereWhileWaiting = instrument->PhysicalDevice()->AttachedDevice != nullptr;
    EXPECT_EQ(RemoveLockAcquire(&ext->Lock), STATUS_DELETE_PENDING);  // no new request gets in
    RemoveLockRelease(&ext->Lock);  // the request finishes
    return true;
  });
  ASSERT_EQ(wdm::pnp::Remove(instrument->PhysicalDevice()), STATUS_SUCCESS);
  EXPECT_EQ(waits, 1);
  EXPECT_TRUE(deviceStillThereWhileWaiting);
  EXPECT_EQ(instrument->PhysicalDevice()->AttachedDevice, nullptr);
  EXPECT_EQ(wdm::FindNamedDevice(u"\\DosDevices\\HVUSB-0"), nullptr);
}

TEST_F(DevicePnp, RemovalDuringRemovalIsRefusedAtTheLock) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* instrument = PlugAndStart();
  // Sets the flag by hand, without a removal running, to reach the refusal alone. It is cleared
  // again afterwards so that later requests are not turned away in the same manner.
  Extension(instrument)->Lock.Removing = TRUE;
  EXPECT_EQ(wdm::pnp::Send(instrument->PhysicalDevice(), IRP_MN_QUERY_REMOVE_DEVICE), STATUS_DELETE_PENDING);
  Extension(instrument)->Lock.Removing = FALSE;
}

}  // namespace
