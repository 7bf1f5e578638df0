/*
 * Runs a real worker thread through its life: creation, a raise or a normal priority, an end by
 * APC, and the closing of its handle. The worker sleeps, marks its work done and then waits
 * alertably; the flags in Worker, which lives on the test's stack, let the test see how far it
 * got. The worker therefore has to end before its test returns.
 */
#include "platform/win32/Threads.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/wdm/kernel/KernelTestFixture.h"
#include "platform/win32/DeviceIo.h"

namespace {

using ThreadTest = wdm::KernelTest;

// A worker that does some work, then waits alertably until an APC ends it.
struct Worker {
  std::atomic<bool> workDone{false};
  std::atomic<bool> end{false};
};
// Per thread, because EndWorker runs as an APC on the worker's own thread and finds its Worker
// here.
thread_local Worker* current = nullptr;

void WINAPI EndWorker(ULONG_PTR) { current->end = true; }

DWORD WINAPI WorkThenWait(LPVOID parameter) {
  current = static_cast<Worker*>(parameter);
  // A plain C++ sleep does not pass through NoteWait, so a raised worker keeps its caller held for
  // these 30 ms until it reaches SleepEx.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  current->workDone = true;
  while (!current->end) SleepEx(INFINITE, TRUE);
  return 7;
}

TEST_F(ThreadTest, TimeCriticalThreadRunsToItsFirstWaitAndEndsThroughItsApcQueue) {
  Worker worker;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 4096, WorkThenWait, &worker, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  ASSERT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL));
  EXPECT_TRUE(worker.workDone) << "the caller goes on only once the raised thread waits";
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_TIME_CRITICAL);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  // The worker sleeps without limit until the APC comes, so 20 ms must run out.
  EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);

  ASSERT_EQ(QueueUserAPC(EndWorker, thread, 0), 1u) << "the thread's handle names its APC queue";
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(win32::TerminatedThreads().empty());
  EXPECT_TRUE(CloseHandle(thread));
  // The thread has ended, but its closed handle is no longer in the table, so the wait fails
  // instead of answering WAIT_OBJECT_0.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_FAILED);
  EXPECT_FALSE(CloseHandle(thread));
}

TEST_F(ThreadTest, TerminationIsRecordedAndTheThreadStaysOnTheLeakListUntilItEnds) {
  Worker worker;
  HANDLE thread = CreateThread(nullptr, 0, WorkThenWait, &worker, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_NORMAL));
  // Holds because the worker is still in its 30 ms sleep when SetThreadPriority returns at once.
  EXPECT_FALSE(worker.workDone) << "a normal thread does not hold its caller";
  EXPECT_TRUE(TerminateThread(thread, 0));
  EXPECT_EQ(win32::TerminatedThreads(), std::vector<HANDLE>{thread});
  EXPECT_TRUE(CloseHandle(thread));
  EXPECT_THAT(wdm::Leaks(), ::testing::Contains("thread")) << "a thread that never ended is left running";
  // Let it go for this test's clean end: it still takes its APCs.
  QueueUserAPC(EndWorker, thread, 0);
  // Polls for at most about a second (500 times 2 ms). The leak entry goes only after the routine
  // has returned, so an empty list means that the worker no longer touches the stack object.
  for (int i = 0; i < 500 && !wdm::Leaks().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // A null routine is refused before a thread or a leak entry is made.
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
}

}  // namespace
