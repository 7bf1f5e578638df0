// The generic layer under a minimal function driver of its own, for the
// options the bus driver does not use: special-file usage, query routines,
// pending controls, idle detection from "PowerSettings", the query-power routine.
#include <map>
#include <memory>

#include "driver/generic/GenericExtension.h"
#include "driver/generic/Requests.h"
#include "platform/wdm/kernel/KernelTestFixture.h"
#include "platform/wdm/pnp/PnpManager.h"
#include "platform/wdm/kernel/Registry.h"
#include "platform/wdm/usb/UsbInstrument.h"

namespace {

// Exercises the generic layer's PnP, power and pending-control paths through a small function
// driver stacked on a UsbInstrument's physical device. The dispatch routines and callbacks find
// this extension through Of, so what a test puts in okayToStop and okayToPower is the answer the
// layer gets when it asks. A test calls Add to build the device, starts it where the path needs a
// started device, then sends requests and checks the returned status together with the layer's own
// fields. TearDown removes a device that is still attached, and DeleteOnRemove then deletes it
// along with this extension.
struct TestExtension {
  WdmGenericExtension generic;
  IrpQueue queue;
  bool okayToStop;
  bool okayToPower;
  int stops;
};

TestExtension* Of(DEVICE_OBJECT* device) { return static_cast<TestExtension*>(device->DeviceExtension); }

NTSTATUS StartOk(DEVICE_OBJECT*, void*, void*) { return STATUS_SUCCESS; }
// Lets a test prove that a refused query did not run the stop routine.
void CountStop(DEVICE_OBJECT* device, BOOLEAN) { ++Of(device)->stops; }
// Detaches first, because the lower device pointer lives in the extension and IoDeleteDevice ends
// the extension's life together with the device.
void DeleteOnRemove(DEVICE_OBJECT* device) {
  IoDetachDevice(Of(device)->generic.LowerDevice);
  IoDeleteDevice(device);
}
BOOLEAN AskStop(DEVICE_OBJECT* device) { return Of(device)->okayToStop; }
BOOLEAN AskPower(DEVICE_OBJECT* device, DEVICE_POWER_STATE) { return Of(device)->okayToPower; }
// The tests watch only the queue's StallCount and put no request into it, so there is nothing to
// start.
void StartIoNothing(DEVICE_OBJECT*, IRP*) {}

NTSTATUS Pnp(DEVICE_OBJECT* device, IRP* irp) { return GenericDispatchPnp(&Of(device)->generic, irp); }
NTSTATUS Power(DEVICE_OBJECT* device, IRP* irp) { return GenericDispatchPower(&Of(device)->generic, irp); }
NTSTATUS Control(DEVICE_OBJECT* device, IRP* irp) { return GenericQueuePendingControl(&Of(device)->generic, irp); }

class GenericPnp : public wdm::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    instrument = std::make_unique<wdm::UsbInstrument>();
    driver = wdm::CreateDriverObject(u"\\Driver\\GenericTest");
    driver->MajorFunction[IRP_MJ_PNP] = Pnp;
    driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = Control;
    driver->MajorFunction[IRP_MJ_POWER] = Power;
  }
  void TearDown() override {
    // The removal has to come before the instrument is reset, since the test device is still
    // attached to the instrument's physical device. A test that never called Add has nothing
    // attached and skips it.
    if (instrument->PhysicalDevice()->AttachedDevice) wdm::pnp::Remove(instrument->PhysicalDevice());
    instrument.reset();
    wdm::DeleteDriverObject(driver);
    KernelTest::TearDown();
  }
  // Does the work of an AddDevice routine: create, attach, configure, then open the device for
  // requests. The returned extension belongs to the device and is gone after the removal.
  TestExtension* Add(ULONG flags) {
    DEVICE_OBJECT* device;
    IoCreateDevice(driver, sizeof(TestExtension), nullptr, FILE_DEVICE_UNKNOWN, 0, FALSE, &device);
    TestExtension* ext = Of(device);
    // IoCreateDevice hands out a zeroed extension, which would make both ask routines refuse, so
    // consent is set here and a test withdraws it when it wants a refusal.
    ext->okayToStop = true;
    ext->okayToPower = true;
    DEVICE_OBJECT* lower = IoAttachDeviceToDeviceStack(device, instrument->PhysicalDevice());
    GenericConfig config{};
    config.Size = sizeof config;
    config.DeviceObject = device;
    config.PhysicalDevice = instrument->PhysicalDevice();
    config.LowerDevice = lower;
    config.Queue = &ext->queue;
    config.QueueStartIo = StartIoNothing;
    config.StartDevice = StartOk;
    config.StopDevice = CountStop;
    config.RemoveDevice = DeleteOnRemove;
    config.Flags = flags;
    config.OkayToStop = AskStop;
    config.QueryPower = AskPower;
    EXPECT_EQ(InitializeGenericExtension(&ext->generic, &config), STATUS_SUCCESS);
    // The I/O manager clears this flag only for devices created in DriverEntry; one created later
    // must clear it itself once it is ready.
    device->Flags &= ~DO_DEVICE_INITIALIZING;
    return ext;
  }
  // With inPath true the device joins the path of such a file, with false it leaves it; the paging
  // test sends both to bring PagingCount up and down again.
  NTSTATUS Usage(DEVICE_USAGE_NOTIFICATION_TYPE type, bool inPath) {
    return wdm::pnp::Send(instrument->PhysicalDevice(), IRP_MN_DEVICE_USAGE_NOTIFICATION,
                          [&](IO_STACK_LOCATION& stack) {
                            stack.Parameters.UsageNotification.InPath = inPath;
                            stack.Parameters.UsageNotification.Type = type;
                          });
  }
  // The state bits come back through the request's information value, which starts at 0, so 0
  // means that no driver in the stack set a bit.
  ULONG DeviceState() {
    ULONG_PTR bits = 0;
    wdm::pnp::Send(instrument->PhysicalDevice(), IRP_MN_QUERY_PNP_DEVICE_STATE, {}, &bits);
    return static_cast<ULONG>(bits);
  }
  std::unique_ptr<wdm::UsbInstrument> instrument;
  DRIVER_OBJECT* driver = nullptr;
};

TEST_F(GenericPnp, PagingFileKeepsTheDeviceFromStoppingAndFromPowerPaging) {
  TestExtension* ext = Add(GENERIC_USAGE_PAGING);
  DEVICE_OBJECT* device = ext->generic.DeviceObject;
  EXPECT_EQ(Usage(DeviceUsageTypePaging, true), STATUS_DEVICE_NOT_READY);  // not started yet
  ASSERT_EQ(wdm::pnp::Start(instrument->PhysicalDevice()), STATUS_SUCCESS);
  EXPECT_EQ(Usage(DeviceUsageTypeDumpFile, true), STATUS_UNSUCCESSFUL);  // flag not given
  ASSERT_EQ(Usage(DeviceUsageTypePaging, true), STATUS_SUCCESS);
  EXPECT_EQ(ext->generic.PagingCount, 1);
  EXPECT_FALSE(device->Flags & DO_POWER_PAGABLE);
  // The usage count of 1 shows up in two places: as this state bit and as the refused stop query
  // below. Both must disappear once the count is back at 0.
  EXPECT_EQ(DeviceState(), PNP_DEVICE_NOT_DISABLEABLE);
  EXPECT_EQ(wdm::pnp::Send(instrument->PhysicalDevice(), IRP_MN_QUERY_STOP_DEVICE), STATUS_UNSUCCESSFUL);
  ASSERT_EQ(Usage(DeviceUsageTypePaging, false), STATUS_SUCCESS);
  EXPECT_TRUE(device->Flags & DO_POWER_PAGABLE);
  EXPECT_EQ(DeviceState(), 0u);
  EXPECT_EQ(wdm::pnp::Send(instrument->PhysicalDevice(), IRP_MN_QUERY_STOP_DEVICE), STATUS_SUCCESS);
  EXPECT_EQ(ext->generic.PnpState, PnpStopPending);
}

TEST_F(GenericPnp, QueryStopRoutineSaysNo) {
  TestExtension* ext = Add(0);
  ASSERT_EQ(wdm::pnp::Start(instrument->PhysicalDevice()), STATUS_SUCCESS);
  ext->okayToStop = false;
  EXPECT_EQ(wdm::pnp::Send(instrument->PhysicalDevice(), IRP_MN_QUERY_STOP_DEVICE), STATUS_UNSUCCESSFUL);
  EXPECT_EQ(ext->generic.PnpState, PnpWorking);
  // A refusal must leave the queue running, as no cancel-stop request follows here that could undo
  // a stall.
  EXPECT_EQ(ext->queue.StallCount, 0);
  EXPECT_EQ(ext->stops, 0);
}

// Final status by request address. The requests are already freed when a test looks here, so the
// pointers serve only as keys and must not be followed.
std::map<IRP*, NTSTATUS> finished;

// Plays the part of the I/O manager: it allocates a request, and the final completion records the
// status before freeing it. With STATUS_PENDING the caller may still use the pointer; with any
// other status it is only a key into finished.
NTSTATUS SendControl(DEVICE_OBJECT* device, IRP** sent) {
  IRP* irp = IoAllocateIrp(device->StackSize, FALSE);
  irp->FinalCompletion = [](IRP* done) {
    finished[done] = done->IoStatus.Status;
    IoFreeIrp(done);
  };
  IoGetNextIrpStackLocation(irp)->MajorFunction = IRP_MJ_DEVICE_CONTROL;
  *sent = irp;
  return IoCallDriver(device, irp);
}

TEST_F(GenericPnp, PendingControlsAreCancelledOnceAndRefusedOnceAborted) {
  TestExtension* ext = Add(GENERIC_PENDING_CONTROLS);
  DEVICE_OBJECT* device = ext->generic.DeviceObject;
  finished.clear();
  IRP *a, *b, *c;
  EXPECT_EQ(SendControl(device, &a), STATUS_PENDING);
  EXPECT_EQ(SendControl(device, &b), STATUS_PENDING);
  EXPECT_EQ(SendControl(device, &c), STATUS_PENDING);
  EXPECT_TRUE(IoCancelIrp(b));
  EXPECT_EQ(finished[b], STATUS_CANCELLED);
  ASSERT_TRUE(GenericTakePendingControl(&ext->generic, c));  // the driver completes one itself
  CompleteRequest(c, STATUS_SUCCESS);
  // The status given here is for controls that arrive later. The one still waiting, a, ends with
  // STATUS_CANCELLED, while b and c have left the list and must not be completed a second time.
  GenericCancelPendingControls(&ext->generic, STATUS_DELETE_PENDING);
  EXPECT_EQ(finished[a], STATUS_CANCELLED);
  EXPECT_EQ(finished[c], STATUS_SUCCESS);
  // This request may be given the address of a freed one and overwrite its entry, so the results
  // of a, b and c are checked before it is sent.
  IRP* late;
  EXPECT_EQ(SendControl(device, &late), STATUS_DELETE_PENDING);
  EXPECT_EQ(finished[late], STATUS_DELETE_PENDING);
}

TEST_F(GenericPnp, PowerSettingsRegisterIdleDetectionOnlyWithTheFlag) {
  // Two little-endian ULONGs: 30 for conservation and 60 for performance.
  std::vector<UCHAR> settings = {30, 0, 0, 0, 60, 0, 0, 0};
  wdm::registry::SetValue(wdm::registry::DeviceKeyPath(instrument->PhysicalDevice()), u"PowerSettings", REG_BINARY,
                          settings);
  TestExtension* ext = Add(GENERIC_IDLE_DETECTION);
  ASSERT_EQ(wdm::pnp::Start(instrument->PhysicalDevice()), STATUS_SUCCESS);
  EXPECT_EQ(ext->generic.IdleConservation, 30u);
  EXPECT_EQ(ext->generic.IdlePerformance, 60u);
  EXPECT_NE(ext->generic.IdleCounter, nullptr);
  EXPECT_EQ(GenericWaitWake(&ext->generic, 0), STATUS_INVALID_DEVICE_REQUEST);  // no wake states reported
}

TEST_F(GenericPnp, ShortPowerSettingsAreIgnored) {
  // Four bytes hold one time-out where two are needed, so not even the 30 may be taken over.
  wdm::registry::SetValue(wdm::registry::DeviceKeyPath(instrument->PhysicalDevice()), u"PowerSettings", REG_BINARY,
                          {30, 0, 0, 0});
  TestExtension* ext = Add(GENERIC_IDLE_DETECTION);
  ASSERT_EQ(wdm::pnp::Start(instrument->PhysicalDevice()), STATUS_SUCCESS);
  EXPECT_EQ(ext->generic.IdleCounter, nullptr);
  EXPECT_EQ(ext->generic.IdleConservation, 0u);
}

// A value longer than two time-outs is read by its first two, not taken from
// a buffer the registry never filled.
TEST_F(GenericPnp, LongPowerSettingsAreReadByTheirFirstTwoTimeOuts) {
  // Sixteen bytes hold four numbers; 30 and 60 count, 7 and 9 must have no effect.
  std::vector<UCHAR> settings = {30, 0, 0, 0, 60, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0};
  wdm::registry::SetValue(wdm::registry::DeviceKeyPath(instrument->PhysicalDevice()), u"PowerSettings", REG_BINARY,
                          settings);
  TestExtension* ext = Add(GENERIC_IDLE_DETECTION);
  ASSERT_EQ(wdm::pnp::Start(instrument->PhysicalDevice()), STATUS_SUCCESS);
  EXPECT_EQ(ext->generic.IdleConservation, 30u);
  EXPECT_EQ(ext->generic.IdlePerformance, 60u);
  EXPECT_NE(ext->generic.IdleCounter, nullptr);
}

// The power state is a union, so the type decides which member the number is written to.
NTSTATUS PowerRequest(DEVICE_OBJECT* pdo, UCHAR minor, POWER_STATE_TYPE type, ULONG state) {
  return wdm::pnp::SendRequest(pdo, IRP_MJ_POWER, minor, [&](IO_STACK_LOCATION& s) {
    s.Parameters.Power.Type = type;
    if (type == SystemPowerState) s.Parameters.Power.State.SystemState = static_cast<SYSTEM_POWER_STATE>(state);
    else s.Parameters.Power.State.DeviceState = static_cast<DEVICE_POWER_STATE>(state);
  });
}

TEST_F(GenericPnp, PowerQueriesAskTheRoutineAndTakeALowerInvalidParameterAsYes) {
  TestExtension* ext = Add(0);
  DEVICE_OBJECT* pdo = instrument->PhysicalDevice();
  ASSERT_EQ(wdm::pnp::Start(pdo), STATUS_SUCCESS);
  ext->okayToPower = false;
  EXPECT_EQ(PowerRequest(pdo, IRP_MN_QUERY_POWER, DevicePowerState, PowerDeviceD3), STATUS_UNSUCCESSFUL);
  // The system query makes the layer send a device query of its own; the routine refuses that one,
  // and the refusal comes back as the answer to the system query.
  EXPECT_EQ(PowerRequest(pdo, IRP_MN_QUERY_POWER, SystemPowerState, PowerSystemSleeping3), STATUS_UNSUCCESSFUL);
  EXPECT_EQ(ext->queue.StallCount, 0) << "a refused query restarts the queues";
  EXPECT_TRUE(instrument->powerLog.empty()) << "nothing reached the bus";

  ext->okayToPower = true;
  // From here the lower driver answers queries with STATUS_INVALID_PARAMETER, which the layer must
  // turn into consent.
  instrument->onPower = [](const IO_STACK_LOCATION& s) {
    return s.MinorFunction == IRP_MN_QUERY_POWER ? STATUS_INVALID_PARAMETER : STATUS_SUCCESS;
  };
  EXPECT_EQ(PowerRequest(pdo, IRP_MN_QUERY_POWER, DevicePowerState, PowerDeviceD3), STATUS_SUCCESS);
  EXPECT_EQ(ext->queue.StallCount, 1) << "stalled until the set request";
  EXPECT_EQ(PowerRequest(pdo, IRP_MN_SET_POWER, DevicePowerState, PowerDeviceD3), STATUS_SUCCESS);
  // The set request finds the queues already stalled by the query and must not stall them twice,
  // or the single restart at D0 would leave the count at 1.
  EXPECT_EQ(ext->queue.StallCount, 1);
  EXPECT_EQ(PowerRequest(pdo, IRP_MN_SET_POWER, DevicePowerState, PowerDeviceD0), STATUS_SUCCESS);
  EXPECT_EQ(ext->queue.StallCount, 0);
  EXPECT_EQ(ext->generic.DevicePower, PowerDeviceD0);
}

}  // namespace
