/*
 * Writes a key to a memory stream, checks its five words one by one and reads them back into an
 * equal key.
 */
#include "plugin/core/values/UuidRef.h"

#include <gtest/gtest.h>

#include "plugin/core/streams/MemoryWordStream.h"

TEST(UuidRef, FiveWordsUuidFirstAndTheGuidLayout) {
  UuidRef key;
  hvUuid uuid;
  ASSERT_TRUE(hvStringToUuid("{A139A11D-C316-4181-ABCC-04BA89B92875}", uuid));
  key.SetUuid(uuid);
  key.contextId = 95;
  MemoryWordStream s;
  key.Write(s);
  ASSERT_EQ(s.GetLength(), 5);
  // The bytes AB CC 04 BA form the little-endian word 0xBA04CCAB.
  const uint32_t expected[5] = {0xA139A11D, 0x4181C316, 0xBA04CCAB, 0x7528B989, 95};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.GetBuffer()[i], expected[i]) << i;
  s.Seek(0, 0);
  UuidRef back;
  EXPECT_EQ(back.Read(s), 1);
  EXPECT_EQ(back, key);
  EXPECT_EQ(hvUuidToString(back.GetUuid()), "{A139A11D-C316-4181-ABCC-04BA89B92875}");
}
