#pragma once
// The virtual-device services of the target systems that a driver calls to
// reach user mode from a transfer completion: the virtual-machine manager's
// thread handle, global events, client state and nested execution, and the
// Win32 support device's user APC. Each call is logged with its arguments;
// the stand-in checks that they come in a legal order.
#include <string>
#include <vector>

#include "platform/wdm/kernel/Types.h"

namespace wdm::vxd {

// Service identifiers: device in the high 16 bits, service in the low 16.
constexpr ULONG kGetCurrentThreadHandle = 0x00010108;
constexpr ULONG kScheduleGlobalEvent = 0x0001000E;
constexpr ULONG kSaveClientState = 0x0001008D;
constexpr ULONG kBeginNestedExecution = 0x00010083;
constexpr ULONG kQueueUserApc = 0x002A0002;
constexpr ULONG kEndNestedExecution = 0x00010086;
constexpr ULONG kRestoreClientState = 0x0001008E;
constexpr ULONG kClientStateSize = 108;

// Receives the reference data the event was scheduled with.
using GlobalEventRoutine = void (*)(ULONG_PTR referenceData);

ULONG GetCurrentThreadHandle();
// Answers the event's handle (never 0); the event runs once, later, at a
// point where the routine may call other virtual devices.
ULONG ScheduleGlobalEvent(GlobalEventRoutine routine, ULONG_PTR referenceData);
void SaveClientState(void* area);
void BeginNestedExecution();
// Queues the routine (a user-mode address) with its parameter to the thread.
void QueueUserApc(ULONG_PTR routine, ULONG_PTR parameter, ULONG thread);
void EndNestedExecution();
void RestoreClientState(const void* area);

// Test side: the log of the latest calls (at most 4096 kept) and the count of all.
struct Call {
  ULONG service;
  std::vector<ULONG_PTR> arguments;
};
std::vector<Call> CallLog();
size_t CallCount();
void ClearCallLog();
// Runs the global events scheduled so far (and those they schedule), oldest
// first; answers how many ran.
size_t RunGlobalEvents();
size_t PendingGlobalEvents();

}  // namespace wdm::vxd
