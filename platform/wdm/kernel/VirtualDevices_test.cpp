/*
 * Tests the path from a scheduled global event through the queued APC to its run on the calling
 * thread, once in the legal order and once out of it. The APC routine notes its parameters in a
 * global vector, which shows both that the APCs ran and in which order.
 */
#include "platform/wdm/kernel/VirtualDevices.h"

#include <vector>

#include "platform/wdm/kernel/KernelTestFixture.h"
#include "platform/wdm/kernel/UserApc.h"

namespace {

using VirtualDevicesTest = wdm::KernelTest;

std::vector<ULONG_PTR> ran;
void KIVO_STDCALL Apc(ULONG_PTR parameter) { ran.push_back(parameter); }

// The full legal sequence, with five logged service calls; wdm::CurrentThreadHandle is not a
// service and leaves no entry.
void Proper(ULONG_PTR parameter) {
  unsigned char area[wdm::vxd::kClientStateSize];
  wdm::vxd::SaveClientState(area);
  wdm::vxd::BeginNestedExecution();
  wdm::vxd::QueueUserApc(reinterpret_cast<ULONG_PTR>(&Apc), parameter, wdm::CurrentThreadHandle());
  wdm::vxd::EndNestedExecution();
  wdm::vxd::RestoreClientState(area);
}

void Careless(ULONG_PTR parameter) {
  wdm::vxd::QueueUserApc(reinterpret_cast<ULONG_PTR>(&Apc), parameter, wdm::CurrentThreadHandle());
  wdm::vxd::BeginNestedExecution();
}

TEST_F(VirtualDevicesTest, EventsRunLaterAndTheirApcsReachTheThreadsQueue) {
  ran.clear();
  EXPECT_EQ(wdm::vxd::GetCurrentThreadHandle(), wdm::CurrentThreadHandle());
  EXPECT_NE(wdm::vxd::ScheduleGlobalEvent(Proper, 5), 0u);
  wdm::vxd::ScheduleGlobalEvent(Proper, 6);
  EXPECT_EQ(wdm::QueuedUserApcs(wdm::CurrentThreadHandle()), 0u);
  EXPECT_EQ(wdm::vxd::RunGlobalEvents(), 2u);
  EXPECT_EQ(wdm::QueuedUserApcs(wdm::CurrentThreadHandle()), 2u);
  EXPECT_EQ(wdm::RunUserApcs(), 2u);
  EXPECT_EQ(ran, (std::vector<ULONG_PTR>{5, 6}));
  // One thread handle query, two schedules and five calls from each of two events make 13.
  EXPECT_EQ(wdm::vxd::CallCount(), 1u + 2u + 2u * 5u);
  EXPECT_TRUE(wdm::Violations().empty());
}

TEST_F(VirtualDevicesTest, CallsOutOfTheirOrderAreViolations) {
  wdm::vxd::ScheduleGlobalEvent(Careless, 1);
  wdm::vxd::RunGlobalEvents();
  wdm::RunUserApcs();
  std::vector<std::string> violations = wdm::TakeViolations();
  // An APC outside nested execution, nesting without a saved state, an event left nested.
  EXPECT_EQ(violations.size(), 3u);
  // No event routine is running here, so the save alone is one violation.
  wdm::vxd::SaveClientState(nullptr);
  EXPECT_EQ(wdm::TakeViolations().size(), 1u);
}

}  // namespace
