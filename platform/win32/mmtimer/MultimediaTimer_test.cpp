/*
 * Checks that the millisecond count moves only when told to, and that it wraps.
 */
#include "platform/win32/mmtimer/MultimediaTimer.h"

#include <gtest/gtest.h>

TEST(MultimediaTimer, StandsStillUntilSetOrAdvancedAndWraps) {
  MultimediaTimer::Set(1000);
  EXPECT_EQ(timeGetTime(), 1000u);
  EXPECT_EQ(timeGetTime(), 1000u);
  EXPECT_EQ(MultimediaTimer::Advance(21), 1021u);
  EXPECT_EQ(timeGetTime(), 1021u);
  MultimediaTimer::Set(0xFFFFFFF0u);
  // 0xFFFFFFF0 + 0x20 is 0x100000010, which leaves 0x10 in 32 bits.
  EXPECT_EQ(MultimediaTimer::Advance(0x20), 0x10u);
  EXPECT_EQ(timeGetTime(), 0x10u);
  // The count is shared by the whole process, so it is put back to its starting value.
  MultimediaTimer::Set(0);
}
