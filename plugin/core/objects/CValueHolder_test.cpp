/*
 * Checks the words of a stored value in both directions, including an integer too wide for the
 * one-word form.
 */
#include "plugin/core/objects/CValueHolder.h"

#include "plugin/core/objects/ObjectStream.h"
#include "plugin/core/values/TestWords.h"

#include <gtest/gtest.h>

#include <vector>

TEST(CValueHolder, BodyIsTheVariantAloneWithoutAChunkList) {
  CValueHolder holder;
  holder.GetValue().SetInteger(5);
  MemoryWordStream stream;
  WriteObject(stream, &holder);
  EXPECT_EQ(StreamWords(stream), (std::vector<uint32_t>{33, 0x80000005u}));

  MemoryWordStream in;
  // After the type id 33, -1 takes a marker word and a full word, whereas 5 above fits into
  // 0x80000005.
  LoadWords(in, {33, 0x10000000u, 0xFFFFFFFFu});
  CPersistent* object = ReadObject(in, kObjectTypeValueHolder);
  ASSERT_NE(object, nullptr);
  const Variant& value = static_cast<CValueHolder*>(object)->GetValue();
  EXPECT_TRUE(value.IsInteger());
  EXPECT_EQ(value.GetInteger(), -1);
  EXPECT_EQ(in.Tell(), 3);
  object->Delete();
}
