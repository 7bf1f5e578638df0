#pragma once
// Threads on real threads of this machine, each with its APC queue. A
// thread's handle is the kernel's handle of it, so QueueUserAPC reaches it.
// The target is a uniprocessor: a thread raised to time-critical priority
// runs until its first wait (or its end) before the caller goes on.
#include <vector>

#include "platform/win32/Apc.h"
#include "platform/win32/Win32Types.h"

using LPTHREAD_START_ROUTINE = DWORD(WINAPI*)(LPVOID parameter);

constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD STILL_ACTIVE = 259;

// Runs routine(parameter) on a new thread at once (no creation flags are
// served); stack size and security are the system's business.
HANDLE CreateThread(SECURITY_ATTRIBUTES* security, DWORD stackSize, LPTHREAD_START_ROUTINE routine, LPVOID parameter,
                    DWORD flags, LPDWORD threadId);
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
// Waits for the thread's end; milliseconds of real time, INFINITE for no limit.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD code);
// A thread cannot be stopped from outside here: the call is recorded (see
// win32::TerminatedThreads) and the thread is left to itself.
BOOL TerminateThread(HANDLE thread, DWORD code);
DWORD GetCurrentThreadId();

namespace win32 {
// Handles of the threads that TerminateThread was called on, in order.
std::vector<HANDLE> TerminatedThreads();
namespace detail {
// Told by every wait of the calling thread, before it blocks.
void NoteWait();
// Closes a thread handle; false when the handle is no thread's.
bool CloseThreadHandle(HANDLE handle);
}  // namespace detail
}  // namespace win32
