/*
 * Serves the Win32 thread calls with detached std::threads, each described by a ThreadRecord that
 * the thread, the handle table and the callers share through shared_ptr. CreateThread starts the
 * thread, waits until it has published its kernel handle and id, and then enters the record in the
 * table, where the other calls find it by handle. Waits for a thread's end and the hold of a
 * time-critical raise both block on the record's condition variable. Where both locks are needed
 * at once, the record's is taken before the table's; code that holds the table's lock takes no
 * record lock.
 */
#include "platform/win32/Threads.h"

#include "platform/win32/Processes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/wdm/kernel/KernelControl.h"
#include "platform/wdm/kernel/KernelState.h"
#include "platform/win32/DeviceIo.h"

namespace {

// The lock guards what changes while the thread lives. started, waitedOrDone and done only ever go
// from false to true, and each change is followed by a notify on changed.
struct ThreadRecord {
  std::mutex lock;
  std::condition_variable changed;
  ULONG handle = 0;
  DWORD id = 0;
  bool started = false;
  // Set at the first wait or at the end, whichever comes first, so a thread that never waits still
  // releases a caller held in SetThreadPriority.
  bool waitedOrDone = false;
  bool done = false;
  bool handleOpen = true;
  DWORD exitCode = STILL_ACTIVE;
  int priority = THREAD_PRIORITY_NORMAL;
};

struct Threads {
  std::mutex lock;
  std::map<ULONG, std::shared_ptr<ThreadRecord>> byHandle;
  // Keeps a handle after it is closed and lists it again for a repeated call; a reset empties it.
  std::vector<HANDLE> terminated;
};

// Outlives every thread, so a late end never meets a destroyed table.
Threads& Table() {
  static Threads* table = [] {
    auto* made = new Threads;
    // The static's initialiser runs once, so the handler is registered once. It leaves byHandle
    // untouched.
    wdm::detail::OnReset([made] {
      std::lock_guard<std::mutex> guard(made->lock);
      made->terminated.clear();
    });
    return made;
  }();
  return *table;
}

// Empty on a thread that CreateThread did not start, so NoteWait has nothing to record there.
thread_local std::shared_ptr<ThreadRecord> self;
std::atomic<DWORD> nextId{0x100};

std::shared_ptr<ThreadRecord> Find(HANDLE handle) {
  auto key = static_cast<ULONG>(reinterpret_cast<uintptr_t>(handle));
  Threads& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.byHandle.find(key);
  return it == t.byHandle.end() ? nullptr : it->second;
}

// A thread leaves the leak list once it has ended and its handle is closed.
void ForgetWhenGone(ThreadRecord* record) {
  // Both callers hold the record's lock and set their own half first, so whichever of end and
  // close comes second does the removal.
  if (record->done && !record->handleOpen) wdm::detail::UntrackObject(record);
}

}  // namespace

DWORD GetCurrentThreadId() {
  // Drawn at the thread's first call and kept from then on: the first thread to ask gets 0x100,
  // the next one 0x101.
  thread_local DWORD id = nextId++;
  return id;
}

HANDLE CreateThread(SECURITY_ATTRIBUTES*, DWORD, LPTHREAD_START_ROUTINE routine, LPVOID parameter, DWORD flags,
                    LPDWORD threadId) {
  if (!routine || flags != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto record = std::make_shared<ThreadRecord>();
  wdm::detail::TrackObject(record.get(), "thread");
  std::thread([record, routine, parameter] {
    self = record;
    {
      std::lock_guard<std::mutex> guard(record->lock);
      // Has to run on the new thread, since the call answers for the thread that makes it.
      record->handle = wdm::CurrentThreadHandle();
      record->id = GetCurrentThreadId();
      record->started = true;
    }
    record->changed.notify_all();
    DWORD code = routine(parameter);
    std::lock_guard<std::mutex> guard(record->lock);
    // Stored under the same lock as done, so a waiter that sees done also reads the final code.
    record->exitCode = code;
    record->done = record->waitedOrDone = true;
    ForgetWhenGone(record.get());
    record->changed.notify_all();
  }).detach();
  // Held until the return: the new thread needs this lock to note a wait or its end, so neither
  // can happen before the record is in the table.
  std::unique_lock<std::mutex> guard(record->lock);
  record->changed.wait(guard, [&] { return record->started; });
  {
    Threads& t = Table();
    std::lock_guard<std::mutex> tableGuard(t.lock);
    t.byHandle[record->handle] = record;
  }
  if (threadId) *threadId = record->id;
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(record->handle));
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  std::shared_ptr<ThreadRecord> record = Find(thread);
  if (!record) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::unique_lock<std::mutex> guard(record->lock);
  record->priority = priority;
  // A thread that raises itself is left out, as it would be waiting for its own wait. wait_for
  // gives up the lock while it blocks, so the raised thread can set waitedOrDone; if that is set
  // already, the call returns at once.
  if (priority >= THREAD_PRIORITY_TIME_CRITICAL && record != self) {
    // Nothing else runs on the one processor until the raised thread waits.
    if (!record->changed.wait_for(guard, std::chrono::seconds(5), [&] { return record->waitedOrDone; }))
      wdm::ReportViolation("a time-critical thread ran for 5 seconds without waiting");
  }
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  std::shared_ptr<ThreadRecord> record = Find(thread);
  if (!record) return 0x7FFFFFFF;
  std::lock_guard<std::mutex> guard(record->lock);
  return record->priority;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  // Comes before any blocking, so a caller that raised this thread goes on while it waits. It
  // counts even with a timeout of 0 or an unknown handle.
  win32::detail::NoteWait();
  std::shared_ptr<ThreadRecord> record = Find(object);
  DWORD processResult;
  if (!record && win32::detail::WaitForProcess(object, milliseconds, &processResult)) return processResult;
  if (!record) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  std::unique_lock<std::mutex> guard(record->lock);
  auto done = [&] { return record->done; };
  // Needs its own branch: taken as a number, INFINITE (0xFFFFFFFF) would be a limit of about 49.7
  // days.
  if (milliseconds == INFINITE) {
    record->changed.wait(guard, done);
    return WAIT_OBJECT_0;
  }
  return record->changed.wait_for(guard, std::chrono::milliseconds(milliseconds), done) ? WAIT_OBJECT_0
                                                                                        : WAIT_TIMEOUT;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD code) {
  std::shared_ptr<ThreadRecord> record = Find(thread);
  if (!record || !code) return FALSE;
  // Until the thread ends this is STILL_ACTIVE (259); a routine that itself returns 259 looks the
  // same, so only a wait tells the two apart.
  std::lock_guard<std::mutex> guard(record->lock);
  *code = record->exitCode;
  return TRUE;
}

BOOL TerminateThread(HANDLE thread, DWORD) {
  if (!Find(thread)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Threads& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  t.terminated.push_back(thread);
  return TRUE;
}

std::vector<HANDLE> win32::TerminatedThreads() {
  Threads& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.terminated;
}

void win32::detail::NoteWait() {
  if (!self) return;
  {
    std::lock_guard<std::mutex> guard(self->lock);
    // Only the first wait has anyone to release, so later ones leave without a notify.
    if (self->waitedOrDone) return;
    self->waitedOrDone = true;
  }
  self->changed.notify_all();
}

bool win32::detail::CloseThreadHandle(HANDLE handle) {
  std::shared_ptr<ThreadRecord> record = Find(handle);
  if (!record) return false;
  {
    Threads& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    // From here Find no longer knows the handle, so a second close answers false. A running thread
    // keeps its record through its own shared_ptr.
    t.byHandle.erase(record->handle);
  }
  std::lock_guard<std::mutex> guard(record->lock);
  record->handleOpen = false;
  ForgetWhenGone(record.get());
  return true;
}
