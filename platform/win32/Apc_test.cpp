#include "platform/win32/Apc.h"

#include <thread>
#include <vector>

#include "platform/wdm/kernel/KernelTestFixture.h"

namespace {

using ApcTest = wdm::KernelTest;

std::vector<ULONG_PTR>* seen = nullptr;

void WINAPI Record(ULONG_PTR data) { seen->push_back(data); }

void WINAPI QueueAnother(ULONG_PTR data) {
  seen->push_back(data);
  if (data < 3) QueueUserAPC(QueueAnother, win32::ApcThreadHandle(), data + 1);
}

TEST_F(ApcTest, AlertableSleepRunsTheCallersQueueInOrder) {
  std::vector<ULONG_PTR> calls;
  seen = &calls;
  // Nothing queued: a zero alertable sleep returns at once without completion.
  EXPECT_EQ(SleepEx(0, TRUE), 0u);
  ASSERT_EQ(QueueUserAPC(Record, win32::ApcThreadHandle(), 7), 1u);
  ASSERT_EQ(QueueUserAPC(Record, win32::ApcThreadHandle(), 8), 1u);
  // A sleep that is not alertable leaves them queued.
  EXPECT_EQ(SleepEx(0, FALSE), 0u);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(SleepEx(0, TRUE), WAIT_IO_COMPLETION);
  EXPECT_EQ(calls, (std::vector<ULONG_PTR>{7, 8}));
  // An APC that queues another to its own thread: that one runs in the same sleep.
  calls.clear();
  QueueUserAPC(QueueAnother, win32::ApcThreadHandle(), 1);
  EXPECT_EQ(SleepEx(INFINITE, TRUE), WAIT_IO_COMPLETION);
  EXPECT_EQ(calls, (std::vector<ULONG_PTR>{1, 2, 3}));
  EXPECT_EQ(SleepEx(0, TRUE), 0u);
}

TEST_F(ApcTest, AnApcFromAnotherThreadWakesAnAlertableWait) {
  std::vector<ULONG_PTR> calls;
  seen = &calls;
  HANDLE self = win32::ApcThreadHandle();
  std::thread other([self] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    QueueUserAPC(Record, self, 42);
  });
  EXPECT_EQ(SleepEx(INFINITE, TRUE), WAIT_IO_COMPLETION);
  other.join();
  EXPECT_EQ(calls, (std::vector<ULONG_PTR>{42}));
}

TEST_F(ApcTest, ThreadsHaveQueuesOfTheirOwnAndAGoneThreadTakesNone) {
  std::vector<ULONG_PTR> calls;
  seen = &calls;
  HANDLE gone = nullptr;
  std::thread other([&] {
    gone = win32::ApcThreadHandle();
    EXPECT_EQ(QueueUserAPC(Record, gone, 1), 1u);
  });
  other.join();
  EXPECT_NE(gone, win32::ApcThreadHandle());
  // The other thread never waited alertably: its APC never ran here.
  EXPECT_EQ(SleepEx(0, TRUE), 0u);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(QueueUserAPC(Record, gone, 2), 0u);
  EXPECT_EQ(QueueUserAPC(Record, nullptr, 3), 0u);
}

}  // namespace
