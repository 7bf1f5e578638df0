#pragma once
// Per-thread queues of user-mode asynchronous procedure calls. The kernel
// names each thread by a handle of its own; an APC queued to a thread runs
// only when that thread waits alertably and takes it (the user-mode alertable
// waits of platform/win32 do). A queue lives while its thread does.
#include "platform/wdm/kernel/Types.h"

// The calling convention of routines that user mode registers with the system.
#if defined(__i386__)
#define KIVO_STDCALL __attribute__((stdcall))
#else
#define KIVO_STDCALL
#endif

namespace wdm {

using UserApcRoutine = void(KIVO_STDCALL*)(ULONG_PTR argument);

// The calling thread's handle (never 0), stable for the thread's life.
ULONG CurrentThreadHandle();
// Queues the routine with its argument to the thread; false when no thread
// with that handle lives (the APC is then dropped).
bool QueueUserApc(ULONG thread, UserApcRoutine routine, ULONG_PTR argument);
// Runs the APCs queued to the calling thread, oldest first, including those
// queued while they run; answers how many ran.
size_t RunUserApcs();
// Waits until an APC is queued to the calling thread or the milliseconds of
// real time pass (0xFFFFFFFF: no limit); answers whether one is queued.
bool WaitForUserApc(ULONG milliseconds);
// APCs waiting in a thread's queue (0 for no such thread).
size_t QueuedUserApcs(ULONG thread);

}  // namespace wdm
