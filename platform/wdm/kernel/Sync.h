#pragma once
// Interrupt levels, spin locks, fast mutexes and events of the kernel
// stand-in. Every routine checks the level it may be called at; misuse is
// logged as a violation instead of hanging or crashing the test.
#include "platform/wdm/kernel/NtStatus.h"

constexpr KIRQL PASSIVE_LEVEL = 0;
constexpr KIRQL APC_LEVEL = 1;
constexpr KIRQL DISPATCH_LEVEL = 2;

KIRQL KeGetCurrentIrql();
void KeRaiseIrql(KIRQL newIrql, KIRQL* oldIrql);
void KeLowerIrql(KIRQL newIrql);
KIRQL KeRaiseIrqlToDpcLevel();

struct KSPIN_LOCK {
  volatile LONG Held;
  ULONG Owner;  // stand-in thread number of the holder
};

void KeInitializeSpinLock(KSPIN_LOCK* lock);
void KeAcquireSpinLock(KSPIN_LOCK* lock, KIRQL* oldIrql);
void KeReleaseSpinLock(KSPIN_LOCK* lock, KIRQL oldIrql);
void KeAcquireSpinLockAtDpcLevel(KSPIN_LOCK* lock);
void KeReleaseSpinLockFromDpcLevel(KSPIN_LOCK* lock);

enum EVENT_TYPE { NotificationEvent = 0, SynchronizationEvent = 1 };
enum KWAIT_REASON { Executive = 0 };

struct KEVENT {
  LONG Type;
  volatile LONG Signalled;
};

void KeInitializeEvent(KEVENT* event, EVENT_TYPE type, BOOLEAN state);
LONG KeSetEvent(KEVENT* event, LONG increment, BOOLEAN wait);
void KeClearEvent(KEVENT* event);
LONG KeResetEvent(KEVENT* event);
LONG KeReadStateEvent(KEVENT* event);
// timeout: none waits for ever; otherwise 100-ns units, negative = relative.
NTSTATUS KeWaitForSingleObject(void* object, KWAIT_REASON reason, KPROCESSOR_MODE mode,
                               BOOLEAN alertable, LARGE_INTEGER* timeout);

struct FAST_MUTEX {
  volatile LONG Held;
  ULONG Owner;
  KIRQL OldIrql;
};

void ExInitializeFastMutex(FAST_MUTEX* mutex);
void ExAcquireFastMutex(FAST_MUTEX* mutex);
void ExReleaseFastMutex(FAST_MUTEX* mutex);

namespace wdm {
// Spin locks (and the cancel lock) the calling thread holds now.
int SpinLocksHeld();
// Stand-in number of the calling thread (never 0).
ULONG CurrentThreadNumber();
}  // namespace wdm
