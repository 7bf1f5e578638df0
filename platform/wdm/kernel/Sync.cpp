/*
 * Each thread carries its own simulated IRQL and spin lock count, and the routines check these
 * before acting. Most broken rules are reported and the call goes on; taking a lock twice or
 * releasing one not held is reported and refused. Locks spin on an atomic flag and record the
 * owner's thread number. Event waits try the signal, then the test's wait hook, and end on the
 * simulated clock or, with no timeout, in a bounded real wait.
 */
#include "platform/wdm/kernel/Sync.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/wdm/kernel/Clock.h"
#include "platform/wdm/kernel/KernelControl.h"
#include "platform/wdm/kernel/KernelState.h"

namespace {

thread_local KIRQL currentIrql = PASSIVE_LEVEL;
thread_local int spinLocksHeld = 0;
// Zero means not numbered yet, which lets an Owner of 0 stand for nobody.
thread_local ULONG threadNumber = 0;
std::atomic<ULONG> nextThreadNumber{1};

// Events may be set from other threads; waiters sleep on this one condition.
std::mutex waitMutex;
// As all events share it, setters must notify every waiter, and each waiter checks its own event
// again.
std::condition_variable waitCondition;

void Violation(const char* text) { wdm::ReportViolation(text); }

// The exchange returns 0 to the one thread that turned the flag from free to held. Its acquire
// order pairs with the release store in the unlock routines.
void Spin(volatile LONG* flag) {
  while (__atomic_exchange_n(flag, 1, __ATOMIC_ACQUIRE) != 0) std::this_thread::yield();
}

// A synchronization event is cleared in the same atomic step that tests it, so one signal
// satisfies one waiter. A notification event stays signalled for others.
bool TakeSignal(KEVENT* event) {
  if (event->Type == SynchronizationEvent)
    return __atomic_exchange_n(&event->Signalled, 0, __ATOMIC_SEQ_CST) != 0;
  return __atomic_load_n(&event->Signalled, __ATOMIC_SEQ_CST) != 0;
}

}  // namespace

ULONG wdm::CurrentThreadNumber() {
  if (threadNumber == 0) threadNumber = nextThreadNumber++;
  return threadNumber;
}

int wdm::SpinLocksHeld() { return spinLocksHeld; }

KIRQL KeGetCurrentIrql() { return currentIrql; }

void KeRaiseIrql(KIRQL newIrql, KIRQL* oldIrql) {
  if (newIrql < currentIrql) Violation("KeRaiseIrql to a lower level");
  *oldIrql = currentIrql;
  currentIrql = newIrql;
}

void KeLowerIrql(KIRQL newIrql) {
  if (newIrql > currentIrql) Violation("KeLowerIrql to a higher level");
  currentIrql = newIrql;
}

KIRQL KeRaiseIrqlToDpcLevel() {
  KIRQL old;
  KeRaiseIrql(DISPATCH_LEVEL, &old);
  return old;
}

void KeInitializeSpinLock(KSPIN_LOCK* lock) {
  lock->Held = 0;
  lock->Owner = 0;
}

void KeAcquireSpinLockAtDpcLevel(KSPIN_LOCK* lock) {
  if (currentIrql < DISPATCH_LEVEL) Violation("spin lock taken below dispatch level");
  // Spinning here would never end, as the holder is the caller itself. The refused call does not
  // raise the count, so one release is still enough.
  if (lock->Held && lock->Owner == wdm::CurrentThreadNumber()) {
    Violation("spin lock taken twice by one thread");
    return;
  }
  Spin(&lock->Held);
  lock->Owner = wdm::CurrentThreadNumber();
  ++spinLocksHeld;
}

void KeReleaseSpinLockFromDpcLevel(KSPIN_LOCK* lock) {
  if (!lock->Held || lock->Owner != wdm::CurrentThreadNumber()) {
    Violation("spin lock released that this thread does not hold");
    return;
  }
  if (currentIrql < DISPATCH_LEVEL) Violation("spin lock released below dispatch level");
  // Owner is cleared while the lock is still held; after the store below another thread may take
  // it and write its own number.
  lock->Owner = 0;
  __atomic_store_n(&lock->Held, 0, __ATOMIC_RELEASE);
  --spinLocksHeld;
}

void KeAcquireSpinLock(KSPIN_LOCK* lock, KIRQL* oldIrql) {
  if (currentIrql > DISPATCH_LEVEL) Violation("spin lock taken above dispatch level");
  KeRaiseIrql(DISPATCH_LEVEL, oldIrql);
  KeAcquireSpinLockAtDpcLevel(lock);
}

// The level is restored even when the release was refused.
void KeReleaseSpinLock(KSPIN_LOCK* lock, KIRQL oldIrql) {
  KeReleaseSpinLockFromDpcLevel(lock);
  KeLowerIrql(oldIrql);
}

void KeInitializeEvent(KEVENT* event, EVENT_TYPE type, BOOLEAN state) {
  event->Type = type;
  event->Signalled = state ? 1 : 0;
}

LONG KeSetEvent(KEVENT* event, LONG, BOOLEAN) {
  if (currentIrql > DISPATCH_LEVEL) Violation("KeSetEvent above dispatch level");
  LONG previous;
  {
    // Signalling under waitMutex keeps the change from falling between a waiter's check and its
    // sleep, where the notification would be lost.
    std::lock_guard<std::mutex> guard(waitMutex);
    previous = __atomic_exchange_n(&event->Signalled, 1, __ATOMIC_SEQ_CST);
  }
  waitCondition.notify_all();
  return previous;
}

void KeClearEvent(KEVENT* event) { __atomic_store_n(&event->Signalled, 0, __ATOMIC_SEQ_CST); }

LONG KeResetEvent(KEVENT* event) { return __atomic_exchange_n(&event->Signalled, 0, __ATOMIC_SEQ_CST); }

LONG KeReadStateEvent(KEVENT* event) { return __atomic_load_n(&event->Signalled, __ATOMIC_SEQ_CST); }

// The order of attempts matters: a signal already there wins at once, a zero timeout then returns
// without running the hook, and time passes only after the hook has nothing more to offer.
NTSTATUS KeWaitForSingleObject(void* object, KWAIT_REASON, KPROCESSOR_MODE, BOOLEAN,
                               LARGE_INTEGER* timeout) {
  auto* event = static_cast<KEVENT*>(object);
  bool zeroWait = timeout && timeout->QuadPart == 0;
  // A zero timeout only polls, so it is allowed up to dispatch level; a wait that may block is
  // allowed up to APC level.
  if (zeroWait ? currentIrql > DISPATCH_LEVEL : currentIrql > APC_LEVEL)
    Violation("KeWaitForSingleObject above the allowed level");
  if (TakeSignal(event)) return STATUS_SUCCESS;
  if (zeroWait) return STATUS_TIMEOUT;
  if (spinLocksHeld > 0) Violation("KeWaitForSingleObject while holding a spin lock");
  // Let the test play the other side (a completion, another thread) first.
  for (;;) {
    std::function<bool()> hook;
    {
      // The hook is copied under the lock but called after this scope has released it.
      std::lock_guard<std::recursive_mutex> guard(wdm::detail::State().lock);
      hook = wdm::detail::State().waitHook;
    }
    // A true result means the hook did something, so the event is tried again; false, or no hook,
    // ends the loop.
    if (!hook || !hook()) break;
    if (TakeSignal(event)) return STATUS_SUCCESS;
  }
  // The hook may have signalled the event in the same call that returned false.
  if (TakeSignal(event)) return STATUS_SUCCESS;
  if (timeout) {
    // A timed wait that nothing satisfies passes its time on the simulated clock.
    LONGLONG ticks = timeout->QuadPart < 0 ? -timeout->QuadPart
                                           : timeout->QuadPart - static_cast<LONGLONG>(KeQueryInterruptTime());
    // A relative -50000 moves the clock by 50000 ticks, or 5 ms. An absolute 80000 at time 50000
    // moves it by 30000, and one already past does not move it.
    if (ticks > 0) wdm::AdvanceClock(static_cast<ULONGLONG>(ticks));
    return STATUS_TIMEOUT;
  }
  // An untimed wait may still be satisfied by a real thread; a wait that no
  // one satisfies is a deadlock of the code under test.
  std::unique_lock<std::mutex> guard(waitMutex);
  // The limit is five seconds of real time. The predicate itself consumes a synchronization event,
  // so success needs no further TakeSignal.
  if (waitCondition.wait_for(guard, std::chrono::seconds(5), [&] { return TakeSignal(event); }))
    return STATUS_SUCCESS;
  guard.unlock();
  Violation("KeWaitForSingleObject on an event that nothing signals");
  return STATUS_TIMEOUT;
}

void ExInitializeFastMutex(FAST_MUTEX* mutex) {
  mutex->Held = 0;
  mutex->Owner = 0;
  mutex->OldIrql = PASSIVE_LEVEL;
}

void ExAcquireFastMutex(FAST_MUTEX* mutex) {
  if (currentIrql > APC_LEVEL) Violation("ExAcquireFastMutex above APC level");
  if (mutex->Held && mutex->Owner == wdm::CurrentThreadNumber()) {
    Violation("fast mutex taken twice by one thread");
    return;
  }
  KIRQL old;
  // Never asks for less than the current level, so a caller already at dispatch gets the one
  // report above and no second one from KeRaiseIrql.
  KeRaiseIrql(APC_LEVEL > currentIrql ? APC_LEVEL : currentIrql, &old);
  Spin(&mutex->Held);
  mutex->Owner = wdm::CurrentThreadNumber();
  // Written once the mutex is owned, since until then the field belongs to the previous holder.
  mutex->OldIrql = old;
}

void ExReleaseFastMutex(FAST_MUTEX* mutex) {
  if (!mutex->Held || mutex->Owner != wdm::CurrentThreadNumber()) {
    Violation("fast mutex released that this thread does not hold");
    return;
  }
  // Read before Held is cleared, because the next owner overwrites it.
  KIRQL old = mutex->OldIrql;
  mutex->Owner = 0;
  __atomic_store_n(&mutex->Held, 0, __ATOMIC_RELEASE);
  KeLowerIrql(old);
}
