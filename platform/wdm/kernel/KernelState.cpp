#include "platform/wdm/kernel/KernelState.h"

#include <cstdio>

#include "platform/wdm/kernel/KernelControl.h"

namespace wdm {
namespace detail {

// The state is built on first use, so static initialisers in other files can already register
// hooks.
KernelState& State() {
  static KernelState state;
  return state;
}

void OnReset(std::function<void()> hook) {
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  State().resetHooks.push_back(std::move(hook));
}

bool ShouldFail(const char* routine) {
  KernelState& s = State();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  // The number is compared before it is counted. After 5 calls FailNthCall(1) sets failAt to 6, so
  // the next call passes and the one after it fails.
  bool fail = s.fallibleCalls == s.failAt;
  ++s.fallibleCalls;
  auto it = s.failByName.find(routine);
  if (it != s.failByName.end()) {
    // A named failure counts down to zero, fires once and is then removed.
    if (it->second == 0) {
      fail = true;
      s.failByName.erase(it);
    } else {
      --it->second;
    }
  }
  return fail;
}

void TrackObject(const void* object, const std::string& what) {
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  State().live[object] = what;
}

bool UntrackObject(const void* object) {
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  // Nothing is erased for an unknown object, so a second release answers false.
  return State().live.erase(object) == 1;
}

bool IsTracked(const void* object) {
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  return State().live.count(object) == 1;
}

}  // namespace detail

using detail::State;

void ResetKernel() {
  std::vector<std::function<void()>> hooks;
  {
    std::lock_guard<std::recursive_mutex> guard(State().lock);
    auto& s = State();
    s.violations.clear();
    s.live.clear();
    s.pool.clear();
    s.fallibleCalls = 0;
    // The call count starts at 0 and rises, so -1 matches no call.
    s.failAt = -1;
    s.failByName.clear();
    s.wdmMajor = 1;
    s.wdmMinor = 0;
    s.interruptTime = 0;
    s.waitHook = nullptr;
    s.workItems.clear();
    // The hooks are copied so that they run after this lock scope ends, and they stay registered
    // for later resets.
    hooks = s.resetHooks;
  }
  for (auto& hook : hooks) hook();
}

std::vector<std::string> Violations() {
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  return State().violations;
}

std::vector<std::string> TakeViolations() {
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  std::vector<std::string> out;
  out.swap(State().violations);
  return out;
}

void ReportViolation(const std::string& text) {
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  State().violations.push_back(text);
}

// Lists tracked objects by their label first, then pool blocks by size and tag.
std::vector<std::string> Leaks() {
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  std::vector<std::string> out;
  for (const auto& [object, what] : State().live) out.push_back(what);
  for (const auto& [block, info] : State().pool) {
    char text[96];
    std::snprintf(text, sizeof text, "pool block of %zu bytes, tag 0x%08X", info.size,
                  static_cast<unsigned>(info.tag));
    out.push_back(text);
  }
  return out;
}

void SetWdmVersion(UCHAR major, UCHAR minor) {
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  State().wdmMajor = major;
  State().wdmMinor = minor;
}

void FailNthCall(int n) {
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  State().failAt = State().fallibleCalls + n;
}

void FailCall(const std::string& routine, int n) {
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  State().failByName[routine] = n;
}

void ClearFailures() {
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  State().failAt = -1;
  State().failByName.clear();
}

int FallibleCallCount() {
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  return State().fallibleCalls;
}

void SetWaitHook(std::function<bool()> hook) {
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  State().waitHook = std::move(hook);
}

}  // namespace wdm
