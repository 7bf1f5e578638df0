/*
 * Gives each thread that asks for it a queue of APCs, held in a thread-local object that enters
 * itself in a shared map under a fresh handle and takes itself out at thread exit. Other threads
 * reach the queue through that map, and the map's one mutex guards both the map and the contents
 * of the queues. QueueUserApc appends and wakes the owner; running and waiting touch only the
 * caller's own queue.
 */
#include "platform/wdm/kernel/UserApc.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "platform/wdm/kernel/KernelState.h"

namespace {

struct Apc {
  wdm::UserApcRoutine routine;
  ULONG_PTR argument;
};

struct ThreadQueue {
  std::deque<Apc> apcs;
  std::condition_variable queued;
};

// Outlives every thread's exit, so a late exit never meets a destroyed table.
struct Threads {
  std::mutex lock;
  // The pointers lead into thread-local objects; each stays valid because the owner's destructor
  // erases its entry under the lock before the queue dies.
  std::map<ULONG, ThreadQueue*> byHandle;
  ULONG next = 0x00C10000;
};

Threads& Table() {
  static Threads* table = [] {
    auto* t = new Threads;
    // A new test starts with empty queues; the threads themselves stay known.
    wdm::detail::OnReset([t] {
      std::lock_guard<std::mutex> guard(t->lock);
      for (auto& [handle, queue] : t->byHandle) queue->apcs.clear();
    });
    return t;
  }();
  return *table;
}

struct ThisThread {
  ULONG handle;
  ThreadQueue queue;
  ThisThread() {
    Threads& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    handle = t.next++;
    t.byHandle[handle] = &queue;
  }
  ~ThisThread() {
    Threads& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.byHandle.erase(handle);
  }
};

ThisThread& Current() {
  // Built on the thread's first call, so a thread that has never come through here has no handle
  // and cannot be sent an APC.
  thread_local ThisThread self;
  return self;
}

}  // namespace

ULONG wdm::CurrentThreadHandle() { return Current().handle; }

bool wdm::QueueUserApc(ULONG thread, UserApcRoutine routine, ULONG_PTR argument) {
  Threads& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.byHandle.find(thread);
  // A null routine is refused as well, so RunUserApcs never calls through a null pointer.
  if (it == t.byHandle.end() || !routine) return false;
  it->second->apcs.push_back({routine, argument});
  it->second->queued.notify_all();
  return true;
}

size_t wdm::RunUserApcs() {
  ThisThread& self = Current();
  Threads& t = Table();
  size_t ran = 0;
  for (;;) {
    Apc apc;
    {
      std::lock_guard<std::mutex> guard(t.lock);
      if (self.queue.apcs.empty()) return ran;
      apc = self.queue.apcs.front();
      self.queue.apcs.pop_front();
    }
    apc.routine(apc.argument);  // outside the lock: the routine may queue more
    ++ran;
  }
}

bool wdm::WaitForUserApc(ULONG milliseconds) {
  ThisThread& self = Current();
  Threads& t = Table();
  std::unique_lock<std::mutex> guard(t.lock);
  // Tested before sleeping and after each wakeup, so an APC queued earlier ends the wait at once
  // and a spurious wakeup does not.
  auto any = [&] { return !self.queue.apcs.empty(); };
  if (milliseconds == 0xFFFFFFFFu) {
    self.queue.queued.wait(guard, any);
    return true;
  }
  return self.queue.queued.wait_for(guard, std::chrono::milliseconds(milliseconds), any);
}

size_t wdm::QueuedUserApcs(ULONG thread) {
  Threads& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.byHandle.find(thread);
  return it == t.byHandle.end() ? 0 : it->second->apcs.size();
}
