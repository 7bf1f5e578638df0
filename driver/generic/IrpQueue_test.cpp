/*
 * Drives request queues through starting, stalling, cancelling, aborting and idle reporting, with
 * the test playing the driver. RecordStart notes each request given to StartIo, and the requests'
 * final completion stores their status in finished. FinishCurrent then stands for the hardware
 * being done and moves the queue on. The records are globals because the callbacks receive no
 * fixture pointer, so SetUp clears them for each test.
 */
#include "driver/generic/IrpQueue.h"

#include <map>
#include <vector>

#include "platform/wdm/kernel/KernelTestFixture.h"
#include "platform/wdm/kernel/Pool.h"

namespace {

using ::testing::ElementsAre;

std::vector<IRP*> started;
std::map<IRP*, NTSTATUS> finished;
// A cancel routine receives only the device and the request, so it finds its queue here.
IrpQueue* cancelQueue = nullptr;

void RecordStart(DEVICE_OBJECT*, IRP* irp) {
  EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
  started.push_back(irp);
}

void CancelFromQueue(DEVICE_OBJECT*, IRP* irp) { CancelQueuedRequest(cancelQueue, irp); }

IRP* NewRequest() {
  IRP* irp = IoAllocateIrp(1, FALSE);
  // Makes the first stack location current, as it would be in a dispatch routine, so that tests
  // can set its FileObject.
  IoSetNextIrpStackLocation(irp);
  // The request is freed here, so its pointer serves afterwards only as a key into finished.
  irp->FinalCompletion = [](IRP* done) {
    finished[done] = done->IoStatus.Status;
    IoFreeIrp(done);
  };
  return irp;
}

// The driver's side: finish the current request and start the next.
void FinishCurrent(IrpQueue* queue, IRP* irp) {
  irp->IoStatus.Status = STATUS_SUCCESS;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  StartNextPacket(queue, nullptr);
}

class IrpQueueTest : public wdm::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    started.clear();
    finished.clear();
    InitializeQueue(&queue, RecordStart);
    cancelQueue = &queue;
  }
  IrpQueue queue;
};

TEST_F(IrpQueueTest, StalledUntilRestartedThenOneAtATime) {
  IRP* a = NewRequest();
  IRP* b = NewRequest();
  StartPacket(&queue, nullptr, a, CancelFromQueue);
  EXPECT_TRUE(started.empty());  // a new queue waits for its device to start
  RestartRequests(&queue, nullptr);
  EXPECT_THAT(started, ElementsAre(a));
  StartPacket(&queue, nullptr, b, CancelFromQueue);
  EXPECT_THAT(started, ElementsAre(a));
  FinishCurrent(&queue, a);
  EXPECT_THAT(started, ElementsAre(a, b));
  FinishCurrent(&queue, b);
  // No request was current, hence the false answer.
  EXPECT_FALSE(StartNextPacket(&queue, nullptr));
  EXPECT_EQ(finished.size(), 2u);
}

TEST_F(IrpQueueTest, RestartWithoutAStallKeepsTheQueueRunningAndTheNextStallHolding) {
  RestartRequests(&queue, nullptr);  // the device starts
  RestartRequests(&queue, nullptr);  // and starts again after a stop that came without a query
  // The first restart took the count from 1 to 0, and the second left it there.
  EXPECT_EQ(queue.StallCount, 0);
  IRP* a = NewRequest();
  StartPacket(&queue, nullptr, a, CancelFromQueue);
  EXPECT_THAT(started, ElementsAre(a));
  FinishCurrent(&queue, a);
  StallRequests(&queue);
  IRP* b = NewRequest();
  StartPacket(&queue, nullptr, b, CancelFromQueue);
  // The stall holds b back although no request is current.
  EXPECT_THAT(started, ElementsAre(a));
  RestartRequests(&queue, nullptr);
  EXPECT_THAT(started, ElementsAre(a, b));
  FinishCurrent(&queue, b);
}

TEST_F(IrpQueueTest, CancelledWaitingRequestIsNeverStarted) {
  RestartRequests(&queue, nullptr);
  IRP* a = NewRequest();
  IRP* b = NewRequest();
  IRP* c = NewRequest();
  StartPacket(&queue, nullptr, a, CancelFromQueue);
  StartPacket(&queue, nullptr, b, CancelFromQueue);
  StartPacket(&queue, nullptr, c, CancelFromQueue);
  // Runs CancelFromQueue, which unlinks b, so finishing a starts c directly.
  EXPECT_TRUE(IoCancelIrp(b));
  EXPECT_EQ(finished[b], STATUS_CANCELLED);
  FinishCurrent(&queue, a);
  FinishCurrent(&queue, c);
  EXPECT_THAT(started, ElementsAre(a, c));
}

TEST_F(IrpQueueTest, RequestCancelledBeforeQueueingCompletesAtOnce) {
  IRP* a = NewRequest();
  // Stands for a cancellation that came before any cancel routine was set, so StartPacket itself
  // has to notice it.
  a->Cancel = TRUE;
  StartPacket(&queue, nullptr, a, CancelFromQueue);
  EXPECT_EQ(finished[a], STATUS_CANCELLED);
}

TEST_F(IrpQueueTest, AbortCompletesWaitingRequestsAndLeavesTheCurrent) {
  RestartRequests(&queue, nullptr);
  IRP* current = NewRequest();
  StartPacket(&queue, nullptr, current, CancelFromQueue);
  std::vector<IRP*> waiting{NewRequest(), NewRequest(), NewRequest()};
  for (IRP* irp : waiting) StartPacket(&queue, nullptr, irp, CancelFromQueue);
  AbortRequests(&queue, STATUS_DELETE_PENDING);
  for (IRP* irp : waiting) EXPECT_EQ(finished[irp], STATUS_DELETE_PENDING);
  // The current request is still with the driver, which must finish it.
  EXPECT_EQ(finished.count(current), 0u);
  IRP* late = NewRequest();
  StartPacket(&queue, nullptr, late, CancelFromQueue);
  // The abort status persists, so a request arriving later gets it too.
  EXPECT_EQ(finished[late], STATUS_DELETE_PENDING);
  FinishCurrent(&queue, current);
  // The stall count stayed 0 throughout, so accepting requests again is enough for the next one to
  // start at once.
  AllowRequests(&queue);
  IRP* again = NewRequest();
  StartPacket(&queue, nullptr, again, CancelFromQueue);
  EXPECT_EQ(started.back(), again);
  FinishCurrent(&queue, again);
}

TEST_F(IrpQueueTest, CleanupTakesOnlyTheFileObjectsRequests) {
  FILE_OBJECT mine{}, other{};
  IRP* a = NewRequest();
  IRP* b = NewRequest();
  IoGetCurrentIrpStackLocation(a)->FileObject = &mine;
  IoGetCurrentIrpStackLocation(b)->FileObject = &other;
  // The queue is still stalled, so both requests wait and only their file objects tell them apart.
  StartPacket(&queue, nullptr, a, CancelFromQueue);
  StartPacket(&queue, nullptr, b, CancelFromQueue);
  CleanupRequests(&queue, &mine, STATUS_CANCELLED);
  EXPECT_EQ(finished[a], STATUS_CANCELLED);
  EXPECT_EQ(finished.count(b), 0u);
  RestartRequests(&queue, nullptr);
  EXPECT_THAT(started, ElementsAre(b));
  FinishCurrent(&queue, b);
}

int idleCalls = 0;
void CountIdle(void* context) {
  ++idleCalls;
  // The address shows that the context arrives unchanged, also by way of the shared counter.
  EXPECT_EQ(context, &idleCalls);
}

TEST_F(IrpQueueTest, StallWhenIdleCallsBackOnceAfterAllBusyQueuesFinish) {
  IrpQueue second, third;
  InitializeQueue(&second, RecordStart);
  InitializeQueue(&third, RecordStart);
  // The third queue stays idle, so two of the three are busy and the counter starts at 2.
  IrpQueue* queues[] = {&queue, &second, &third};
  RestartRequests(queues, 3, nullptr);
  IRP* a = NewRequest();
  IRP* b = NewRequest();
  StartPacket(&queue, nullptr, a, CancelFromQueue);
  StartPacket(&second, nullptr, b, CancelFromQueue);
  idleCalls = 0;
  EXPECT_EQ(StallAllRequestsWhenIdle(queues, 3, CountIdle, &idleCalls), STATUS_PENDING);
  // The first queue already has a callback, so this call changes nothing. The single restart
  // further down therefore brings the counts back to 0.
  EXPECT_EQ(StallAllRequestsWhenIdle(queues, 3, CountIdle, &idleCalls), STATUS_INVALID_DEVICE_REQUEST);
  FinishCurrent(&queue, a);
  EXPECT_EQ(idleCalls, 0);
  FinishCurrent(&second, b);
  EXPECT_EQ(idleCalls, 1);
  EXPECT_EQ(wdm::PoolBlocksInUse(), 0u);  // the counter record is gone
  RestartRequests(queues, 3, nullptr);
  EXPECT_EQ(StallAllRequestsWhenIdle(queues, 3, CountIdle, &idleCalls), STATUS_SUCCESS);
  // The queues are stalled even when they were idle already; the caller has to restart them.
  EXPECT_EQ(queue.StallCount, 1);
}

// Two queues must be busy, because with one or none no counter is allocated and the failure would
// not occur.
TEST_F(IrpQueueTest, StallWhenIdleWithoutMemoryUndoesTheStalls) {
  IrpQueue second;
  InitializeQueue(&second, RecordStart);
  IrpQueue* queues[] = {&queue, &second};
  RestartRequests(queues, 2, nullptr);
  IRP* a = NewRequest();
  IRP* b = NewRequest();
  StartPacket(&queue, nullptr, a, CancelFromQueue);
  StartPacket(&second, nullptr, b, CancelFromQueue);
  wdm::FailCall("ExAllocatePoolWithTag");
  EXPECT_EQ(StallAllRequestsWhenIdle(queues, 2, CountIdle, &idleCalls), STATUS_INSUFFICIENT_RESOURCES);
  // Back at the value from before the call, so the queues keep running.
  EXPECT_EQ(queue.StallCount, 0);
  EXPECT_EQ(second.StallCount, 0);
  FinishCurrent(&queue, a);
  FinishCurrent(&second, b);
}

}  // namespace
