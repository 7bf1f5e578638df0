/*
 * Checks the packing of the state table and the events that change it. The encoding tests work on
 * local tables and need no driver, while the event tests load it, because UpdateInstanceState
 * refuses to act without a master device. Expected bytes are worked out apart from the code under
 * test, so an error in reading can't hide the same error in writing.
 */
#include "driver/devices/InstanceTable.h"

#include <cstring>

#include "driver/HvusbTestFixture.h"
#include "driver/controls/IoControlCodes.h"

namespace {

using hvusb_test::HvusbTest;

TEST(InstanceTableEncoding, EveryEntryAndStateLandsInItsOwnBits) {
  for (ULONG i = 0; i < kInstanceCount; ++i) {
    for (UCHAR state = 0; state <= InstanceGone; ++state) {
      InstanceStateTable table{};
      std::memset(table.Bytes, 0, sizeof table.Bytes);
      SetInstanceState(table, i, state);
      ULONG byte = 4 * (i / 8) + (i % 8) / 2;
      // An odd entry sits three bits up: state 5 in entry 1 gives 5 << 3 = 0x28.
      UCHAR expected = static_cast<UCHAR>(i % 2 ? state << 3 : state);
      // Every byte is compared, so a write that strays outside its own byte is noticed as well.
      for (ULONG b = 0; b < sizeof table.Bytes; ++b)
        ASSERT_EQ(table.Bytes[b], b == byte ? expected : 0) << "entry " << i << " state " << int(state);
      ASSERT_EQ(GetInstanceState(table, i), state);
      // The neighbour sharing the byte keeps its own value.
      InstanceStateTable full{};
      for (ULONG j = 0; j < kInstanceCount; ++j) SetInstanceState(full, j, InstanceGone);
      SetInstanceState(full, i, state);
      // Flipping the lowest bit gives the partner in the same byte: 6 for 7 and 7 for 6.
      ASSERT_EQ(GetInstanceState(full, i ^ 1), InstanceGone);
      // Two entries fill six bits, so the top two bits of a byte stay zero.
      ASSERT_EQ(full.Bytes[byte] & 0xC0, 0);
    }
  }
}

TEST(InstanceTableEncoding, ThreeStartedInstrumentsGiveBytes09And01) {
  InstanceStateTable table{};
  for (ULONG i = 0; i < 3; ++i) SetInstanceState(table, i, InstanceStarted);
  // Entries 0 and 1 share the first byte as 1 + (1 << 3) = 9, and entry 2 opens the next byte.
  EXPECT_EQ(table.Bytes[0], 0x09);
  EXPECT_EQ(table.Bytes[1], 0x01);
  for (ULONG b = 2; b < 64; ++b) EXPECT_EQ(table.Bytes[b], 0);
  // The last entry lies in byte 4 * 15 + 7 / 2 = 63, in the upper three bits.
  SetInstanceState(table, 127, InstanceGone);
  EXPECT_EQ(table.Bytes[63], 5 << 3);
}

using InstanceEvents = HvusbTest;

TEST_F(InstanceEvents, EventsSetTheirStatesAndAllocationTakesFreeThenFailed) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  InstanceStateTable& table = Driver().Instances;
  ULONG n = 0xAB00;  // only the low byte is the index
  // These take entries 0, 1 and 2. The upper bytes of the number must come through unchanged.
  for (ULONG i = 0; i < 3; ++i) ASSERT_EQ(UpdateInstanceState(HVUSB_EVENT_ALLOCATE, &n), STATUS_SUCCESS);
  EXPECT_EQ(n, 0xAB02u);
  ULONG one = 1;
  struct Step {
    ULONG event;
    // The order matters: the same close event gives Started after an open but leaves Gone after
    // the instrument has gone.
    UCHAR state;
  } steps[] = {{HVUSB_EVENT_STARTED, InstanceStarted}, {HVUSB_EVENT_OPENED, InstanceOpened},
               {HVUSB_EVENT_CLOSED, InstanceStarted},  {HVUSB_EVENT_GONE, InstanceGone},
               {HVUSB_EVENT_CLOSED, InstanceGone},     {HVUSB_EVENT_FAILED, InstanceFailed}};
  for (const Step& step : steps) {
    EXPECT_EQ(UpdateInstanceState(step.event, &one), STATUS_SUCCESS);
    EXPECT_EQ(GetInstanceState(table, 1), step.state);
  }
  ULONG zero = 0;
  // Entries 0 and 1 are now both failed and entry 2 is still held, so the lowest free one is 3.
  UpdateInstanceState(HVUSB_EVENT_FAILED, &zero);
  ULONG next = 0;
  ASSERT_EQ(UpdateInstanceState(HVUSB_EVENT_ALLOCATE, &next), STATUS_SUCCESS);
  EXPECT_EQ(next, 3u);  // a free entry comes before a failed one
  // This uses up the free entries 4 to 127, which leaves only the two failed ones.
  for (ULONG i = 4; i < kInstanceCount; ++i) UpdateInstanceState(HVUSB_EVENT_ALLOCATE, &next);
  ASSERT_EQ(UpdateInstanceState(HVUSB_EVENT_ALLOCATE, &next), STATUS_SUCCESS);
  EXPECT_EQ(next & 0xFF, 0u);  // then the lowest failed one
  ASSERT_EQ(UpdateInstanceState(HVUSB_EVENT_ALLOCATE, &next), STATUS_SUCCESS);
  EXPECT_EQ(next & 0xFF, 1u);
  // With both failed entries taken again, nothing free or failed is left.
  EXPECT_EQ(UpdateInstanceState(HVUSB_EVENT_ALLOCATE, &next), STATUS_UNSUCCESSFUL);
}

TEST_F(InstanceEvents, RefusalsLeaveTheTableAlone) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  InstanceStateTable before = Driver().Instances;
  // The whole number is checked against the table size, not just its low byte; 128 is the first
  // one refused.
  ULONG beyond = 128, far = 0x100;  // 0x100 would alias entry 0 by its low byte
  EXPECT_EQ(UpdateInstanceState(HVUSB_EVENT_STARTED, &beyond), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(UpdateInstanceState(HVUSB_EVENT_GONE, &far), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(UpdateInstanceState(HVUSB_EVENT_STARTED, nullptr), STATUS_UNSUCCESSFUL);
  ULONG zero = 0;
  EXPECT_EQ(UpdateInstanceState(IOCTL_HVUSB_GET_VERSION, &zero), STATUS_INVALID_DEVICE_REQUEST);
  EXPECT_EQ(std::memcmp(&before, &Driver().Instances, sizeof before), 0);
  // Deleting the master doesn't clear the table, so entry 0 can still be read and shows that the
  // refused event wrote nothing.
  DeleteMasterDevice();
  EXPECT_EQ(UpdateInstanceState(HVUSB_EVENT_STARTED, &zero), STATUS_REINITIALIZATION_NEEDED);
  EXPECT_EQ(GetInstanceState(Driver().Instances, 0), InstanceFree);
}

}  // namespace
