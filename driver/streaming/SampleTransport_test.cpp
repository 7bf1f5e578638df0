#include "driver/streaming/SampleTransport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/Hvusb.h"
#include "platform/wdm/kernel/KernelTestFixture.h"

namespace {

// An instrument's extension and an output or input node, made by hand.
class Transport : public wdm::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    ext = static_cast<UsbDeviceExtension*>(std::calloc(1, sizeof(UsbDeviceExtension)));
    node = static_cast<StreamFormatNode*>(std::calloc(1, sizeof(StreamFormatNode)));
    node->Owner = ext;
    node->PacketsPerTransfer = 2;
    node->Data[0].Buffer = buffer;
    node->Data[0].BufferSize = sizeof buffer;
    node->Data[0].Urb = reinterpret_cast<URB*>(urb);
    std::memset(buffer, 0xEE, sizeof buffer);
  }
  void TearDown() override {
    std::free(node);
    std::free(ext);
    KernelTest::TearDown();
  }
  void Asio(ULONG inputs, ULONG outputs, ULONG area) {
    ext->StreamFlags = 0xE;
    ext->AsioOwner = 1;
    ext->SwitchApc.Thread = 0;  // no thread: crossings are counted, nothing is queued
    ext->InputChannels = inputs;
    ext->OutputChannels = outputs;
    // Guard words after the areas show a write past them.
    size_t words = (inputs + outputs) * area / 2;
    areas.assign(words + 8, 0x7777);
    std::fill(areas.begin(), areas.begin() + static_cast<long>(words), 0);
    for (ULONG i = 0; i < inputs; ++i)
      ext->InputSlots[i] = {reinterpret_cast<UCHAR*>(&areas[i * area / 2]), area, 0};
    for (ULONG j = 0; j < outputs; ++j)
      ext->OutputSlots[j] = {reinterpret_cast<UCHAR*>(&areas[(inputs + j) * area / 2]), area, 0};
  }
  URB_ISOCH_TRANSFER& Iso() { return reinterpret_cast<URB*>(urb)->UrbIsochronousTransfer; }
  ULONG Frame(ULONG k) {
    ULONG f;
    std::memcpy(&f, buffer + 4 * k, 4);
    return f;
  }

  UsbDeviceExtension* ext = nullptr;
  StreamFormatNode* node = nullptr;
  UCHAR buffer[1200];
  ULONG urb[64] = {};
  std::vector<USHORT> areas;
};

TEST_F(Transport, OneOutputChannelFillsBothHalvesOfEveryFrame) {
  Asio(0, 1, 2048);
  ext->SwitchApc.Thread = 7;
  for (ULONG k = 0; k < 1024; ++k) areas[k] = static_cast<USHORT>(0x100 + k);
  ProduceOutput(node, 0, 0, 44);
  for (ULONG k = 0; k < 44; ++k) ASSERT_EQ(Frame(k), (0x100 + k) * 0x10001u) << k;
  EXPECT_EQ(ext->OutputSlots[0].Position, 88u);
  EXPECT_EQ(Frame(44), 0xEEEEEEEEu);  // nothing past the frames asked for
}

TEST_F(Transport, AsioOutputNeedsAnOwnerAnAreaAndAThreadAndSendsSilenceBeforeTheStart) {
  Asio(0, 2, 2048);
  ProduceOutput(node, 0, 0, 4);  // no registered thread: the bytes stay
  EXPECT_EQ(Frame(0), 0xEEEEEEEEu);
  ext->SwitchApc.Thread = 7;
  ext->OutputSlots[0].Position = 0xFFFFFFFF;
  ProduceOutput(node, 0, 0, 4);
  EXPECT_EQ(Frame(3), 0u);
  EXPECT_EQ(ext->OutputSlots[0].Position, 0xFFFFFFFFu);
}

TEST_F(Transport, OutputWrapsAtTheEndOfTheAreaAndReportsTheHalfLeft) {
  Asio(0, 2, 2048);
  ext->SwitchApc.Thread = 7;
  for (ULONG k = 0; k < 1024; ++k) {
    areas[k] = static_cast<USHORT>(k);
    areas[1024 + k] = static_cast<USHORT>(0x8000 + k);
  }
  ext->OutputSlots[0].Position = 2000;
  ext->NotifyCounter = 1;  // the input has crossed already
  ProduceOutput(node, 0, 0, 44);
  for (ULONG k = 0; k < 24; ++k) ASSERT_EQ(Frame(k), (1000 + k) | ((0x8000u + 1000 + k) << 16)) << k;
  for (ULONG k = 24; k < 44; ++k) ASSERT_EQ(Frame(k), (k - 24) | ((0x8000u + k - 24) << 16)) << k;
  EXPECT_EQ(ext->OutputSlots[0].Position, 40u);
  EXPECT_EQ(ext->SwitchApc.NormalContext, 1u);  // now in the first half: half 1 is free
}

TEST_F(Transport, SixInputsComeInPairsFromTheFrameWords) {
  Asio(6, 2, 2048);
  const USHORT packet[] = {10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 25};
  std::memcpy(buffer, packet, sizeof packet);
  Iso().NumberOfPackets = 1;
  Iso().IsoPacket[0] = {0, sizeof packet, 0};
  ConsumeInput(node, 0);
  for (ULONG c = 0; c < 6; ++c) {
    EXPECT_EQ(areas[c * 1024], 10 + c) << c;
    EXPECT_EQ(areas[c * 1024 + 1], 20 + c) << c;
  }
  EXPECT_EQ(ext->InputSlots[0].Position, 4u);
  EXPECT_EQ(ext->InputSamplesPerPacket[0], 2u);
}

// Every channel count, starts on and off a 32-bit boundary, runs across the
// end of the areas and a channel without an area: each sample lands where a
// sample-by-sample copy puts it, and nothing else changes.
TEST(Deinterleave, EverySampleLandsInItsChannelAtItsPlace) {
  struct Case {
    ULONG channels, position, frames;
    int missing;  // a channel whose area is gone, or -1
  } cases[] = {{1, 0, 45, -1}, {2, 0, 44, -1}, {2, 2, 45, -1}, {3, 6, 44, -1}, {4, 120, 45, -1},
               {4, 2, 44, 3},  {5, 0, 45, -1}, {6, 0, 44, -1}, {6, 2, 45, -1},  {6, 118, 45, -1},
               {6, 126, 64, 4}};
  constexpr ULONG kArea = 128;  // 64 samples a channel, so runs wrap
  for (const Case& c : cases) {
    std::vector<USHORT> packet(c.channels * c.frames);
    for (size_t k = 0; k < packet.size(); ++k) packet[k] = static_cast<USHORT>(k + 1);
    std::vector<USHORT> areas(8 * (kArea / 2), 0x7777), expected(areas);
    ChannelSlot slots[8] = {};
    for (ULONG ch = 0; ch < c.channels; ++ch)
      if (static_cast<int>(ch) != c.missing) slots[ch] = {reinterpret_cast<UCHAR*>(&areas[ch * kArea / 2]), kArea, 0};
    for (ULONG f = 0; f < c.frames; ++f)
      for (ULONG ch = 0; ch < c.channels; ++ch)
        if (static_cast<int>(ch) != c.missing)
          expected[ch * kArea / 2 + (c.position / 2 + f) % (kArea / 2)] = packet[f * c.channels + ch];
    ULONG after = DeinterleaveAsioInput(slots, c.channels, c.position, reinterpret_cast<const UCHAR*>(packet.data()),
                                        static_cast<ULONG>(packet.size() * 2));
    EXPECT_EQ(after, (c.position + 2 * c.frames) % kArea) << c.channels << " channels at " << c.position;
    EXPECT_EQ(areas, expected) << c.channels << " channels at " << c.position;
  }
}

TEST_F(Transport, InputNeverReachesPastTheAreasOrTheBuffer) {
  // Areas of 64 frames, and a packet of 100 six-channel frames: the copy
  // wraps round the areas; the guard words after them stay.
  Asio(6, 0, 256);
  for (ULONG k = 0; k < 600; ++k) reinterpret_cast<USHORT*>(buffer)[k] = static_cast<USHORT>(k);
  Iso().NumberOfPackets = 2;
  Iso().IsoPacket[0] = {0, 1200, 0};
  Iso().IsoPacket[1] = {1100, 500, 0};  // reaches past the transfer buffer: cut to it
  ConsumeInput(node, 0);
  for (size_t k = areas.size() - 8; k < areas.size(); ++k) EXPECT_EQ(areas[k], 0x7777);
  EXPECT_EQ(ext->InputSamplesPerPacket[0], 100u);
  EXPECT_EQ(ext->InputSamplesPerPacket[1], 8u);
  // A channel count of 0 is never divided by.
  ext->InputChannels = 0;
  ConsumeInput(node, 0);
}

TEST_F(Transport, AnUnreadableFrameMarksTheWordAndStopsTheNode) {
  Asio(2, 2, 2048);
  node->Data[0].Frame = 0xFFFFFFFF;
  Iso().NumberOfPackets = 1;
  Iso().IsoPacket[0] = {0, 0, 0};
  ConsumeInput(node, 0);
  EXPECT_EQ(static_cast<ULONG>(ext->NotifyCounter) & 0x80000000u, 0x80000000u);
  EXPECT_EQ(node->StopState, StreamStopping);
  EXPECT_EQ(ext->InputSamplesPerPacket[0], 44u);  // taken as 44 frames
}

struct Ring {
  std::vector<UCHAR> bytes;
  RingBufferRecord record{};
  explicit Ring(ULONG size) : bytes(size + 16, 0x55) { record = {bytes.data(), size, 0, 0, 0}; }
};

TEST_F(Transport, AnOutputRingShortOfDataIsPaddedWithZeros) {
  Ring ring(512);
  for (ULONG k = 0; k < 512; ++k) ring.bytes[k] = static_cast<UCHAR>(k);
  ring.record.WritePosition = 100;
  ext->StreamFlags = 0x5;
  ext->Streams[0].Ring = &ring.record;
  ProduceOutput(node, 0, 0, 44);
  for (ULONG k = 0; k < 100; ++k) ASSERT_EQ(buffer[k], k) << k;
  for (ULONG k = 100; k < 176; ++k) ASSERT_EQ(buffer[k], 0) << k;
  EXPECT_EQ(ring.record.ReadPosition, 100u);
  // Across the end: the wrap counter comes down as the reading passes it.
  ring.record = {ring.bytes.data(), 512, 480, 64, 1};
  ProduceOutput(node, 0, 0, 16);
  EXPECT_EQ(buffer[0], 480 & 0xFF);
  EXPECT_EQ(buffer[32], 0);
  EXPECT_EQ(ring.record.ReadPosition, 32u);
  EXPECT_EQ(ring.record.Wraps, 0);
}

TEST_F(Transport, AnInputRingTakesAPacketAcrossItsEnd) {
  Ring ring(512);
  ring.record.WritePosition = 496;
  ext->StreamFlags = 0x18;
  ext->Streams[1].Ring = &ring.record;
  for (ULONG k = 0; k < 176; ++k) buffer[k] = static_cast<UCHAR>(k + 1);
  Iso().NumberOfPackets = 2;
  Iso().IsoPacket[0] = {0, 176, 0};
  Iso().IsoPacket[1] = {176, 64, static_cast<USBD_STATUS>(0xC0000004)};  // a failed packet is left out
  ConsumeInput(node, 0);
  EXPECT_EQ(ring.bytes[496], 1);
  EXPECT_EQ(ring.bytes[511], 16);
  EXPECT_EQ(ring.bytes[0], 17);
  EXPECT_EQ(ring.bytes[159], 176);
  EXPECT_EQ(ring.bytes[160], 0x55);
  EXPECT_EQ(ring.record.WritePosition, 160u);
  EXPECT_EQ(ring.record.Wraps, 1);
  // A packet longer than the ring writes one ring's worth and no byte past it.
  Iso().NumberOfPackets = 1;
  Iso().IsoPacket[0] = {0, 1000, 0};
  ConsumeInput(node, 0);
  for (ULONG k = 512; k < 528; ++k) EXPECT_EQ(ring.bytes[k], 0x55) << k;
  EXPECT_EQ(ring.record.WritePosition, 160u);
}

std::vector<ULONG>* notified = nullptr;
LONG KIVO_STDCALL Notified(NotifyInterface*, ULONG argument) {
  notified->push_back(argument);
  return 0;
}

TEST_F(Transport, TheWaveDriverIsNotifiedEveryPeriod) {
  std::vector<ULONG> calls;
  notified = &calls;
  void* operations[8] = {};
  operations[kNotifyOperationSlot] = reinterpret_cast<void*>(&Notified);
  NotifyInterface iface{operations};
  NotifyTarget target{};
  target.Interface = &iface;
  NotifyRecord record{};
  record.Target = &target;
  record.Argument = 0x1234;
  Ring ring(512);
  ext->StreamFlags = 0x5;
  ext->Streams[0] = {1, 0, 2, &ring.record, 4, 0, &record};
  for (int n = 0; n < 9; ++n) ProduceOutput(node, 0, 0, 1);
  EXPECT_EQ(calls, (std::vector<ULONG>{0x1234, 0x1234}));
  // An argument of 0 calls nothing.
  record.Argument = 0;
  for (int n = 0; n < 4; ++n) ProduceOutput(node, 0, 0, 1);
  EXPECT_EQ(calls.size(), 2u);
}

}  // namespace
