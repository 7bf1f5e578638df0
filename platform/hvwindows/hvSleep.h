#pragma once
#include <functional>

// Sleeps the calling thread for seconds plus nanoseconds.
void hvSleep(long seconds, long nanoseconds);

// Replaces the sleep with a hook (tests count and skip sleeps); an empty hook
// restores the real sleep. Returns the previous hook.
using hvSleepHook = std::function<void(long seconds, long nanoseconds)>;
hvSleepHook hvSetSleepHook(hvSleepHook hook);
