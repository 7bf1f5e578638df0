/*
 * Sends power requests through the driver's stack on a simulated instrument and checks their
 * order, the resulting power states and the fate of pipe requests meanwhile. The fixture plugs one
 * instrument and acquires it through an open handle. Requests are sent without waiting, so a test
 * can look at the state between sending and completion; deferred work runs only when the test
 * calls RunWorkItems. The instrument's powerLog records what reached the bottom of the stack and
 * is compared with entries built by SetSystem and SetDevice. The action table of the power machine
 * is tested on its own.
 */
#include <vector>

#include "driver/HvusbTestFixture.h"
#include "driver/controls/IoControlCodes.h"
#include "platform/wdm/kernel/IoManager.h"
#include "driver/generic/GenericPowerMachine.h"
#include "platform/wdm/pnp/Power.h"

namespace {

using hvusb_test::HvusbTest;
using Entry = wdm::UsbInstrument::PowerRequest;

Entry SetSystem(SYSTEM_POWER_STATE s) { return {IRP_MN_SET_POWER, SystemPowerState, static_cast<ULONG>(s)}; }
Entry SetDevice(DEVICE_POWER_STATE d) { return {IRP_MN_SET_POWER, DevicePowerState, static_cast<ULONG>(d)}; }

// A request sent to the top of the instrument's stack without waiting.
struct Sent {
  // The request writes to this event and status when it completes, so a Sent must stay in scope
  // until then.
  KEVENT event;
  IO_STATUS_BLOCK status{};
  // Reading the event's state neither waits nor resets it, so this can be asked at any point and
  // more than once.
  bool Done() { return KeReadStateEvent(&event) != 0; }
};

class PowerPolicy : public HvusbTest {
 protected:
  void SetUp() override {
    HvusbTest::SetUp();
    ASSERT_EQ(Load(), STATUS_SUCCESS);
    instrument_ = PlugAndStart();
    ext_ = Extension(instrument_);
    owner_ = Open("hvusb-0");
    ULONG token;
    // Device 0 is acquired through owner_, and the pipe requests below are sent on the same file
    // object.
    ASSERT_EQ(Control(owner_, IOCTL_HVUSB_PIPE_ACQUIRE, nullptr, 0, &token, 4), STATUS_SUCCESS);
  }

  void SendPower(Sent* s, UCHAR minor, POWER_STATE_TYPE type, ULONG state) {
    KeInitializeEvent(&s->event, NotificationEvent, FALSE);
    DEVICE_OBJECT* top = ext_->DeviceObject;
    IRP* irp = wdm::BuildFileRequest(IRP_MJ_POWER, top, nullptr, &s->event, &s->status);
    irp->RequestorMode = KernelMode;
    // A power request must start with this status, so that one which no driver handles is reported
    // as unsupported.
    irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
    IO_STACK_LOCATION* next = IoGetNextIrpStackLocation(irp);
    next->MinorFunction = minor;
    next->Parameters.Power.Type = type;
    // The state is a union, and Type tells the receiver which member to read.
    if (type == SystemPowerState) next->Parameters.Power.State.SystemState = static_cast<SYSTEM_POWER_STATE>(state);
    else next->Parameters.Power.State.DeviceState = static_cast<DEVICE_POWER_STATE>(state);
    // Older systems require PoCallDriver for power requests, since it lets the power manager keep
    // them in order.
    PoCallDriver(top, irp);
  }
  // The Sent lives on this stack frame, so the request has to be complete before the return; the
  // work items are run first for the parts that were deferred.
  NTSTATUS System(SYSTEM_POWER_STATE state, UCHAR minor = IRP_MN_SET_POWER) {
    Sent s;
    SendPower(&s, minor, SystemPowerState, state);
    wdm::RunWorkItems();
    EXPECT_TRUE(s.Done());
    return s.status.Status;
  }

  void Write(Sent* s, UCHAR* byte) {
    KeInitializeEvent(&s->event, NotificationEvent, FALSE);
    ULONG pipe = 3;
    // The pipe number travels as the input buffer, and the data byte takes the place of the output
    // buffer even though this is a write.
    IRP* irp = wdm::BuildControlRequest(IOCTL_HVUSB_PIPE_WRITE, ext_->DeviceObject,
                                        static_cast<FILE_OBJECT*>(win32::FileObjectOf(owner_)), &pipe, 4, byte, 1,
                                        false, &s->event, &s->status);
    IoCallDriver(ext_->DeviceObject, irp);
  }

  wdm::UsbInstrument* instrument_ = nullptr;
  UsbDeviceExtension* ext_ = nullptr;
  HANDLE owner_ = INVALID_HANDLE_VALUE;
};

TEST_F(PowerPolicy, SleepLeavesTheDeviceInD3AndWakeInD0WithThePipesWorkingAgain) {
  int written = 0;
  // The counter shows whether data reached the instrument, apart from whether the request was
  // completed.
  instrument_->onBulkOut = [&](UCHAR, const UCHAR*, ULONG) { ++written; };
  ASSERT_EQ(System(PowerSystemSleeping3), STATUS_SUCCESS);
  // Wake is off: D3 is requested before the system request goes down.
  EXPECT_EQ(instrument_->powerLog, (std::vector<Entry>{SetDevice(PowerDeviceD3), SetSystem(PowerSystemSleeping3)}));
  EXPECT_EQ(ext_->Generic->DevicePower, PowerDeviceD3);
  EXPECT_EQ(ext_->Generic->SystemPower, PowerSystemSleeping3);
  EXPECT_EQ(wdm::ReportedDevicePower(ext_->DeviceObject), PowerDeviceD3) << "the power manager is told";

  // A pipe request waits in its queue while the device sleeps.
  UCHAR byte = 5;
  Sent write;
  Write(&write, &byte);
  EXPECT_FALSE(write.Done());
  EXPECT_EQ(written, 0);

  // Wake: the system request goes down first, then D0, and the system
  // request completes last.
  Sent wake;
  // It starts as true so that the check below also fails when no device request arrives at all.
  bool systemDoneBeforeD0 = true;
  instrument_->onPower = [&](const IO_STACK_LOCATION& s) {
    if (s.Parameters.Power.Type == DevicePowerState) systemDoneBeforeD0 = wake.Done();
    return STATUS_SUCCESS;
  };
  // System() would return only after completion, but here the callback has to see the request
  // while it is still pending.
  SendPower(&wake, IRP_MN_SET_POWER, SystemPowerState, PowerSystemWorking);
  wdm::RunWorkItems();
  ASSERT_TRUE(wake.Done());
  EXPECT_EQ(wake.status.Status, STATUS_SUCCESS);
  EXPECT_FALSE(systemDoneBeforeD0);
  EXPECT_EQ(instrument_->powerLog,
            (std::vector<Entry>{SetDevice(PowerDeviceD3), SetSystem(PowerSystemSleeping3), SetSystem(PowerSystemWorking),
                                SetDevice(PowerDeviceD0)}));
  EXPECT_EQ(ext_->Generic->DevicePower, PowerDeviceD0);
  EXPECT_EQ(wdm::ReportedDevicePower(ext_->DeviceObject), PowerDeviceD0);
  ASSERT_TRUE(write.Done()) << "the queues run again in D0";
  EXPECT_EQ(write.status.Status, STATUS_SUCCESS);
  EXPECT_EQ(written, 1);

  // The legacy system skips the device request for the state already held.
  ASSERT_EQ(System(PowerSystemWorking), STATUS_SUCCESS);
  // Four entries were logged before. Only the system request is added, with no second D0 behind
  // it.
  EXPECT_EQ(instrument_->powerLog.size(), 5u);
  EXPECT_EQ(instrument_->powerLog.back(), SetSystem(PowerSystemWorking));
  EXPECT_EQ(wdm::PowerRequestsStarted() > 0, true);
}

// A read is held at the instrument while D3 is requested and a write follows. The read must finish
// before D3 goes down, and the write must stay queued until D0.
TEST_F(PowerPolicy, ADevicePowerDownWaitsForTheBusyPipeQueue) {
  // A read in flight on pipe 2: the instrument has nothing to send yet.
  Sent read;
  UCHAR in = 0, out = 9;
  KeInitializeEvent(&read.event, NotificationEvent, FALSE);
  ULONG pipe = 2;
  IRP* irp = wdm::BuildControlRequest(IOCTL_HVUSB_PIPE_READ, ext_->DeviceObject,
                                      static_cast<FILE_OBJECT*>(win32::FileObjectOf(owner_)), &pipe, 4, &in, 1, false,
                                      &read.event, &read.status);
  IoCallDriver(ext_->DeviceObject, irp);
  ASSERT_EQ(instrument_->HeldBulkCount(), 1u);

  Sent d3, write;
  SendPower(&d3, IRP_MN_SET_POWER, DevicePowerState, PowerDeviceD3);
  Write(&write, &out);
  EXPECT_FALSE(d3.Done());
  EXPECT_TRUE(instrument_->powerLog.empty()) << "the device request waits for the busy queue";
  // The count is noted with the read in flight, so an early start of the write would show as one
  // more transfer.
  size_t transfers = instrument_->bulkLog.size();

  // The arriving byte completes the held read, which is what the power request was waiting for.
  instrument_->QueueBulkIn(0x81, {42});
  ASSERT_TRUE(read.Done());
  EXPECT_EQ(in, 42);
  // The queue fell idle at dispatch level: the legacy system's power call
  // goes through a work item.
  EXPECT_FALSE(d3.Done());
  EXPECT_EQ(wdm::RunWorkItems(), 1u);
  ASSERT_TRUE(d3.Done());
  EXPECT_EQ(d3.status.Status, STATUS_SUCCESS);
  EXPECT_EQ(instrument_->powerLog, (std::vector<Entry>{SetDevice(PowerDeviceD3)}));
  // The device is now in D3. The end of the read must not have released the write that was queued
  // behind it.
  EXPECT_FALSE(write.Done());
  EXPECT_EQ(instrument_->bulkLog.size(), transfers);

  Sent d0;
  SendPower(&d0, IRP_MN_SET_POWER, DevicePowerState, PowerDeviceD0);
  wdm::RunWorkItems();
  ASSERT_TRUE(d0.Done());
  ASSERT_TRUE(write.Done());
  EXPECT_EQ(write.status.Status, STATUS_SUCCESS);
  // Each hold on the queue must have been matched by a release, otherwise it would stay stopped in
  // D0.
  EXPECT_EQ(ext_->Queues[1].StallCount, 0);
}

TEST_F(PowerPolicy, WakeEnabledSetsTheFloorAndTheWaitWakeIsCompletedOnce) {
  instrument_->capabilities.SystemWake = PowerSystemSleeping3;
  instrument_->capabilities.DeviceWake = PowerDeviceD2;
  // The mapped state for this sleep, D1, differs from the wake state D2, so the result below shows
  // which of the two was used.
  instrument_->capabilities.DeviceState[PowerSystemSleeping3] = PowerDeviceD1;
  DEVICE_CAPABILITIES caps{};
  // The sender of a capabilities query has to fill in Size and Version itself.
  caps.Size = sizeof caps;
  caps.Version = 1;
  // The query is sent again so that the changed values pass up through the driver.
  ASSERT_EQ(wdm::pnp::Send(instrument_->PhysicalDevice(), IRP_MN_QUERY_CAPABILITIES,
                           [&](IO_STACK_LOCATION& s) { s.Parameters.DeviceCapabilities.Capabilities = &caps; }),
            STATUS_SUCCESS);
  WdmGenericExtension* generic = ext_->Generic;

  // Armed, then cancelled: the canceller and the completion meet once.
  ASSERT_EQ(GenericWaitWake(generic, 0), STATUS_SUCCESS);
  EXPECT_EQ(instrument_->HeldWaitWakeCount(), 1u);
  EXPECT_EQ(GenericWaitWake(generic, 1), STATUS_SUCCESS);
  EXPECT_EQ(instrument_->HeldWaitWakeCount(), 0u);
  // Both fields must be cleared after the cancel, so that the request can be armed again below.
  EXPECT_EQ(generic->WaitWakeOutstanding, 0);
  EXPECT_EQ(generic->WaitWakeIrp, nullptr);

  // Armed, then the instrument wakes the system: D0 is requested and the
  // request armed again.
  ASSERT_EQ(GenericWaitWake(generic, 0), STATUS_SUCCESS);
  instrument_->Wake();
  wdm::RunWorkItems();
  EXPECT_EQ(instrument_->HeldWaitWakeCount(), 1u);
  ASSERT_FALSE(instrument_->powerLog.empty());
  // The new wait request is the last entry, so it went down after the other requests caused by the
  // wake.
  EXPECT_EQ(instrument_->powerLog.back().minor, IRP_MN_WAIT_WAKE);

  // With wake on, a query deeper than the wake state is refused, and sleep
  // goes no deeper than the device's wake state allows.
  EXPECT_EQ(System(PowerSystemHibernate, IRP_MN_QUERY_POWER), STATUS_INVALID_DEVICE_STATE);
  instrument_->powerLog.clear();
  ASSERT_EQ(System(PowerSystemSleeping3), STATUS_SUCCESS);
  // The same sleep led to D3 in the first test, where wake was off; now the device stops at D2.
  EXPECT_EQ(instrument_->powerLog, (std::vector<Entry>{SetDevice(PowerDeviceD2), SetSystem(PowerSystemSleeping3)}));
  ASSERT_EQ(System(PowerSystemWorking), STATUS_SUCCESS);
  EXPECT_EQ(generic->DevicePower, PowerDeviceD0);
}

// Each row gives a state, an event and the action expected for the pair. Pairs without an action
// answer 0, and so do the tried values past the table, such as state 15 or event 3.
TEST(PowerMachine, TheActionTableAndItsGaps) {
  struct Row {
    ULONG state, event, action;
  };
  const Row rows[] = {{0, 0, 1},  {0, 1, 0},  {1, 1, 4},   {2, 2, 10}, {3, 2, 11}, {4, 1, 5},  {5, 1, 12},
                      {6, 1, 8},  {7, 2, 14}, {8, 2, 15},  {9, 1, 16}, {10, 1, 18}, {11, 2, 2}, {12, 2, 20},
                      {13, 2, 22}, {11, 1, 0}, {14, 0, 0}, {15, 0, 0},  {0, 3, 0}};
  // The state and event are printed with a mismatch, since all rows share this one check.
  for (const Row& r : rows) EXPECT_EQ(GenericPowerAction(r.state, r.event), r.action) << r.state << " " << r.event;
}

}  // namespace
