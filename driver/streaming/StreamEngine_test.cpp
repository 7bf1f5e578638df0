/*
 * Checks the streaming engine against a simulated USB instrument: the sizes and start frames of
 * isochronous packets, the order of transfers, error handling and the stop. A test plugs an
 * instrument with a chosen configuration, hooks the instrument's callbacks, starts a stream
 * directly with StartStream or StartBothStreams and advances time with Run. The results are read
 * from what the instrument saw, from the format node and from the device extension. Plug must come
 * first, because it sets the instrument and extension that the hooks, starts and node lookups use,
 * and streams are stopped before the locals they refer to go away.
 */
#include <cstring>

#include "driver/streaming/StreamingTestFixture.h"
#include "driver/streaming/WaveRecords.h"

namespace {

using namespace hvusb_test;

// A child-driver stream started straight on the engine. A start answers its
// last submission: pending, as the USB stack holds the transfer.
class StreamEngine : public StreamingTest {
 protected:
  void SetUp() override {
    StreamingTest::SetUp();
    ASSERT_EQ(Load(), STATUS_SUCCESS);
  }
  // Gives the new instrument its configuration before the device is added and started, and fetches
  // the extension only afterwards. A second call in the same test rebinds both pointers to a new
  // device.
  void Plug(const std::vector<UCHAR>& configuration) {
    instrument = NewInstrument();
    instrument->configurations = {configuration};
    ASSERT_EQ(wdm::pnp::AddDevice(driver_, instrument->PhysicalDevice()), STATUS_SUCCESS);
    ASSERT_EQ(wdm::pnp::Start(instrument->PhysicalDevice()), STATUS_SUCCESS);
    ext = Extension(instrument);
  }
  // Appends one entry to each vector per output packet, so an index names the same packet in both.
  // The hook belongs to the current instrument, so it has to be set again after another Plug.
  void CollectOutput() {
    instrument->onIsoOut = [this](UCHAR, ULONG frame, const UCHAR*, ULONG length) {
      frames.push_back(frame);
      lengths.push_back(length);
    };
  }
  // Follows the Previous links from the node parsed last, so with several nodes of one direction
  // the latest parsed is returned, selected or not. Returns null when the direction has none.
  StreamFormatNode* Node(bool input) {
    for (StreamFormatNode* n = ext->StreamFormats; n; n = n->Previous)
      if (IsInputNode(n) == input) return n;
    return nullptr;
  }
  wdm::UsbInstrument* instrument = nullptr;
  UsbDeviceExtension* ext = nullptr;
  std::vector<ULONG> frames, lengths;
};

TEST_F(StreamEngine, NominalRatePacketsCarry44Or45Frames) {
  Plug(StreamingConfiguration());
  CollectOutput();
  ASSERT_EQ(StartStream(ext, 0, 2), STATUS_PENDING);
  // Nominal has 14 fraction bits: 44.1 x 16384 = 722534.4, cut to 722534.
  EXPECT_EQ(Node(false)->Nominal, 722534u);
  Run(1010);
  ASSERT_GE(lengths.size(), 1000u);
  ULONG total = 0;
  for (size_t k = 0; k < 1000; ++k) {
    // A stereo 16-bit frame takes 4 bytes, so 176 bytes are 44 frames and 180 bytes are 45.
    ASSERT_TRUE(lengths[k] == 176 || lengths[k] == 180) << k;
    total += lengths[k] / 4;
    // Ten packets accumulate 7225340 / 16384 = 440.9998 frames, still 440 whole ones, so none of
    // them gets an extra frame. The eleventh brings the sum to 485.0997, which makes packet 10 the
    // first with 45.
    if (k < 10) {
      EXPECT_EQ(lengths[k], 176u) << k;
    }
  }
  EXPECT_EQ(lengths[10], 180u);
  // 1000 x 722534 / 16384 = 44099.98: the cut fraction of Nominal costs the last frame of the
  // expected 44100.
  EXPECT_EQ(total, 44099u);
  // One packet per frame, in frame order, two transfers of two packets in flight.
  for (size_t k = 1; k < frames.size(); ++k) ASSERT_EQ(frames[k], frames[k - 1] + 1) << k;
  EXPECT_EQ(instrument->HeldIsoCount(), 2u);
  EXPECT_EQ(StopStream(ext, 0), STATUS_SUCCESS);
  EXPECT_EQ(instrument->HeldIsoCount(), 0u);
  // The stop also ends the selection, so the second stop finds no selected node and reports that
  // instead of succeeding again.
  EXPECT_FALSE(IsSelected(Node(false)));
  EXPECT_EQ(StopStream(ext, 0), STATUS_NO_SUCH_DEVICE);
}

TEST_F(StreamEngine, StartStreamPicksTheFirstUnselectedNodeWithTheChannelCount) {
  // An instrument with output settings only: no input node at all.
  wdm::ConfigurationBuilder b;
  b.Interface(0, 0, 4, 0xFF, 0, 0).Endpoint(0x81, 2, 64).Endpoint(0x02, 2, 64).Endpoint(0x83, 3, 16).Endpoint(0x04, 2, 64);
  b.Interface(1, 0, 0, 1, 1, 0).AudioControlHeader({2});
  // Alternate setting 0 has no endpoints and yields no node; setting 1 below gives the only one,
  // an output because address 0x05 lacks the 0x80 bit.
  b.Interface(2, 0, 0, 1, 2, 0);
  b.Interface(2, 1, 1, 1, 2, 0).StreamingGeneral().FormatType(2, 2, 16, {44100}).AudioEndpoint(0x05, 9, 184);
  Plug(b.Bytes());
  EXPECT_EQ(StartStream(ext, 1, 2), STATUS_NO_SUCH_FILE);  // no node of the direction
  EXPECT_EQ(StartStream(ext, 0, 4), STATUS_NO_SUCH_FILE);  // no node with the count
  EXPECT_EQ(StartStream(ext, 0, 2), STATUS_PENDING);
  EXPECT_EQ(StartStream(ext, 0, 2), STATUS_DEVICE_BUSY);  // only a selected node has it
  EXPECT_EQ(StopStream(ext, 0), STATUS_SUCCESS);
}

TEST_F(StreamEngine, SlotsAreProcessedInSlotOrder) {
  Plug(StreamingConfiguration());
  CollectOutput();
  instrument->freezeIso = true;
  ASSERT_EQ(StartStream(ext, 0, 2), STATUS_PENDING);
  ASSERT_EQ(instrument->HeldIsoCount(), 2u);
  // Time passes while both transfers are held, so the order of completion is decided by the two
  // calls below and not by the clock.
  Run(10);
  instrument->CompleteHeldIso(1);  // slot 1 first: it waits for slot 0
  EXPECT_EQ(instrument->HeldIsoCount(), 1u);
  instrument->CompleteHeldIso(0);  // slot 0, then slot 1, are submitted again
  EXPECT_EQ(instrument->HeldIsoCount(), 2u);
  instrument->freezeIso = false;
  // Only packets sent after the release are compared, as the hold itself may leave a gap in the
  // frame numbers.
  frames.clear();
  Run(20);
  for (size_t k = 1; k < frames.size(); ++k) ASSERT_EQ(frames[k], frames[k - 1] + 1) << k;
  EXPECT_EQ(StopStream(ext, 0), STATUS_SUCCESS);
}

TEST_F(StreamEngine, TheTenthConsecutiveFailureStopsTheNode) {
  Plug(StreamingConfiguration());
  int failures = 0;
  instrument->isoRequestStatus = [&](UCHAR, URB& urb) {
    ++failures;
    urb.UrbHeader.Status = USBD_STATUS_STALL_PID;
    return STATUS_UNSUCCESSFUL;
  };
  ASSERT_EQ(StartStream(ext, 0, 2), STATUS_PENDING);
  Run(100);
  // Two in flight, nine resubmitted: the tenth stops, the last one in flight ends.
  EXPECT_EQ(failures, 11);
  EXPECT_EQ(Node(false)->StopState, StreamStopped);
  EXPECT_EQ(instrument->HeldIsoCount(), 0u);
  // A node stopped by errors is still selected, so the caller's stop finds it and succeeds.
  EXPECT_EQ(StopStream(ext, 0), STATUS_SUCCESS);
}

TEST_F(StreamEngine, ASuccessResetsTheErrorCount) {
  Plug(StreamingConfiguration());
  int calls = 0;
  instrument->isoRequestStatus = [&](UCHAR, URB& urb) {
    // Every sixth request succeeds, so at most five failures come in a row, while the total goes
    // far beyond ten. Without the reset the node would stop.
    if (++calls % 6 == 0) return STATUS_SUCCESS;
    urb.UrbHeader.Status = USBD_STATUS_STALL_PID;
    return STATUS_UNSUCCESSFUL;
  };
  ASSERT_EQ(StartStream(ext, 0, 2), STATUS_PENDING);
  Run(200);
  EXPECT_EQ(Node(false)->StopState, StreamRunning);
  // At two frames per transfer, 200 ms allow about 100 requests; more than 90 shows that the
  // stream never paused for long.
  EXPECT_GT(calls, 90);
  EXPECT_EQ(StopStream(ext, 0), STATUS_SUCCESS);
}

TEST_F(StreamEngine, ABadStartFrameResynchronisesToTheCurrentFrame) {
  Plug(StreamingConfiguration());
  std::vector<ULONG> starts;
  ULONG resyncFrame = 0;
  instrument->isoRequestStatus = [&](UCHAR, URB& urb) {
    starts.push_back(urb.UrbIsochronousTransfer.StartFrame);
    if (starts.size() != 1) return STATUS_SUCCESS;
    // Interrupt time counts units of 100 ns, so dividing by 10000 gives milliseconds, the unit of
    // the frame number.
    resyncFrame = static_cast<ULONG>(KeQueryInterruptTime() / 10000);
    // The stall tests return the same request status; the status in the URB is what tells a bad
    // start frame from other failures.
    urb.UrbHeader.Status = USBD_STATUS_BAD_START_FRAME;
    return STATUS_UNSUCCESSFUL;
  };
  ASSERT_EQ(StartStream(ext, 0, 2), STATUS_PENDING);
  // The schedule runs far ahead of the clock; the refused transfer brings it back.
  Node(false)->NextStartFrame += 100;
  Run(30);
  ASSERT_GT(starts.size(), 6u);
  EXPECT_EQ(starts[2], resyncFrame + 2);
  // Each transfer carries two packets of one frame each, so consecutive start frames differ by 2.
  for (size_t k = 3; k < starts.size(); ++k) EXPECT_EQ(starts[k], starts[k - 1] + 2) << k;
  EXPECT_EQ(Node(false)->StopState, StreamRunning);
  EXPECT_EQ(StopStream(ext, 0), STATUS_SUCCESS);
}

TEST_F(StreamEngine, ADeviceThatStopsAnsweringStopsEverySelectedNode) {
  Plug(StreamingConfiguration());
  // The failure is reported per packet here, not per request, and begins only once both streams
  // are running.
  instrument->isoPacketStatus = [](UCHAR, ULONG frame) {
    return frame > 8 ? USBD_STATUS_DEV_NOT_RESPONDING : USBD_STATUS_SUCCESS;
  };
  ASSERT_EQ(StartStream(ext, 0, 2), STATUS_PENDING);
  ASSERT_EQ(StartStream(ext, 1, 6), STATUS_PENDING);
  Run(40);
  EXPECT_EQ(Node(false)->StopState, StreamStopped);
  EXPECT_EQ(Node(true)->StopState, StreamStopped);
  EXPECT_EQ(StopStream(ext, 0), STATUS_SUCCESS);
  EXPECT_EQ(StopStream(ext, 1), STATUS_SUCCESS);
}

TEST_F(StreamEngine, BusyClosesAreRetried) {
  Plug(StreamingConfiguration());
  ASSERT_EQ(StartStream(ext, 0, 2), STATUS_PENDING);
  instrument->busyCloses = 3;
  EXPECT_EQ(StopStream(ext, 0), STATUS_SUCCESS);
  EXPECT_EQ(instrument->busyCloses, 0);
  ASSERT_FALSE(instrument->interfaceLog.empty());
  // The last selection puts interface 2 back to alternate setting 0.
  EXPECT_EQ(instrument->interfaceLog.back(), (std::pair<UCHAR, UCHAR>{2, 0}));
}

std::vector<UCHAR> SyncedOutputConfiguration() {
  wdm::ConfigurationBuilder b;
  b.Interface(0, 0, 4, 0xFF, 0, 0).Endpoint(0x81, 2, 64).Endpoint(0x02, 2, 64).Endpoint(0x83, 3, 16).Endpoint(0x04, 2, 64);
  b.Interface(1, 0, 0, 1, 1, 0).AudioControlHeader({2});
  b.Interface(2, 0, 0, 1, 2, 0);
  b.Interface(2, 1, 2, 1, 2, 0).StreamingGeneral().FormatType(2, 2, 16, {44100});
  // The parser accepts the sync endpoint only if it follows the data endpoint, has the address the
  // data endpoint names, attributes 1, a packet size of 3 and no sync address of its own.
  // Otherwise the setting gives no node at all.
  b.AudioEndpoint(0x05, 5, 192, 0, 0x85).AudioEndpoint(0x85, 1, 3, 5, 0);
  return b.Bytes();
}

TEST_F(StreamEngine, TheSyncEndpointsRateSizesTheOutputWithinItsBounds) {
  struct Case {
    ULONG feedback;
    ULONG frames;  // of every packet once the feedback is in
  };
  // With 14 fraction bits, 0xB4000 is 45 samples per millisecond, 0xAC000 is 43 and 0xB8000 is 46.
  // The last two lie on the bounds and are ignored, so their 44 stands for the nominal rate;
  // 0xAC001 is just inside.
  for (Case c : {Case{0xB4000, 45}, Case{0xAC000, 44}, Case{0xB8000, 44}, Case{0xAC001, 43}}) {
    SCOPED_TRACE(c.feedback);
    Plug(SyncedOutputConfiguration());
    ASSERT_EQ(Node(false)->SyncEndpoint, 0x85);
    EXPECT_EQ(Node(false)->SyncRefresh, 5);
    CollectOutput();
    instrument->onIsoIn = [&](UCHAR endpoint, ULONG, UCHAR* buffer, ULONG capacity) -> ULONG {
      EXPECT_EQ(endpoint, 0x85);
      if (capacity < 3) return 0;
      // The feedback value travels as three bytes, lowest first.
      for (int b = 0; b < 3; ++b) buffer[b] = static_cast<UCHAR>(c.feedback >> (8 * b));
      return 3;
    };
    ASSERT_EQ(StartStream(ext, 0, 2), STATUS_PENDING);
    Run(60);
    ASSERT_GT(lengths.size(), 40u);
    if (c.frames == 45) {
      EXPECT_EQ(ext->SyncValue, c.feedback);
    }
    if (c.frames == 43) {
      // 43.0001 samples a millisecond: 43 each, a 44 only after thousands.
      for (size_t k = 20; k < lengths.size(); ++k) EXPECT_EQ(lengths[k], 43u * 4) << k;
    } else if (c.frames == 45) {
      // The first 20 packets are left out, since some are sized before the first feedback arrives.
      for (size_t k = 20; k < lengths.size(); ++k) EXPECT_EQ(lengths[k], 45u * 4) << k;
    } else {
      EXPECT_EQ(ext->SyncValue, 0u);  // the bounds are exclusive: the nominal rate stays
    }
    EXPECT_EQ(StopStream(ext, 0), STATUS_SUCCESS);
    // Each case needs a device without the previous SyncValue, and the vectors are emptied so that
    // indexes start at 0 again.
    wdm::pnp::Remove(instrument->PhysicalDevice());
    Unplug(instrument);
    lengths.clear();
    frames.clear();
  }
}

TEST_F(StreamEngine, UnderAsioTheOutputFollowsTheInputPacketSizes) {
  Plug(StreamingConfiguration());
  CollectOutput();
  instrument->onIsoIn = [](UCHAR, ULONG, UCHAR* buffer, ULONG capacity) -> ULONG {
    std::memset(buffer, 0, 45 * 12);
    // Six channels of 2 bytes make 12 bytes a frame, so 540 bytes report 45 frames; the stereo
    // output must then send 180.
    return capacity >= 45 * 12 ? 45 * 12 : 0;
  };
  ext->AsioOwner = 1;
  ext->InputChannels = 6;
  ext->StreamFlags = 0xE;
  ASSERT_EQ(StartBothStreams(ext), STATUS_PENDING);
  Run(40);
  ASSERT_GT(lengths.size(), 30u);
  // The first cycle at the nominal rate, then 45 frames as the input measured.
  for (size_t k = 8; k < lengths.size(); ++k) EXPECT_EQ(lengths[k], 45u * 4) << k;
  EXPECT_EQ(StopBothStreams(ext), STATUS_SUCCESS);
  ext->StreamFlags = 0;
  ext->AsioOwner = 0;
}

TEST_F(StreamEngine, AStackThatHoldsItsTransfersIsCancelledAtTheStop) {
  Plug(StreamingConfiguration());
  instrument->freezeIso = true;
  ASSERT_EQ(StartStream(ext, 1, 6), STATUS_PENDING);
  ASSERT_EQ(instrument->HeldIsoCount(), 2u);
  // The instrument completes nothing by itself while frozen, so the stop can only empty the held
  // list by cancelling both transfers.
  EXPECT_EQ(StopStream(ext, 1), STATUS_SUCCESS);
  EXPECT_EQ(instrument->HeldIsoCount(), 0u);
  EXPECT_FALSE(IsSelected(Node(true)));
}

TEST_F(StreamEngine, AWaveOutputStreamCarriesItsRing) {
  Plug(StreamingConfiguration());
  std::vector<UCHAR> ring(4096);
  // The pattern repeats only every 256 bytes, so shifted data shows up. Byte 4000 of the ring is
  // 97, which tells a read past the valid data from the silence expected there.
  for (size_t k = 0; k < ring.size(); ++k) ring[k] = static_cast<UCHAR>(k * 7 + 1);
  RingBufferRecord record{ring.data(), 4096, 0, 4000, 0};
  ext->Streams[0].Ring = &record;
  ext->StreamFlags = 0x5;
  std::vector<UCHAR> sent;
  instrument->onIsoOut = [&](UCHAR, ULONG, const UCHAR* data, ULONG length) { sent.insert(sent.end(), data, data + length); };
  ASSERT_EQ(StartStream(ext, 0, 2), STATUS_PENDING);
  Run(30);
  ASSERT_GE(sent.size(), 4000u);
  for (size_t k = 0; k < 4000; ++k) ASSERT_EQ(sent[k], ring[k]) << k;
  EXPECT_EQ(sent[4000], 0);  // then silence: the ring holds no more
  EXPECT_EQ(record.ReadPosition, 4000u);
  EXPECT_EQ(StopStream(ext, 0), STATUS_SUCCESS);
  ext->StreamFlags = 0;
  // The record and its buffer are locals, so the engine's pointer is dropped before they go out of
  // scope, and only after the stop, since a running stream reads through it.
  ext->Streams[0].Ring = nullptr;
}

using StreamEngineDeathTest = StreamEngine;

TEST_F(StreamEngineDeathTest, ACompletionOfNoSlotHaltsTheSystem) {
  Plug(StreamingConfiguration());
  instrument->freezeIso = true;
  ASSERT_EQ(StartStream(ext, 0, 2), STATUS_PENDING);
  StreamFormatNode* node = Node(false);
  // The statement runs in a child process. Clearing both slots there leaves the completed request
  // without a match, while the parent's slots stay intact for the normal stop below.
  EXPECT_DEATH(
      {
        node->Data[0].Request = node->Data[1].Request = nullptr;
        instrument->CompleteHeldIso(0);
      },
      "bug check 0x0000002A");
  instrument->freezeIso = false;
  EXPECT_EQ(StopStream(ext, 0), STATUS_SUCCESS);
}

}  // namespace
