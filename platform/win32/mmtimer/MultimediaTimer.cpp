#include "platform/win32/mmtimer/MultimediaTimer.h"

#include <atomic>

namespace {
// Read by driver threads and set by the host thread.
std::atomic<uint32_t> g_milliseconds{0};
}  // namespace

uint32_t timeGetTime() { return g_milliseconds.load(std::memory_order_relaxed); }

namespace MultimediaTimer {

void Set(uint32_t ms) { g_milliseconds.store(ms, std::memory_order_relaxed); }

uint32_t Advance(uint32_t ms) {
  return g_milliseconds.fetch_add(ms, std::memory_order_relaxed) + ms;
}

}  // namespace MultimediaTimer
