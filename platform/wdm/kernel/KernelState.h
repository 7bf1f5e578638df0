#pragma once
// Internal state of the kernel stand-in shared by its source files.
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/wdm/kernel/Types.h"

namespace wdm::detail {

struct PoolBlock {
  size_t size;
  ULONG tag;
  int type;
};

struct KernelState {
  std::recursive_mutex lock;
  std::vector<std::string> violations;
  std::map<const void*, std::string> live;  // objects on the leak list
  std::map<const void*, PoolBlock> pool;
  int fallibleCalls = 0;
  int failAt = -1;
  std::map<std::string, int> failByName;  // routine -> calls left before it fails
  UCHAR wdmMajor = 1;
  UCHAR wdmMinor = 0;
  ULONGLONG interruptTime = 0;
  std::function<bool()> waitHook;
  std::deque<std::function<void()>> workItems;
  std::vector<std::function<void()>> resetHooks;  // run by ResetKernel
};

KernelState& State();

// Registers a routine that ResetKernel runs (each part's own tables).
void OnReset(std::function<void()> hook);

}  // namespace wdm::detail
