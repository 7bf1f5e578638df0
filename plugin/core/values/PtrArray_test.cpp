/*
 * Checks the array's growth, indexed edits, callbacks and persistent deletion, including what the
 * slots past the count hold. Most elements are addresses inside one static int table, compared but
 * never dereferenced, so no test but the last has objects to free. The callbacks for SetSize
 * record their work in globals, which the test using them resets first.
 */
#include "plugin/core/values/PtrArray.h"

#include "plugin/core/objects/CPersistent.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

int g_slots[100000];
void* P(int i) { return &g_slots[i]; }

TEST(PtrArray, GrowsInStepsAndKeepsSpareSlotsNull) {
  PtrArray zero(0);
  EXPECT_EQ(zero.GetGrowStep(), 1);
  PtrArray a(4);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.Add(P(i)), i);
  EXPECT_EQ(a.GetCount(), 5);
  // Five elements with a step of 4 round up to 8 slots, which leaves three spare ones to inspect.
  EXPECT_EQ(a.GetCapacity(), 8u);
  for (uint32_t i = 5; i < a.GetCapacity(); ++i) EXPECT_EQ(a.GetData()[i], nullptr);
}

TEST(PtrArray, IndexedEdits) {
  PtrArray a(2);
  for (int i = 0; i < 4; ++i) a.Add(P(i));
  EXPECT_EQ(a.InsertAt(99, P(9)), 4);  // beyond the count: appends
  EXPECT_EQ(a.InsertAt(-5, P(8)), 0);
  EXPECT_EQ(a.GetAt(0), P(8));
  EXPECT_EQ(a.GetAt(1), P(0));
  // The array now holds P(8), P(0), P(1), P(2), P(3), P(9): the insertion at the front moved the
  // earlier append from index 4 to 5.
  EXPECT_EQ(a.GetAt(5), P(9));
  EXPECT_EQ(a.RemoveAt(-1), nullptr);
  EXPECT_EQ(a.RemoveAt(6), nullptr);
  EXPECT_EQ(a.RemoveAt(5), P(9));  // the last: its slot is cleared
  EXPECT_EQ(a.GetCount(), 5);
  EXPECT_EQ(a.GetData()[5], nullptr);
  EXPECT_EQ(a.Remove(P(1)), P(1));
  EXPECT_EQ(a.Remove(P(1)), nullptr);
  // Removing P(1) moved P(2) down from index 3, and four elements remain, so index 4 below is out
  // of range.
  EXPECT_EQ(a.Find(P(2)), 2);
  EXPECT_EQ(a.Find(P(1)), -1);
  EXPECT_FALSE(a.SetAt(4, P(7)));
  EXPECT_TRUE(a.SetAt(3, P(7)));
  EXPECT_EQ(a.GetAt(3), P(7));
  a.RemoveAll();
  EXPECT_EQ(a.GetCount(), 0);
  EXPECT_EQ(a.GetData(), nullptr);
  EXPECT_EQ(a.GetCapacity(), 0u);
}

std::vector<void*> g_destroyed;
int g_created = 0;
int g_failAt = -1;
void Destroy(void* p) { g_destroyed.push_back(p); }
// g_created does not advance on failure, so once it reaches g_failAt every later call fails too;
// -1 never matches.
void* Create() { return g_created == g_failAt ? nullptr : P(g_created++); }

TEST(PtrArray, SetSizeCreatesDestroysAndRefusesBadCounts) {
  PtrArray a(3);
  g_created = 0;
  g_failAt = 4;
  EXPECT_EQ(a.SetSize(6, true, Create), 4);  // the create callback fails at slot 4
  // The storage was sized for the six requested slots before creation stopped at four elements.
  EXPECT_EQ(a.GetCapacity(), 6u);
  EXPECT_EQ(a.SetSize(-1), 4);
  EXPECT_EQ(a.SetSize(0x20000000), 4);
  a.SetAt(1, nullptr);
  g_destroyed.clear();
  EXPECT_EQ(a.SetSize(1, false, nullptr, Destroy), 1);
  EXPECT_EQ(g_destroyed, (std::vector<void*>{P(3), P(2)}));  // last first, null skipped
  EXPECT_EQ(a.GetData()[2], nullptr);
  EXPECT_EQ(a.SetSize(0), 0);
  EXPECT_EQ(a.GetData(), nullptr);
}

TEST(PtrArray, GrowsPastSixteenBitsWithEveryElementReachable) {
  PtrArray a(1000);
  for (int i = 0; i < 70000; ++i) ASSERT_EQ(a.Add(P(i)), i);
  // 70000 is already a multiple of the step 1000, so the last growth leaves no spare slots.
  EXPECT_EQ(a.GetCapacity(), 70000u);
  for (int i = 0; i < 70000; i += 6999) EXPECT_EQ(a.GetAt(i), P(i));
}

}  // namespace

namespace {

// Counts live instances, so that a deletion through the base class shows up in the total.
class Counted : public CPersistent {
 public:
  static int alive;
  Counted() { ++alive; }
  ~Counted() override { --alive; }
};
int Counted::alive = 0;

TEST(PtrArray, DestroyPersistentDeletesEveryElement) {
  PtrArray a(2);
  for (int i = 0; i < 3; ++i) a.Add(new Counted);
  // A null element counts towards the size but must be skipped when the elements are destroyed.
  a.Add(nullptr);
  ASSERT_EQ(Counted::alive, 3);
  a.DestroyPersistent();
  EXPECT_EQ(Counted::alive, 0);
  EXPECT_EQ(a.GetCount(), 0);
  EXPECT_EQ(a.GetData(), nullptr);
  EXPECT_EQ(a.GetCapacity(), 0u);
}

}  // namespace
