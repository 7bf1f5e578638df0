#pragma once
// User-mode APCs and alertable sleeps over the kernel's per-thread queues.
// A thread is named to QueueUserAPC by the handle win32::ApcThreadHandle
// answers on it (the kernel's handle of the thread).
#include "platform/wdm/kernel/UserApc.h"
#include "platform/win32/Win32Types.h"

#ifndef WINAPI
#define WINAPI KIVO_STDCALL
#endif

using PAPCFUNC = void(WINAPI*)(ULONG_PTR data);

constexpr DWORD WAIT_IO_COMPLETION = 0xC0;
constexpr DWORD INFINITE = 0xFFFFFFFF;

// Sleeps the milliseconds; when alertable, runs the caller's queued APCs
// (those already queued, or the first to arrive while it sleeps) and then
// answers WAIT_IO_COMPLETION at once. Otherwise answers 0.
DWORD SleepEx(DWORD milliseconds, BOOL alertable);
// Queues the routine to the thread; answers 0 when no such thread lives.
DWORD QueueUserAPC(PAPCFUNC routine, HANDLE thread, ULONG_PTR data);

namespace win32 {
// The calling thread's handle for QueueUserAPC.
HANDLE ApcThreadHandle();
}  // namespace win32
