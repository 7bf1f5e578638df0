/*
 * Records each virtual-device service call in a bounded log and keeps counters that tell whether
 * the calls come in a legal order. A driver schedules a global event, and RunGlobalEvents later
 * takes it from the queue and calls its routine. Inside that routine the expected order is save
 * the client state, begin nested execution, queue APCs, end nested execution, restore the state. A
 * step out of order is reported as a violation but still carried out where it can be. The log,
 * events and counters share one lock.
 */
#include "platform/wdm/kernel/VirtualDevices.h"

#include <deque>
#include <mutex>

#include "platform/wdm/kernel/KernelControl.h"
#include "platform/wdm/kernel/KernelState.h"
#include "platform/wdm/kernel/UserApc.h"

namespace wdm::vxd {

namespace {

constexpr size_t kLogLimit = 4096;

struct Event {
  ULONG handle;
  GlobalEventRoutine routine;
  ULONG_PTR referenceData;
};

struct Services {
  // Recursive because ScheduleGlobalEvent holds it while it calls Log, which takes it again.
  std::recursive_mutex lock;
  std::deque<Call> log;
  // Goes on counting after the log is full: 5000 calls leave 4096 in the log and 5000 here.
  size_t calls = 0;
  std::deque<Event> events;
  ULONG nextEvent = 1;
  int inEvent = 0;       // event routines running
  int nesting = 0;       // nested executions begun and not ended
  int savedStates = 0;   // client states saved and not restored
};

Services& The() {
  static Services* services = [] {
    auto* s = new Services;
    detail::OnReset([s] {
      std::lock_guard<std::recursive_mutex> guard(s->lock);
      s->log.clear();
      s->calls = 0;
      s->events.clear();
      // nextEvent is left alone, so handles go on from where they were after a reset.
      s->inEvent = s->nesting = s->savedStates = 0;
    });
    return s;
  }();
  return *services;
}

void Log(ULONG service, std::vector<ULONG_PTR> arguments) {
  Services& s = The();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  ++s.calls;
  s.log.push_back({service, std::move(arguments)});
  if (s.log.size() > kLogLimit) s.log.pop_front();
}

ULONG_PTR Address(const void* p) { return reinterpret_cast<ULONG_PTR>(p); }

}  // namespace

ULONG GetCurrentThreadHandle() {
  Log(kGetCurrentThreadHandle, {});
  return CurrentThreadHandle();
}

ULONG ScheduleGlobalEvent(GlobalEventRoutine routine, ULONG_PTR referenceData) {
  Services& s = The();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  Log(kScheduleGlobalEvent, {reinterpret_cast<ULONG_PTR>(routine), referenceData});
  ULONG handle = s.nextEvent++;
  // Zero is skipped when the counter wraps, which keeps the promise that a handle is never 0.
  if (s.nextEvent == 0) s.nextEvent = 1;
  s.events.push_back({handle, routine, referenceData});
  return handle;
}

void SaveClientState(void* area) {
  Log(kSaveClientState, {Address(area)});
  Services& s = The();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  if (!s.inEvent) ReportViolation("client state saved outside an event routine");
  ++s.savedStates;
}

void BeginNestedExecution() {
  Log(kBeginNestedExecution, {});
  Services& s = The();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  if (!s.inEvent) ReportViolation("nested execution begun outside an event routine");
  if (!s.savedStates) ReportViolation("nested execution begun without a saved client state");
  ++s.nesting;
}

void QueueUserApc(ULONG_PTR routine, ULONG_PTR parameter, ULONG thread) {
  Log(kQueueUserApc, {routine, parameter, thread});
  {
    // The block ends before the call below, so this lock is not held while the APC table takes its
    // own.
    Services& s = The();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (!s.nesting) ReportViolation("user APC queued outside nested execution");
  }
  // The answer is dropped: an APC for a thread that has no queue vanishes without a violation,
  // though the call is in the log.
  wdm::QueueUserApc(thread, reinterpret_cast<UserApcRoutine>(routine), parameter);
}

void EndNestedExecution() {
  Log(kEndNestedExecution, {});
  Services& s = The();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  // The count stays at 0 instead of going negative, since the other checks read any nonzero count
  // as being inside nested execution.
  if (s.nesting <= 0) ReportViolation("nested execution ended that was not begun");
  else --s.nesting;
}

void RestoreClientState(const void* area) {
  Log(kRestoreClientState, {Address(area)});
  Services& s = The();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  // Nested execution must have ended first; the state is still counted as restored after the
  // report.
  if (s.nesting) ReportViolation("client state restored inside nested execution");
  if (s.savedStates <= 0) ReportViolation("client state restored that was not saved");
  else --s.savedStates;
}

std::vector<Call> CallLog() {
  Services& s = The();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  return std::vector<Call>(s.log.begin(), s.log.end());
}

size_t CallCount() {
  Services& s = The();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  return s.calls;
}

void ClearCallLog() {
  Services& s = The();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  s.log.clear();
  s.calls = 0;
}

size_t RunGlobalEvents() {
  Services& s = The();
  size_t ran = 0;
  for (;;) {
    Event event;
    {
      std::lock_guard<std::recursive_mutex> guard(s.lock);
      if (s.events.empty()) return ran;
      event = s.events.front();
      s.events.pop_front();
      // Raised under the same lock that takes the event out, so the routine already counts as
      // inside an event when it starts.
      ++s.inEvent;
    }
    // Called without the lock, so the routine can take as long as it needs and schedule further
    // events, which this same loop then runs.
    event.routine(event.referenceData);
    {
      std::lock_guard<std::recursive_mutex> guard(s.lock);
      --s.inEvent;
      // Judged only when no event routine is left running, because the counters are shared by all
      // of them and an outer routine may still be inside its own nested execution.
      if (!s.inEvent && (s.nesting || s.savedStates)) {
        ReportViolation("event routine returned inside nested execution or with its client state saved");
        // Cleared so that one careless event does not cause reports against the next.
        s.nesting = s.savedStates = 0;
      }
    }
    ++ran;
  }
}

size_t PendingGlobalEvents() {
  Services& s = The();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  return s.events.size();
}

}  // namespace wdm::vxd
