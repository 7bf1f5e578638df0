// Handlers that free the plug-in's globals at unload, run last registered first.
#pragma once

#include <cstddef>

using ExitHandler = void (*)();

class ExitHandlerList {
 public:
  static constexpr size_t kCapacity = 128;
  // Answers false, and keeps nothing, when the list is full.
  bool Register(ExitHandler handler);
  // Runs every handler in reverse order of registration and empties the list.
  void RunAll();
  size_t Count() const { return m_count; }

 private:
  ExitHandler m_handlers[kCapacity] = {};
  size_t m_count = 0;
};

// The plug-in's own list; its unload runs it.
ExitHandlerList& PluginExitHandlers();
bool RegisterExitHandler(ExitHandler handler);
