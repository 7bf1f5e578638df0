/*
 * Keeps the single driver-wide record; a reset zeroes it, then selects acquire mode.
 */
#include "driver/DriverGlobals.h"

#include <cstring>

namespace {
DriverGlobals globals;
}

DriverGlobals& Driver() { return globals; }

void ResetDriverGlobals() {
  std::memset(&globals, 0, sizeof globals);
  globals.HasToAcquireDevice = 1;
}
