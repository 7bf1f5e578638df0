/*
 * Counts busy cursors in two atomics, so threads can share them: one falls again on destruction,
 * the other only grows.
 */
#include "platform/base/services/ScreenCursor.h"

#include <atomic>

namespace {
std::atomic<int> g_active{0};
std::atomic<int> g_shown{0};
}  // namespace

ScreenCursor::ScreenCursor() {
  ++g_active;
  ++g_shown;
}

ScreenCursor::~ScreenCursor() { --g_active; }

int ScreenCursor::Active() { return g_active; }
int ScreenCursor::Shown() { return g_shown; }
