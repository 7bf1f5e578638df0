#pragma once
#include <cstdint>

// Raises a busy counter for the length of a scope, so that changes made while
// it is raised know they come from a rebuild or change in progress.
class BusyGuard {
 public:
  explicit BusyGuard(int32_t& counter) : counter_(counter) { ++counter_; }
  ~BusyGuard() { --counter_; }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  int32_t& counter_;
};
