/*
 * These tests cover level changes by locks, the reporting of broken lock rules, and waits that end
 * by simulated time or by a real second thread. The fixture demands an empty violation list,
 * passive level and no held spin locks at the end of each test.
 */
#include <thread>

#include "platform/wdm/kernel/Clock.h"
#include "platform/wdm/kernel/KernelTestFixture.h"

namespace {

using ::testing::ElementsAre;
using SyncTest = wdm::KernelTest;

TEST_F(SyncTest, SpinLockRaisesToDispatchAndRestores) {
  KSPIN_LOCK lock;
  KeInitializeSpinLock(&lock);
  KIRQL old;
  KeAcquireSpinLock(&lock, &old);
  EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
  EXPECT_EQ(wdm::SpinLocksHeld(), 1);
  KeReleaseSpinLock(&lock, old);
  EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
}

TEST_F(SyncTest, LockRulesBrokenAreReported) {
  KSPIN_LOCK lock;
  KeInitializeSpinLock(&lock);
  KIRQL old;
  KeAcquireSpinLock(&lock, &old);
  KeAcquireSpinLockAtDpcLevel(&lock);  // would deadlock on a real system
  FAST_MUTEX mutex;
  ExInitializeFastMutex(&mutex);
  ExAcquireFastMutex(&mutex);  // at dispatch level
  // Returns to dispatch level, the level saved on acquire, so the spin lock release that follows
  // draws no level report.
  ExReleaseFastMutex(&mutex);
  KeReleaseSpinLock(&lock, old);
  KeReleaseSpinLock(&lock, old);
  // Taking the list here also leaves it empty for the fixture's final check.
  EXPECT_THAT(wdm::TakeViolations(),
              ElementsAre("spin lock taken twice by one thread", "ExAcquireFastMutex above APC level",
                          "spin lock released that this thread does not hold"));
  EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
}

TEST_F(SyncTest, TimedWaitPassesSimulatedTime) {
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  // Negative means relative, in 100-ns units: 5 ms here, and the 2 ms delay below brings the clock
  // to 70000.
  LARGE_INTEGER timeout{-50000};
  EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &timeout), STATUS_TIMEOUT);
  EXPECT_EQ(KeQueryInterruptTime(), 50000u);
  LARGE_INTEGER delay{-20000};
  KeDelayExecutionThread(KernelMode, FALSE, &delay);
  EXPECT_EQ(KeQueryInterruptTime(), 70000u);
}

TEST_F(SyncTest, SynchronizationEventWakesOneWaitAndResets) {
  KEVENT event;
  KeInitializeEvent(&event, SynchronizationEvent, FALSE);
  // The set may come before or during the wait; both orders must succeed and leave the event
  // cleared.
  std::thread setter([&] { KeSetEvent(&event, 0, FALSE); });
  EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
  setter.join();
  EXPECT_EQ(KeReadStateEvent(&event), 0);
}

}  // namespace
