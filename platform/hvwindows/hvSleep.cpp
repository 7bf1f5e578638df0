/*
 * Sleeps through a process-wide hook when one is set and in real time otherwise.
 */
#include "platform/hvwindows/hvSleep.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {
std::mutex hookLock;
hvSleepHook& Hook() {
    static hvSleepHook hook;
    return hook;
}
}  // namespace

void hvSleep(long seconds, long nanoseconds) {
    hvSleepHook hook;
    {
        std::lock_guard<std::mutex> guard(hookLock);
        // The copy lets the hook run unlocked, so it may itself call hvSetSleepHook without
        // deadlock.
        hook = Hook();
    }
    if (hook) {
        hook(seconds, nanoseconds);
        return;
    }
    // One negative part cancels the whole sleep, even 1 second with -1 nanoseconds.
    if (seconds < 0 || nanoseconds < 0) return;
    std::this_thread::sleep_for(std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds));
}

hvSleepHook hvSetSleepHook(hvSleepHook hook) {
    std::lock_guard<std::mutex> guard(hookLock);
    hvSleepHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}
