/*
 * Drives NotifyHalf directly on hand-made device extensions, without a driver or transfers, and
 * checks the words that reach the client routines. A pair of crossings schedules a global event,
 * the event queues a user APC, and Deliver runs both stages on the test's own thread. First and
 * Second record into vectors of the fixture, so a test can tell which client was called, with what
 * and in which order.
 */
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/controls/AsioRecords.h"
#include "driver/Hvusb.h"
#include "platform/wdm/kernel/KernelTestFixture.h"
#include "platform/wdm/kernel/VirtualDevices.h"
#include "platform/win32/Apc.h"

namespace {

// The routines are plain functions, so SetUp points these at the vectors of the current test
// before anything can be delivered.
std::vector<ULONG>* firstSeen = nullptr;
std::vector<ULONG>* secondSeen = nullptr;
void KIVO_STDCALL First(ULONG_PTR parameter) { firstSeen->push_back(static_cast<ULONG>(parameter)); }
void KIVO_STDCALL Second(ULONG_PTR parameter) { secondSeen->push_back(static_cast<ULONG>(parameter)); }

class BufferSwitch : public wdm::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    firstSeen = &first;
    secondSeen = &second;
  }
  void TearDown() override {
    for (UsbDeviceExtension* ext : exts) std::free(ext);
    KernelTest::TearDown();
  }
  // An instrument whose areas of 2048 bytes sit at the positions, with a
  // routine registered for the calling thread.
  UsbDeviceExtension* Instrument(void(KIVO_STDCALL* routine)(ULONG_PTR), ULONG in = 0, ULONG out = 0) {
    // calloc leaves NotifyCounter at 0, which the counting of pairs starts from. TearDown frees
    // the block.
    auto* ext = static_cast<UsbDeviceExtension*>(std::calloc(1, sizeof(UsbDeviceExtension)));
    exts.push_back(ext);
    // The areas may be null because NotifyHalf reads only Size and Position. The half size of 1024
    // is the position bit it compares.
    ext->InputSlots[0] = {nullptr, 2048, in};
    ext->OutputSlots[0] = {nullptr, 2048, out};
    InitBufferSwitchApc(&ext->SwitchApc, wdm::vxd::GetCurrentThreadHandle(), reinterpret_cast<ULONG_PTR>(routine), 0);
    return ext;
  }
  // What the system does later: the events, then the client's alertable wait.
  static void Deliver() {
    // The events go first because they queue the APCs. The alertable SleepEx then runs those on
    // this thread.
    wdm::vxd::RunGlobalEvents();
    SleepEx(0, TRUE);
  }
  std::vector<UsbDeviceExtension*> exts;
  std::vector<ULONG> first, second;
};

TEST_F(BufferSwitch, OneParameterPerHalfOnceBothDirectionsHaveCrossed) {
  UsbDeviceExtension* ext = Instrument(First);
  NotifyHalf(ext, 0);
  Deliver();
  EXPECT_TRUE(first.empty());  // one direction alone gives nothing
  // Completes the first pair. The six crossings in all make three pairs, for halves 0, 1 and 0.
  NotifyHalf(ext, 0);
  NotifyHalf(ext, 1);
  NotifyHalf(ext, 1);
  NotifyHalf(ext, 0);
  NotifyHalf(ext, 0);
  Deliver();
  EXPECT_EQ(first, (std::vector<ULONG>{0, 1, 0}));
}

TEST_F(BufferSwitch, DirectionsInDifferentHalvesMarkEveryLaterParameter) {
  // 100 and 1100 differ in bit 1024, so the input is in the first half and the output in the
  // second.
  UsbDeviceExtension* ext = Instrument(First, 100, 1100);
  NotifyHalf(ext, 1);
  NotifyHalf(ext, 1);
  // The positions now agree, yet the mark stays: it is kept in NotifyCounter, where finishing a
  // pair clears only the bits of kSwitchHalfMask.
  ext->OutputSlots[0].Position = ext->InputSlots[0].Position = 1200;  // in step again
  NotifyHalf(ext, 0);
  NotifyHalf(ext, 0);
  Deliver();
  EXPECT_EQ(first, (std::vector<ULONG>{kSwitchOutOfStep | 1, kSwitchOutOfStep}));
  ext->NotifyCounter = 0;  // a new start clears it
  NotifyHalf(ext, 1);
  NotifyHalf(ext, 1);
  Deliver();
  EXPECT_EQ(first.back(), 1u);
}

TEST_F(BufferSwitch, NothingIsQueuedWithoutARegisteredThread) {
  UsbDeviceExtension* ext = Instrument(First);
  std::memset(&ext->SwitchApc, 0, sizeof ext->SwitchApc);  // as the clear-callback control does
  NotifyHalf(ext, 0);
  NotifyHalf(ext, 0);
  // Checked before Deliver, to show that no event was even scheduled.
  EXPECT_EQ(wdm::vxd::PendingGlobalEvents(), 0u);
  Deliver();
  EXPECT_TRUE(first.empty());
}

TEST_F(BufferSwitch, TheEventQueuesTheApcInsideNestedExecution) {
  UsbDeviceExtension* ext = Instrument(First);
  ULONG thread = ext->SwitchApc.Thread;
  EXPECT_EQ(thread, wdm::CurrentThreadHandle());
  // Cleared after Instrument, so that the log holds only what the crossings and the delivery call.
  wdm::vxd::ClearCallLog();
  NotifyHalf(ext, 1);
  NotifyHalf(ext, 1);
  Deliver();
  std::vector<wdm::vxd::Call> log = wdm::vxd::CallLog();
  std::vector<ULONG> services;
  for (const auto& call : log) services.push_back(call.service);
  EXPECT_EQ(services, (std::vector<ULONG>{wdm::vxd::kScheduleGlobalEvent, wdm::vxd::kSaveClientState,
                                         wdm::vxd::kBeginNestedExecution, wdm::vxd::kQueueUserApc,
                                         wdm::vxd::kEndNestedExecution, wdm::vxd::kRestoreClientState}));
  // Entry 3 is the queued APC: the routine, the word for half 1, then the registered thread.
  EXPECT_EQ(log[3].arguments, (std::vector<ULONG_PTR>{reinterpret_cast<ULONG_PTR>(&First), 1, thread}));
  EXPECT_EQ(log[1].arguments, log[5].arguments);  // one save area, saved and restored
  EXPECT_EQ(first, (std::vector<ULONG>{1}));
}

TEST_F(BufferSwitch, TwoInstrumentsEventsBeforeOneRunReachTheirOwnClients) {
  UsbDeviceExtension* a = Instrument(First);
  UsbDeviceExtension* b = Instrument(Second);
  NotifyHalf(a, 0);
  NotifyHalf(a, 0);
  // The mark lies outside the low byte that counts crossings, so the pair still completes and the
  // mark goes out with the half.
  b->NotifyCounter = static_cast<LONG>(kSwitchFrameUnreadable);
  NotifyHalf(b, 1);
  NotifyHalf(b, 1);
  // Both events wait before either runs. With one shared record the second notification would
  // overwrite the first.
  EXPECT_EQ(wdm::vxd::PendingGlobalEvents(), 2u);
  Deliver();
  EXPECT_EQ(first, (std::vector<ULONG>{0}));
  EXPECT_EQ(second, (std::vector<ULONG>{kSwitchFrameUnreadable | 1}));
}

}  // namespace
