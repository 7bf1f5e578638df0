/*
 * Maps alertable sleeps and APC queueing onto the kernel's per-thread queues, and plain sleeps
 * onto the standard library.
 */
#include "platform/win32/Apc.h"

#include <chrono>
#include <thread>

#include "platform/win32/Threads.h"

DWORD SleepEx(DWORD milliseconds, BOOL alertable) {
  win32::detail::NoteWait();
  if (alertable) {
    // APCs already queued run before any waiting, so even a zero sleep delivers them.
    if (wdm::RunUserApcs()) return WAIT_IO_COMPLETION;
    if (milliseconds == 0) return 0;
    if (wdm::WaitForUserApc(milliseconds)) {
      wdm::RunUserApcs();
      return WAIT_IO_COMPLETION;
    }
    return 0;
  }
  // Taken as a number, INFINITE would end after about 49.7 days, hence the endless loop.
  if (milliseconds == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  if (milliseconds) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  else std::this_thread::yield();
  return 0;
}

DWORD QueueUserAPC(PAPCFUNC routine, HANDLE thread, ULONG_PTR data) {
  auto handle = static_cast<ULONG>(reinterpret_cast<uintptr_t>(thread));
  return wdm::QueueUserApc(handle, routine, data) ? 1 : 0;
}

HANDLE win32::ApcThreadHandle() {
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(wdm::CurrentThreadHandle()));
}
