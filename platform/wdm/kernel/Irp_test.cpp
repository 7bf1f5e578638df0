/*
 * Sends requests through a small stack of two devices, and also drives single requests directly,
 * to check completion order, pending, cancelling, buffered copies, misuse reports and failure
 * injection. The routines append 0 for the upper dispatch, 1 for the lower dispatch and 2 for the
 * upper completion to a shared list, whose order the tests compare. Shared variables choose the
 * lower driver's answer, and the fixture resets them before each test.
 */
#include <vector>

#include "platform/wdm/kernel/IoManager.h"
#include "platform/wdm/kernel/KernelTestFixture.h"
#include "platform/wdm/kernel/Pool.h"

namespace {

using ::testing::ElementsAre;

// A two-device stack: an upper driver that records its completion routine and
// a lower driver whose answer each test chooses.
struct Stack {
  DRIVER_OBJECT* driver;
  DEVICE_OBJECT* lower = nullptr;
  DEVICE_OBJECT* upper = nullptr;

  Stack() {
    driver = wdm::CreateDriverObject(u"\\Driver\\Test");
    IoCreateDevice(driver, 0, nullptr, FILE_DEVICE_UNKNOWN, 0, FALSE, &lower);
    IoCreateDevice(driver, 0, nullptr, FILE_DEVICE_UNKNOWN, 0, FALSE, &upper);
    IoAttachDeviceToDeviceStack(upper, lower);
  }
  // The upper device is detached from the lower one before either is deleted, and the driver
  // object goes last because both devices belong to it.
  ~Stack() {
    IoDetachDevice(lower);
    IoDeleteDevice(upper);
    IoDeleteDevice(lower);
    wdm::DeleteDriverObject(driver);
  }
};

std::vector<int> calls;
NTSTATUS lowerAnswer = STATUS_SUCCESS;
bool lowerPends = false;
// The request that LowerDispatch left pending, kept for the wait hook to complete.
IRP* held = nullptr;

NTSTATUS LowerDispatch(DEVICE_OBJECT*, IRP* irp) {
  calls.push_back(1);
  if (lowerPends) {
    // IoCompleteRequest later turns this mark into PendingReturned for the routine above.
    IoMarkIrpPending(irp);
    held = irp;
    return STATUS_PENDING;
  }
  irp->IoStatus.Status = lowerAnswer;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  // The answer comes from the variable because completion may already have freed the request.
  return lowerAnswer;
}

NTSTATUS UpperDone(DEVICE_OBJECT* device, IRP* irp, void* context) {
  calls.push_back(2);
  EXPECT_EQ(device, static_cast<Stack*>(context)->upper);
  // IoCompleteRequest carries the mark up only when no routine ran, so this routine must do it.
  if (irp->PendingReturned) IoMarkIrpPending(irp);
  return STATUS_SUCCESS;
}

// The copy gives the lower driver the same major function and parameters. Argument1 carries the
// Stack, which UpperDone uses to check its device.
NTSTATUS UpperDispatch(DEVICE_OBJECT* device, IRP* irp) {
  calls.push_back(0);
  IoCopyCurrentIrpStackLocationToNext(irp);
  IoSetCompletionRoutine(irp, UpperDone, IoGetCurrentIrpStackLocation(irp)->Parameters.Others.Argument1, TRUE, TRUE,
                         TRUE);
  return IoCallDriver(device->AttachedTo, irp);
}

class IrpTest : public wdm::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    calls.clear();
    lowerAnswer = STATUS_SUCCESS;
    lowerPends = false;
    held = nullptr;
  }
};

NTSTATUS SendThrough(Stack& stack) {
  for (auto& f : stack.driver->MajorFunction) f = nullptr;
  // Both devices share one driver object and so one dispatch entry. Only the upper device has
  // AttachedTo set, which tells the two apart.
  stack.driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = [](DEVICE_OBJECT* d, IRP* i) {
    return d->AttachedTo ? UpperDispatch(d, i) : LowerDispatch(d, i);
  };
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  IO_STATUS_BLOCK status{};
  IRP* irp = wdm::BuildControlRequest(0x222000, stack.upper, nullptr, nullptr, 0, nullptr, 0, false, &event, &status);
  // This must happen before the send, while the upper driver's location is still the next one.
  IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1 = &stack;
  return wdm::CallAndWait(stack.upper, irp, &event, &status);
}

// STATUS_DEVICE_BUSY is an error, so this also shows that the routine runs on failure and that the
// status reaches the caller unchanged.
TEST_F(IrpTest, CompletionRoutinesRunBottomUpWithTheUpperDevice) {
  Stack stack;
  lowerAnswer = STATUS_DEVICE_BUSY;
  EXPECT_EQ(SendThrough(stack), STATUS_DEVICE_BUSY);
  EXPECT_THAT(calls, ElementsAre(0, 1, 2));
}

TEST_F(IrpTest, PendingRequestCompletesThroughTheWaitHook) {
  Stack stack;
  lowerPends = true;
  // CallAndWait sees STATUS_PENDING and waits, and the hook then completes the request in place of
  // another thread. With nothing held it answers false, meaning no progress.
  wdm::SetWaitHook([] {
    if (!held) return false;
    IRP* irp = held;
    held = nullptr;
    irp->IoStatus.Status = STATUS_CANCELLED;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return true;
  });
  EXPECT_EQ(SendThrough(stack), STATUS_CANCELLED);
  EXPECT_THAT(calls, ElementsAre(0, 1, 2));
}

void CancelHeld(DEVICE_OBJECT*, IRP* irp) {
  // IoCancelIrp hands over the lock still held, so it is released with the saved level before the
  // request is completed.
  IoReleaseCancelSpinLock(irp->CancelIrql);
  irp->IoStatus.Status = STATUS_CANCELLED;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
}

TEST_F(IrpTest, CancelRunsTheCancelRoutineOnce) {
  IRP* irp = IoAllocateIrp(1, FALSE);
  IoSetCancelRoutine(irp, CancelHeld);
  bool done = false;
  irp->FinalCompletion = [](IRP* i) { *static_cast<bool*>(i->FinalContext) = true; IoFreeIrp(i); };
  irp->FinalContext = &done;
  // Moves onto the single location, since IoCancelIrp reads the device from the current location
  // and the completion has to walk up from it.
  IoSetNextIrpStackLocation(irp);
  EXPECT_TRUE(IoCancelIrp(irp));
  EXPECT_TRUE(done);
}

TEST_F(IrpTest, MisuseIsReportedNotFatal) {
  IRP* irp = IoAllocateIrp(1, FALSE);
  // This final step does not free the request, so the second completion finds it still alive but
  // already completed.
  irp->FinalCompletion = [](IRP*) {};
  IoSetNextIrpStackLocation(irp);
  irp->IoStatus.Status = STATUS_SUCCESS;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  IoFreeIrp(irp);
  void* block = ExAllocatePoolWithTag(NonPagedPool, 8, 1);
  ExFreePool(block);
  ExFreePool(block);
  KIRQL old;
  KeRaiseIrql(DISPATCH_LEVEL, &old);
  // One line causes the last two reports: paged pool is allocated at dispatch level and then freed
  // there.
  ExFreePool(ExAllocatePoolWithTag(PagedPool, 8, 1));
  KeLowerIrql(old);
  EXPECT_THAT(wdm::TakeViolations(), ElementsAre("request completed twice", "ExFreePool of a block that is not in use",
                                                 "paged pool allocated above APC level",
                                                 "pool freed above the allowed level"));
}

TEST_F(IrpTest, BufferedControlCopiesBackOnlyTheByteCount) {
  Stack stack;
  stack.driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = [](DEVICE_OBJECT*, IRP* irp) {
    auto* buffer = static_cast<UCHAR*>(irp->AssociatedIrp.SystemBuffer);
    EXPECT_EQ(buffer[0], 7);  // the input arrived in the shared system buffer
    buffer[0] = 9;
    buffer[1] = 9;
    irp->IoStatus.Status = STATUS_SUCCESS;
    // The driver writes two bytes but reports one, so only out[0] becomes 9 and out[1] keeps its
    // 0.
    irp->IoStatus.Information = 1;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_SUCCESS;
  };
  UCHAR in[2] = {7, 7}, out[2] = {0, 0};
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  IO_STATUS_BLOCK status{};
  IRP* irp = IoBuildDeviceIoControlRequest(0x222000, stack.lower, in, 2, out, 2, FALSE, &event, &status);
  EXPECT_EQ(wdm::CallAndWait(stack.lower, irp, &event, &status), STATUS_SUCCESS);
  EXPECT_EQ(status.Information, 1u);
  EXPECT_EQ(out[0], 9);
  EXPECT_EQ(out[1], 0);
}

TEST_F(IrpTest, FailureInjectionCountsFallibleCalls) {
  int before = wdm::FallibleCallCount();
  // The argument counts from zero, so the first allocation succeeds and the second fails.
  wdm::FailNthCall(1);
  void* first = ExAllocatePoolWithTag(NonPagedPool, 4, 1);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(ExAllocatePoolWithTag(NonPagedPool, 4, 1), nullptr);
  wdm::FailCall("IoAllocateIrp");
  EXPECT_EQ(IoAllocateIrp(1, FALSE), nullptr);
  // Failed calls count too: two pool allocations and one request make three.
  EXPECT_EQ(wdm::FallibleCallCount(), before + 3);
  ExFreePool(first);
}

}  // namespace
