// The MIDI path allocates nothing: every allocation of this test program is
// counted while the dispatch runs.
#include <gtest/gtest.h>

// The replacement pair below is matched; GCC cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdlib>
#include <new>

#include "plugin/midi/MidiTestSupport.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

namespace {
void* Allocate(std::size_t size) {
  if (g_counting) ++g_allocations;
  return std::malloc(size != 0 ? size : 1);
}
}  // namespace

// Every plain form is replaced, so that each allocation pairs with its release.
void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

TEST_F(MidiEngineTest, DispatchAllocatesNothing) {
  for (int p = 0; p < 4; ++p) {
    PartSetting(p, 0, 2);
    PartSetting(p, 1, 16);
  }
  PartSetting(2, 7, 5);
  CModule* synth = AddModule(1);
  AddParameter(synth, "66666666-0000-0000-0000-000000000001", 0, 0x300700, 0x302700, true);
  AddModule(3);
  AddModule(97);
  engine.AttachPerformance(performance);
  const uint32_t words[] = {0x903C64, 0x803C00, 0xB00705, 0xB02701, 0xB04040, 0xC00300, 0xA03C10,
                            0xE00040, 0xF80000, 0xFC0000, 0xF00000, 0xD01000};
  g_counting = true;
  for (int round = 0; round < 50; ++round)
    for (uint32_t word : words)
      for (int port = 0; port < 3; ++port) engine.DispatchMidiEvent(word, port);
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0);
}

}  // namespace
