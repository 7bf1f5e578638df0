#pragma once
// Test fixture for code that runs on the kernel stand-in: a fresh kernel for
// every test, and at its end a strict check that nothing leaked, no rule of
// the kernel was broken, and the thread is back at passive level.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/wdm/kernel/KernelControl.h"
#include "platform/wdm/kernel/Sync.h"

namespace wdm {

class KernelTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetKernel(); }
  void TearDown() override { ExpectCleanKernel(); }

  static void ExpectCleanKernel() {
    EXPECT_THAT(Violations(), ::testing::IsEmpty()) << "kernel rules broken";
    EXPECT_THAT(Leaks(), ::testing::IsEmpty()) << "kernel objects or pool not given back";
    EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
    EXPECT_EQ(SpinLocksHeld(), 0);
  }
};

}  // namespace wdm
