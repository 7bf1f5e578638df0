#include "plugin/core/script/ExitHandlers.h"

namespace {
// Constant-initialised, so it is usable from the first static initialiser on.
ExitHandlerList g_exitHandlers;
}  // namespace

bool ExitHandlerList::Register(ExitHandler handler) {
  if (!handler || m_count == kCapacity) return false;
  m_handlers[m_count++] = handler;
  return true;
}

void ExitHandlerList::RunAll() {
  while (m_count > 0) {
    ExitHandler handler = m_handlers[--m_count];
    handler();
  }
}

ExitHandlerList& PluginExitHandlers() { return g_exitHandlers; }

bool RegisterExitHandler(ExitHandler handler) { return g_exitHandlers.Register(handler); }
