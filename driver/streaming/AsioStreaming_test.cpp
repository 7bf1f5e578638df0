/*
 * Streams numbered frames through the loaded driver against a simulated instrument and checks both
 * ends frame by frame. Client stands for the application: it fills the output areas and checks the
 * input areas each time the driver calls BufferSwitch. Wire stands for the instrument: it produces
 * the numbered input packets and can collect the output ones. The controls go in a fixed order:
 * acquire, create buffers, set the callback, prime both output halves, start. BufferSwitch finds
 * its Client through one global pointer, which must be set before the start.
 */
#include <cstring>

#include "driver/streaming/StreamingTestFixture.h"
#include "platform/wdm/kernel/VirtualDevices.h"

namespace {

using namespace hvusb_test;

constexpr ULONG kFrames = 512;

// The client side: follows the buffer switches, checks each input half and
// fills each output half with the next frames of its counters.
struct Client {
  AsioBufferTable table{};
  ULONG frames = kFrames;
  ULONG inputs = 6;
  std::vector<ULONG> parameters;
  ULONG nextIn = 0;   // instrument frame expected at the next input half
  ULONG nextOut = 0;  // client frame written next
  int inputFaults = 0;

  // The table carries 32-bit addresses, so they are widened through uintptr_t before they become
  // pointers.
  USHORT* Area(ULONG address) { return reinterpret_cast<USHORT*>(static_cast<uintptr_t>(address)); }
  // Continues from nextOut across calls, so the halves must be filled in the order they are played
  // or the numbering on the wire breaks.
  void FillOutput(ULONG half) {
    for (ULONG k = 0; k < frames; ++k, ++nextOut) {
      Area(table.Outputs[0])[half * frames + k] = LeftSample(nextOut);
      Area(table.Outputs[1])[half * frames + k] = RightSample(nextOut);
    }
  }
  // Keeps the whole word for the tests to compare, error bits included, and takes the half from
  // bit 0 alone. The input half is checked before the same half of the output is refilled.
  void OnSwitch(ULONG parameter) {
    parameters.push_back(parameter);
    ULONG half = parameter & 1;
    // nextIn runs on from one switch to the next, so a lost or repeated half shows up as faults in
    // the samples after it.
    for (ULONG k = 0; k < frames; ++k, ++nextIn)
      for (ULONG c = 0; c < inputs; ++c)
        if (Area(table.Inputs[c])[half * frames + k] != InputSample(nextIn, c)) ++inputFaults;
    FillOutput(half);
  }
};

// The callback is a plain function whose one argument is the switch word, so it reaches the Client
// of the running test through this pointer.
Client* client = nullptr;
void KIVO_STDCALL BufferSwitch(ULONG_PTR parameter) { client->OnSwitch(static_cast<ULONG>(parameter)); }

// The instrument side: numbered input frames, output frames collected.
struct Wire {
  ULONG inFrame = 0;
  std::vector<ULONG> out;  // 32-bit output frames in order
  ULONG outPackets = 0;
  ULONG silentPackets = 0;  // leading packets of zeros
  void Attach(wdm::UsbInstrument* instrument) {
    instrument->onIsoIn = [this](UCHAR, ULONG frame, UCHAR* buffer, ULONG capacity) {
      // A frame is six 16-bit samples, 12 bytes. A buffer too small for the planned count is
      // filled with whole frames only: 100 bytes take 8 frames, 96 bytes.
      ULONG n = FramesIn(frame);
      if (n * 12 > capacity) n = capacity / 12;
      auto* samples = reinterpret_cast<USHORT*>(buffer);
      for (ULONG k = 0; k < n; ++k, ++inFrame)
        for (ULONG c = 0; c < 6; ++c) samples[k * 6 + c] = InputSample(inFrame, c);
      return n * 12;
    };
    instrument->onIsoOut = [this](UCHAR, ULONG, const UCHAR* data, ULONG length) {
      // Starts afresh with each packet. Zero frames of the first silentPackets packets are
      // dropped, but from the first nonzero frame in such a packet on, frames are kept, so early
      // data is not hidden.
      bool silent = true;
      for (ULONG k = 0; k + 4 <= length; k += 4) {
        ULONG frame;
        std::memcpy(&frame, data + k, 4);
        silent = silent && frame == 0;
        if (outPackets >= silentPackets || !silent) out.push_back(frame);
      }
      ++outPackets;
    };
  }
};

class AsioStreaming : public StreamingTest {
 protected:
// Acquires, makes buffers of the frames, registers and starts; answers the token.
  static ULONG StartClient(HANDLE h, Client& c) {
  client = &c;
  ULONG token = 0;
  // EXPECT rather than ASSERT here, because a GoogleTest ASSERT cannot be used in a function that
  // returns a value. After a failure the remaining steps still run.
  EXPECT_EQ(Control(h, IOCTL_HVUSB_ASIO_ACQUIRE, nullptr, 0, &token, 4), STATUS_SUCCESS);
  AsioBufferRequest request{token, 2, 6, 0, c.frames};
  EXPECT_EQ(Control(h, IOCTL_HVUSB_ASIO_CREATE_BUFFERS, &request, sizeof request, &c.table, sizeof c.table),
            STATUS_SUCCESS);
  AsioCallbackRequest callback{token, static_cast<ULONG>(reinterpret_cast<uintptr_t>(&BufferSwitch))};
  EXPECT_EQ(Control(h, IOCTL_HVUSB_ASIO_SET_CALLBACK, &callback, sizeof callback, nullptr, 0),
            STATUS_SUCCESS);
  // With 512 frames this puts frames 0 to 511 in half 0 and 512 to 1023 in half 1, so the first
  // switch, for half 0, writes from frame 1024.
  c.FillOutput(0);
  c.FillOutput(1);
  EXPECT_EQ(Control(h, IOCTL_HVUSB_ASIO_START, &token, 4, nullptr, 0), STATUS_SUCCESS);
  return token;
}
};

// Goes through the controls by hand rather than by StartClient, to check the returned byte counts
// as well, then follows the stream through stop, free and release.
TEST_F(AsioStreaming, ClientStreamsBothDirectionsThroughTheDeviceControls) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* instrument = PlugStreamingInstrument();
  Wire wire;
  wire.silentPackets = 4;  // the first cycle: 2 transfers of 2 packets
  wire.Attach(instrument);
  Client c;
  client = &c;
  HANDLE h = Open("hvusb-0");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ULONG token = 0;
  DWORD bytes = 0;
  ASSERT_EQ(Control(h, IOCTL_HVUSB_ASIO_ACQUIRE, nullptr, 0, &token, 4, &bytes), STATUS_SUCCESS);
  EXPECT_EQ(bytes, 4u);
  EXPECT_EQ(token, TokenOfHandle(h));
  AsioBufferRequest request{token, 2, 6, 0, kFrames};
  ASSERT_EQ(Control(h, IOCTL_HVUSB_ASIO_CREATE_BUFFERS, &request, sizeof request, &c.table, sizeof c.table, &bytes),
            STATUS_SUCCESS);
  EXPECT_EQ(bytes, 64u);
  AsioCallbackRequest callback{token, static_cast<ULONG>(reinterpret_cast<uintptr_t>(&BufferSwitch))};
  ASSERT_EQ(Control(h, IOCTL_HVUSB_ASIO_SET_CALLBACK, &callback, sizeof callback, nullptr, 0), STATUS_SUCCESS);
  c.FillOutput(0);
  c.FillOutput(1);
  ASSERT_EQ(Control(h, IOCTL_HVUSB_ASIO_START, &token, 4, nullptr, 0), STATUS_SUCCESS);
  EXPECT_EQ(Extension(instrument)->StreamFlags, 0xE);
  Run(3000);
  ASSERT_EQ(Control(h, IOCTL_HVUSB_ASIO_STOP, &token, 4, nullptr, 0), STATUS_SUCCESS);

  // About 3000 ms x 44.1 / 512 halves, alternating from 0, no error bit.
  ASSERT_GT(c.parameters.size(), 250u);
  // Compares the whole word, so an error bit fails here just as a wrong half does.
  for (size_t i = 0; i < c.parameters.size(); ++i) ASSERT_EQ(c.parameters[i], i % 2) << "switch " << i;
  EXPECT_EQ(c.inputFaults, 0);
  // After the silent first cycle, the output carries the areas' frames in order.
  ASSERT_GT(wire.out.size(), c.parameters.size() * kFrames - 1024);
  // Index m equals the client's frame number only because the four silent packets were left out of
  // wire.out and nextOut began at 0. The left sample is the low 16 bits.
  for (ULONG m = 0; m < wire.out.size(); ++m)
    ASSERT_EQ(wire.out[m], LeftSample(m) | (static_cast<ULONG>(RightSample(m)) << 16)) << "output frame " << m;
  EXPECT_EQ(instrument->featureLog.size(), 2u);  // acquire (4, 8), start (6, 9)

  EXPECT_EQ(Control(h, IOCTL_HVUSB_ASIO_FREE_BUFFERS, &token, 4, nullptr, 0), STATUS_SUCCESS);
  EXPECT_EQ(Control(h, IOCTL_HVUSB_ASIO_RELEASE, &token, 4, nullptr, 0), STATUS_SUCCESS);
  EXPECT_EQ(Extension(instrument)->StreamFlags, 0);
  ASSERT_EQ(instrument->featureLog.size(), 3u);
  EXPECT_EQ(instrument->featureLog[2].selector, 5);
  EXPECT_EQ(instrument->featureLog[2].index, 8);
  // Every switch went the event's way: save, nest, queue, end, restore.
  std::vector<ULONG> services;
  for (const auto& call : wdm::vxd::CallLog()) services.push_back(call.service);
  // Guards the iterator arithmetic below, which needs at least six entries.
  ASSERT_GE(services.size(), 8u);
  // The last six calls belong to the final switch, which also shows that stop, free and release
  // logged no service after it.
  std::vector<ULONG> last(services.end() - 6, services.end());
  EXPECT_EQ(last, (std::vector<ULONG>{wdm::vxd::kScheduleGlobalEvent, wdm::vxd::kSaveClientState,
                                     wdm::vxd::kBeginNestedExecution, wdm::vxd::kQueueUserApc,
                                     wdm::vxd::kEndNestedExecution, wdm::vxd::kRestoreClientState}));
}

// Closes without stop, free or release, so the close itself has to end the transfers and give up
// the ownership.
TEST_F(AsioStreaming, ClosingTheOwnersHandleWhileStreamingStopsAndFreesEverything) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* instrument = PlugStreamingInstrument();
  Wire wire;
  wire.Attach(instrument);
  Client c;
  HANDLE h = Open("hvusb-0");
  // Opened before the owner closes, so the later acquire works through a handle that was there all
  // along.
  HANDLE other = Open("hvusb-0");
  StartClient(h, c);
  Run(200);
  ASSERT_GT(c.parameters.size(), 10u);
  Close(h);
  UsbDeviceExtension* ext = Extension(instrument);
  EXPECT_EQ(ext->StreamFlags, 0);
  EXPECT_EQ(ext->SharedBlock, nullptr);
  EXPECT_EQ(instrument->HeldIsoCount(), 0u);
  // The count is taken after the close. Running on shows that no late switch reaches the client.
  size_t switches = c.parameters.size();
  Run(100);
  EXPECT_EQ(c.parameters.size(), switches);
  // Another handle acquires at once.
  ULONG token = 0;
  EXPECT_EQ(Control(other, IOCTL_HVUSB_ASIO_ACQUIRE, nullptr, 0, &token, 4), STATUS_SUCCESS);
}

// The handle is still open when the device goes, so the close comes after the removal.
TEST_F(AsioStreaming, SurpriseRemovalWhileStreamingLeavesNothingBehind) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* instrument = PlugStreamingInstrument();
  Wire wire;
  wire.Attach(instrument);
  Client c;
  HANDLE h = Open("hvusb-0");
  StartClient(h, c);
  Run(100);
  ASSERT_EQ(wdm::pnp::SurpriseRemove(instrument->PhysicalDevice()), STATUS_SUCCESS);
  EXPECT_EQ(instrument->HeldIsoCount(), 0u);
  // Gives work left over from the stream time to run against the removed device before the handle
  // closes.
  Run(50);
  Close(h);
  // The fixture's end checks the leaks and violations once the driver is unloaded.
}

TEST_F(AsioStreaming, ALongStreamLosesNoHalf) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* instrument = PlugStreamingInstrument();
  Wire wire;
  wire.Attach(instrument);
  // Must follow Attach, which sets it. Collecting 25.6 million output frames of 4 bytes would take
  // over 100 MB.
  instrument->onIsoOut = nullptr;
  Client c;
  // Set before StartClient, which uses it for the buffer request and for priming the halves.
  c.frames = 256;
  HANDLE h = Open("hvusb-0");
  ULONG token = StartClient(h, c);
  // 100,000 halves of 256 frames at 44.1 frames per millisecond.
  Run(100000 * 256 / 44 + 20);
  EXPECT_EQ(Control(h, IOCTL_HVUSB_ASIO_STOP, &token, 4, nullptr, 0), STATUS_SUCCESS);
  // Dividing by 44 instead of 44.1 gives 581,838 ms, time for about 100,230 halves, so the count
  // has a margin of some 230.
  ASSERT_GE(c.parameters.size(), 100000u);
  // Counted and checked once, so that one slip early in the stream does not print a failure for
  // each later switch.
  size_t wrong = 0;
  for (size_t i = 0; i < c.parameters.size(); ++i) wrong += c.parameters[i] != i % 2;
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(c.inputFaults, 0);
}

}  // namespace
