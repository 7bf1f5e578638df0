#pragma once
// Controls of the kernel stand-in for tests and for the simulated system:
// reset between tests, the log of misuse, the leak list, failure injection,
// the offered WDM version, the wait hook and the work-item pump.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/wdm/kernel/Types.h"

namespace wdm {

// Forgets all kernel state: pool, objects, registry, namespace, clock, settings.
void ResetKernel();

// Misuse found by the stand-in (IRQL rules, locks, double completion, frees of
// unknown blocks, ...). Each is a fault of the code under test.
std::vector<std::string> Violations();
void ReportViolation(const std::string& text);
// Answers the violations so far and forgets them (for tests that provoke one).
std::vector<std::string> TakeViolations();

// Everything still alive that a driver must have given back: pool blocks, IRPs,
// MDLs, work items, device and driver objects, open registry handles.
std::vector<std::string> Leaks();

// The system offers WDM major.minor (and every lower version); 1.0 by default.
void SetWdmVersion(UCHAR major, UCHAR minor);

// Failure injection over the fallible kernel calls (pool, device creation,
// attaching, IRP, MDL and work-item allocation, interface registration).
// FailNthCall(n): the n-th fallible call from now fails (0 = the next one).
// FailCall(name, n): the n-th call of that routine from now fails.
void FailNthCall(int n);
void FailCall(const std::string& routine, int n = 0);
void ClearFailures();
int FallibleCallCount();  // fallible calls made since the reset

// Called while a thread would block on an unsignalled event: it plays what
// another thread or a completion would do. Answers whether it made progress.
void SetWaitHook(std::function<bool()> hook);

// Runs the queued work items at passive level, in order; answers how many ran.
size_t RunWorkItems();

namespace detail {
// Answers whether this call of the fallible routine is to fail.
bool ShouldFail(const char* routine);
// Keeps a live object on the leak list until it is given back.
void TrackObject(const void* object, const std::string& what);
bool UntrackObject(const void* object);  // false when it was not live
bool IsTracked(const void* object);
}  // namespace detail

}  // namespace wdm
