/*
 * Keeps one shared set of host callbacks and the log they fill, so that a test can hand
 * hostCallbacks to the driver and later look at what arrived. Calls may come on the driver's own
 * thread, so the callbacks take the recorder's lock before they touch the log, and the reading
 * methods copy it out under the same lock. Output is marked only once a test has set buffers and
 * frames.
 */
#pragma once
// A host's routines for the driver tests: they record every call (from any
// thread) and write a mark into the output half they are given.
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/com/Asio.h"

namespace asio_test {

struct HostSwitch {
  long half;
  ASIOBool direct;
  bool timeInfo;
  ASIOSamples position;
  unsigned long flags;
};

struct HostRecorder {
  std::mutex lock;
  std::vector<HostSwitch> switches;
  std::vector<long> messages;
  std::vector<double> rateChanges;
  long supportsTimeInfo = 0;
  std::vector<ASIOBufferInfo>* buffers = nullptr;  // outputs get the mark
  long frames = 0;
  unsigned char mark = 0x11;

  size_t SwitchCount() {
    std::lock_guard<std::mutex> guard(lock);
    return switches.size();
  }
  std::vector<HostSwitch> Switches() {
    std::lock_guard<std::mutex> guard(lock);
    return switches;
  }
  std::vector<long> Messages() {
    std::lock_guard<std::mutex> guard(lock);
    return messages;
  }
  // Leaves frames as it is. With buffers null, later switches are still logged but mark nothing
  // until a test sets the pointer again.
  void Reset() {
    std::lock_guard<std::mutex> guard(lock);
    switches.clear();
    messages.clear();
    rateChanges.clear();
    supportsTimeInfo = 0;
    buffers = nullptr;
    mark = 0x11;
  }
};

inline HostRecorder host;

// The caller holds host.lock; the mutex is not recursive, so it must not be taken again here.
// Samples have two bytes: 512 frames fill 1024 bytes of a half.
inline void MarkOutputs(long half) {
  if (!host.buffers) return;
  for (ASIOBufferInfo& info : *host.buffers)
    if (!info.isInput && info.buffers[half]) std::memset(info.buffers[half], host.mark, host.frames * 2);
}

inline void HostBufferSwitch(long half, ASIOBool direct) {
  std::lock_guard<std::mutex> guard(host.lock);
  MarkOutputs(half);
  host.switches.push_back({half, direct, false, {0, 0}, 0});
}

inline void HostRateChanged(ASIOSampleRate rate) {
  std::lock_guard<std::mutex> guard(host.lock);
  host.rateChanges.push_back(rate);
}

inline long HostMessage(long selector, long, void*, double*) {
  std::lock_guard<std::mutex> guard(host.lock);
  host.messages.push_back(selector);
  return selector == kAsioSupportsTimeInfo ? host.supportsTimeInfo : 0;
}

inline ASIOTime* HostSwitchTimeInfo(ASIOTime* time, long half, ASIOBool direct) {
  std::lock_guard<std::mutex> guard(host.lock);
  MarkOutputs(half);
  host.switches.push_back({half, direct, true, time->timeInfo.samplePosition, time->timeInfo.flags});
  return time;
}

inline ASIOCallbacks hostCallbacks = {HostBufferSwitch, HostRateChanged, HostMessage, HostSwitchTimeInfo};

}  // namespace asio_test
