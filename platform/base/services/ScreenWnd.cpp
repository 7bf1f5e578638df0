/*
 * Counts redraws instead of drawing. UpdateWindow does not look at the hold itself, so callers
 * must test DisableUpdateWindow first.
 */
#include "platform/base/services/ScreenWnd.h"

int ScreenWnd::DisableUpdateWindow = 0;
bool ScreenWnd::m_bCallUpdateWindow = false;

namespace {
unsigned gUpdateWindowCalls = 0;
}

void ScreenWnd::UpdateWindow() {
  ++gUpdateWindowCalls;
  m_bCallUpdateWindow = false;
}

unsigned ScreenWnd::UpdateWindowCalls() { return gUpdateWindowCalls; }

void ScreenWnd::Reset() {
  DisableUpdateWindow = 0;
  m_bCallUpdateWindow = false;
  gUpdateWindowCalls = 0;
}
