#include "plugin/core/values/PtrBlock.h"

#include <gtest/gtest.h>

TEST(PtrBlock, GrowsAndShrinksInStepsOfFourSlots) {
  PtrBlock block;
  EXPECT_FALSE(block.HasBlock());
  EXPECT_EQ(block.Count(), 0u);
  int items[8];
  // Slots after each append: count word plus pointers, rounded up to four.
  const uint32_t slots[] = {4, 4, 4, 8, 8, 8, 8, 12};
  for (uint32_t i = 0; i < 8; ++i) {
    ASSERT_TRUE(block.Append(&items[i]));
    EXPECT_EQ(block.SlotCapacity(), slots[i]) << i + 1;
  }
  EXPECT_EQ(block.At(7), &items[7]);
  EXPECT_EQ(block.At(8), nullptr);
  for (uint32_t n = 8; n > 1; --n) {
    block.DropLast();
    EXPECT_EQ(block.SlotCapacity(), slots[n - 2]) << n - 1;
  }
  EXPECT_EQ(block.At(0), &items[0]);
  block.DropLast();
  EXPECT_FALSE(block.HasBlock());
  EXPECT_EQ(block.Count(), 0u);
  block.DropLast();  // harmless on an empty list
}
