/*
 * Checks how the list is built from the host's hardware table and how it grows and shrinks. The
 * table is set through ROCAtom before a list is constructed, because the constructor reads it
 * once. Tests that set no table rely on the two instrument entries that TearDown restores.
 */
#include "plugin/core/instrument/InstrumentList.h"

#include <gtest/gtest.h>

#include "platform/base/objects/ROCAtom.h"
#include "plugin/core/instrument/Instrument.h"

namespace {

class InstrumentListTest : public ::testing::Test {
 protected:
  // The table and the failure switch are static state, so they would otherwise carry over into
  // later tests.
  void TearDown() override {
    ROCAtom::SetHardwareTable({251, 251});
    ROCAtom::SetHardwareInfoFails(false);
  }
};

CInstrument* NoMemory() { return nullptr; }

}  // namespace

TEST_F(InstrumentListTest, OneInstrumentPerInstrumentEntryOfTheTable) {
  struct Case {
    std::vector<uint32_t> table;
    bool fails;
    int32_t count;
  } cases[] = {
      {{251, 7, 251}, false, 2},
      {{}, false, 0},
      {{251, 251}, true, 0},
      {std::vector<uint32_t>(40, 251), false, 32},  // the buffer holds 32 entries
  };
  for (const Case& c : cases) {
    ROCAtom::SetHardwareTable(c.table);
    ROCAtom::SetHardwareInfoFails(c.fails);
    CInstrumentList list;
    EXPECT_EQ(list.Count(), c.count);
    for (int32_t i = 0; i < c.count; ++i) EXPECT_NE(list.At(i), nullptr);
    EXPECT_EQ(list.At(c.count), nullptr);
    EXPECT_EQ(list.At(-1), nullptr);
  }
}

TEST_F(InstrumentListTest, ResizeRemovesFromTheEndAndAppendsNewInstruments) {
  CInstrumentList list;
  CInstrument* first = list.At(0);
  list.Resize(5);
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(list.At(0), first);
  // Capacity follows the count both ways: 5 instruments take 8 slots and 3 take 4.
  EXPECT_EQ(list.SlotCapacity(), 8u);
  list.Resize(3);
  EXPECT_EQ(list.SlotCapacity(), 4u);
  list.Resize(0);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.SlotCapacity(), 0u);  // no block
  list.Resize(1);
  list.Resize(-4);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(InstrumentListTest, OnlyTheInstrumentNamesAScriptClass) {
  CInstrumentList list;
  EXPECT_EQ(list.GetTempDispatchName(), nullptr);
  EXPECT_STREQ(list.At(0)->GetTempDispatchName(), "PepKivo");
}

TEST_F(InstrumentListTest, FailedAllocationsStayAsNullElements) {
  // The maker fails for both table entries, yet each keeps its place as null.
  CInstrumentList list(&NoMemory);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.At(0), nullptr);
  list.Resize(3);
  EXPECT_EQ(list.Count(), 3);
}
