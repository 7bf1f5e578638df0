/*
 * Drives the ASIO controls through user-mode handles on a simulated instrument and checks both the
 * answers and the state left in the device extension. The first test loads the driver once per
 * mode and compares what three kinds of handle are served. The others start from a fixture that
 * has already acquired the device, so their requests carry its token. They cover the buffer
 * layout, the order of refusals, the cycle from start to release, starts that fail, and re-entry.
 * Several write extension fields directly to reach states that are awkward to produce through
 * controls.
 */
#include "driver/streaming/StreamingTestFixture.h"
#include "platform/wdm/kernel/Pool.h"

namespace {

using namespace hvusb_test;
using AsioControls = StreamingTest;

constexpr NTSTATUS kNotServed = STATUS_INVALID_DEVICE_REQUEST;

// A routine whose address can be registered; the tests need one to start, not its effect.
void KIVO_STDCALL Ignore(ULONG_PTR) {}

const ULONG kAsioCodes[] = {IOCTL_HVUSB_ASIO_SET_CALLBACK, IOCTL_HVUSB_ASIO_CLEAR_CALLBACK, IOCTL_HVUSB_ASIO_START,
                            IOCTL_HVUSB_ASIO_STOP,         IOCTL_HVUSB_ASIO_CREATE_BUFFERS, IOCTL_HVUSB_ASIO_FREE_BUFFERS,
                            IOCTL_HVUSB_ASIO_ACQUIRE,      IOCTL_HVUSB_ASIO_RELEASE};

// The owner's controls, sent a 4-byte request with a wrong token and no
// block made, answer the first of their own tests that fails.
NTSTATUS OwnersAnswerToAWrongToken(ULONG code) {
  // The first two need 8 and 20 bytes, so their length test fails before the token is looked at.
  // The default codes accept 4 bytes and get as far as the token.
  switch (code) {
    case IOCTL_HVUSB_ASIO_SET_CALLBACK:
    case IOCTL_HVUSB_ASIO_CREATE_BUFFERS: return STATUS_REQUEST_NOT_ACCEPTED;  // input length
    case IOCTL_HVUSB_ASIO_FREE_BUFFERS: return STATUS_SUCCESS;                 // no block
    default: return STATUS_INVALID_PARAMETER_1;                                // token
  }
}

// Sends every ASIO code from the owner's handle, the pipe owner's and a third one, in both modes.
TEST_F(AsioControls, DispatchByModeAndHandle) {
  for (bool acquireMode : {true, false}) {
    SCOPED_TRACE(acquireMode ? "acquire mode" : "compatibility mode");
    // Stored before Load, as each round loads the driver afresh with its own mode.
    StoreSetting(u"HasToAcquireDevice", acquireMode ? 1 : 0);
    ASSERT_EQ(Load(), STATUS_SUCCESS);
    wdm::UsbInstrument* instrument = PlugStreamingInstrument();
    UsbDeviceExtension* ext = Extension(instrument);
    HANDLE owner = Open("hvusb-0"), pipeOwner = Open("hvusb-0"), other = Open("hvusb-0");
    ULONG token = 0;
    EXPECT_EQ(Control(owner, IOCTL_HVUSB_ASIO_ACQUIRE, nullptr, 0, &token, 4), acquireMode ? STATUS_SUCCESS : kNotServed);
    // Written directly, because only the handle's role matters here and not how the pipes were
    // acquired.
    ext->PipeOwner = TokenOfHandle(pipeOwner);
    for (HANDLE h : {owner, pipeOwner, other}) {
      bool isOwner = acquireMode && h == owner;
      for (ULONG code : kAsioCodes) {
        // The 16 words give 64 bytes of output, the size of a buffer table, though only the first
        // 4 bytes are sent as input.
        ULONG buffer[16] = {token + 4};  // a wrong token: the owner's controls refuse and change nothing
        NTSTATUS status = Control(h, code, buffer, 4, buffer, 64);
        NTSTATUS expected;
        if (!acquireMode) expected = kNotServed;
        else if (code == IOCTL_HVUSB_ASIO_ACQUIRE) expected = isOwner ? kNotServed : STATUS_DEVICE_BUSY;
        else if (isOwner) expected = OwnersAnswerToAWrongToken(code);
        else expected = h == pipeOwner ? kNotServed : STATUS_INVALID_CID;
        EXPECT_EQ(status, expected) << std::hex << code << " from handle " << (h == owner ? 0 : h == pipeOwner ? 1 : 2);
      }
      ULONG version = 0;
      // In acquire mode the ASIO owner's handle loses the version control too, while the other two
      // handles keep it.
      EXPECT_EQ(Control(h, IOCTL_HVUSB_GET_VERSION, nullptr, 0, &version, 4), isOwner ? kNotServed : STATUS_SUCCESS);
      // The pipe group: the ASIO owner's handle is not served; others reach
      // the acquire's own tests (no buffer given).
      EXPECT_EQ(Control(h, IOCTL_HVUSB_PIPE_ACQUIRE, nullptr, 0, nullptr, 0),
                acquireMode && !isOwner ? STATUS_INVALID_USER_BUFFER : kNotServed);
    }
    // Taken back by hand, as it was set by hand, before the handles close.
    ext->PipeOwner = 0;
    // Close also drops the handle from the fixture's list, so TearDown does not close it a second
    // time.
    for (HANDLE h : {owner, pipeOwner, other}) Close(h);
    wdm::pnp::Remove(instrument->PhysicalDevice());
    Unplug(instrument);
    wdm::pnp::UnloadDriver(driver_);
    // Keeps TearDown from unloading the same driver again.
    driver_ = nullptr;
  }
}

// Loads the driver, plugs in one instrument and acquires it through h; other is a second handle
// that owns nothing.
class AsioOwner : public AsioControls {
 protected:
  void SetUp() override {
    AsioControls::SetUp();
    ASSERT_EQ(Load(), STATUS_SUCCESS);
    instrument = PlugStreamingInstrument();
    ext = Extension(instrument);
    h = Open("hvusb-0");
    other = Open("hvusb-0");
    ASSERT_EQ(Control(h, IOCTL_HVUSB_ASIO_ACQUIRE, nullptr, 0, &token, 4), STATUS_SUCCESS);
  }
  // Goes through the owner's handle; tests that need another handle call Control themselves.
  NTSTATUS Send(ULONG code, const void* input, ULONG inputSize, void* output = nullptr, ULONG outputSize = 0) {
    return Control(h, code, input, inputSize, output, outputSize);
  }
  NTSTATUS Create(ULONG outputs, ULONG inputs, ULONG reserved, ULONG frames, AsioBufferTable* table) {
    // Five words, 20 bytes, with the outputs ahead of the inputs, the reverse of their order in
    // the block.
    AsioBufferRequest request{token, outputs, inputs, reserved, frames};
    return Send(IOCTL_HVUSB_ASIO_CREATE_BUFFERS, &request, sizeof request, table, sizeof *table);
  }
  NTSTATUS Register() {
    AsioCallbackRequest callback{token, static_cast<ULONG>(reinterpret_cast<uintptr_t>(&Ignore))};
    return Send(IOCTL_HVUSB_ASIO_SET_CALLBACK, &callback, sizeof callback);
  }
  wdm::UsbInstrument* instrument = nullptr;
  UsbDeviceExtension* ext = nullptr;
  HANDLE h = nullptr, other = nullptr;
  ULONG token = 0;
};

TEST_F(AsioOwner, AcquireSetsOwnerAndSignalsTheInstrument) {
  EXPECT_EQ(ext->AsioOwner, TokenOfHandle(h));
  // The owned bit alone: acquiring requires a word of 0 and adds just this.
  EXPECT_EQ(ext->StreamFlags, 0x2);
  ASSERT_EQ(instrument->featureLog.size(), 1u);
  // Selector 4 signals the acquire; the release sends 5 to the same index.
  EXPECT_EQ(instrument->featureLog[0].selector, 4);
  EXPECT_EQ(instrument->featureLog[0].index, 8);
  ULONG second = 0;
  // The owned bit makes the flag word non-zero, which refuses any further acquire.
  EXPECT_EQ(Control(other, IOCTL_HVUSB_ASIO_ACQUIRE, nullptr, 0, &second, 4), STATUS_DEVICE_BUSY);
}

TEST_F(AsioOwner, CreateBuffersLaysOutTheChannelAreas) {
  AsioBufferTable table{};
  ASSERT_EQ(Create(2, 6, 0, 256, &table), STATUS_SUCCESS);
  // Eight channels of 256 frames at 4 bytes each.
  EXPECT_EQ(ext->SharedBlockSize, 8192u);
  for (ULONG i = 0; i < 6; ++i) EXPECT_EQ(table.Inputs[i], table.Inputs[0] + i * 1024) << i;
  // The table has eight entries per direction, and those past the requested count stay 0.
  EXPECT_EQ(table.Inputs[6], 0u);
  EXPECT_EQ(table.Inputs[7], 0u);
  // The outputs follow the six inputs, at 6144 and 7168 bytes into the block.
  EXPECT_EQ(table.Outputs[0], table.Inputs[0] + 6 * 1024);
  EXPECT_EQ(table.Outputs[1], table.Inputs[0] + 7 * 1024);
  for (ULONG j = 2; j < 8; ++j) EXPECT_EQ(table.Outputs[j], 0u);
  EXPECT_EQ(ext->InputSlots[5].Size, 1024u);
  EXPECT_EQ(ext->OutputSlots[2].Area, nullptr);
  EXPECT_EQ(Create(2, 6, 0, 256, &table), STATUS_PORT_ALREADY_SET);
  EXPECT_EQ(Send(IOCTL_HVUSB_ASIO_FREE_BUFFERS, &token, 4), STATUS_SUCCESS);
  EXPECT_EQ(ext->SharedBlock, nullptr);
  // Freeing empties the slots as well, so no completion can find the old areas.
  EXPECT_EQ(ext->InputSlots[0].Area, nullptr);
}

// Each row breaks one rule and is otherwise good enough to reach it, so its status shows which
// test answered.
TEST_F(AsioOwner, ControlsRefuseInTheirOrder) {
  AsioBufferTable table{};
  // Differs from the real token whatever value the handle got.
  ULONG wrong = token + 4;
  struct Row {
    const char* name;
    ULONG code;
    std::vector<ULONG> input;
    ULONG outputSize;
    NTSTATUS status;
  };
  // The frame counts fail for different reasons: 100 is no power of two, 32 is below the minimum
  // of 64 and 16384 above the maximum of 8192. An empty input with no output gives the driver no
  // buffer at all.
  const std::vector<Row> rows = {
      {"set callback, length 4", IOCTL_HVUSB_ASIO_SET_CALLBACK, {token}, 0, STATUS_REQUEST_NOT_ACCEPTED},
      {"set callback, wrong token", IOCTL_HVUSB_ASIO_SET_CALLBACK, {wrong, 1}, 0, STATUS_INVALID_PARAMETER_1},
      {"clear callback, length 8", IOCTL_HVUSB_ASIO_CLEAR_CALLBACK, {token, 0}, 0, STATUS_REQUEST_NOT_ACCEPTED},
      {"clear callback, wrong token", IOCTL_HVUSB_ASIO_CLEAR_CALLBACK, {wrong}, 0, STATUS_INVALID_PARAMETER_1},
      {"start, wrong token", IOCTL_HVUSB_ASIO_START, {wrong}, 0, STATUS_INVALID_PARAMETER_1},
      {"start without a routine", IOCTL_HVUSB_ASIO_START, {token}, 0, STATUS_DEVICE_NOT_CONNECTED},
      {"stop while stopped", IOCTL_HVUSB_ASIO_STOP, {token}, 0, STATUS_ACCESS_DENIED},
      {"stop, wrong token", IOCTL_HVUSB_ASIO_STOP, {wrong}, 0, STATUS_INVALID_PARAMETER_1},
      {"create, length 16", IOCTL_HVUSB_ASIO_CREATE_BUFFERS, {token, 2, 6, 0}, 64, STATUS_REQUEST_NOT_ACCEPTED},
      {"create, wrong token", IOCTL_HVUSB_ASIO_CREATE_BUFFERS, {wrong, 2, 6, 0, 256}, 64, STATUS_INVALID_PARAMETER_1},
      {"create, output of 60", IOCTL_HVUSB_ASIO_CREATE_BUFFERS, {token, 2, 6, 0, 256}, 60, STATUS_INVALID_BUFFER_SIZE},
      {"create, 3 outputs", IOCTL_HVUSB_ASIO_CREATE_BUFFERS, {token, 3, 6, 0, 256}, 64, STATUS_INVALID_PARAMETER_2},
      {"create, 7 inputs", IOCTL_HVUSB_ASIO_CREATE_BUFFERS, {token, 2, 7, 0, 256}, 64, STATUS_INVALID_PARAMETER_3},
      {"create, reserved 1", IOCTL_HVUSB_ASIO_CREATE_BUFFERS, {token, 2, 6, 1, 256}, 64, STATUS_INVALID_PARAMETER_4},
      {"create, 100 frames", IOCTL_HVUSB_ASIO_CREATE_BUFFERS, {token, 2, 6, 0, 100}, 64, STATUS_INVALID_PARAMETER},
      {"create, 32 frames", IOCTL_HVUSB_ASIO_CREATE_BUFFERS, {token, 2, 6, 0, 32}, 64, STATUS_INVALID_PARAMETER},
      {"create, 16384 frames", IOCTL_HVUSB_ASIO_CREATE_BUFFERS, {token, 2, 6, 0, 16384}, 64, STATUS_INVALID_PARAMETER},
      {"free without a block, wrong token", IOCTL_HVUSB_ASIO_FREE_BUFFERS, {wrong}, 0, STATUS_SUCCESS},
      {"release, wrong token", IOCTL_HVUSB_ASIO_RELEASE, {wrong}, 0, STATUS_INVALID_PARAMETER_1},
      {"release, no input", IOCTL_HVUSB_ASIO_RELEASE, {}, 0, STATUS_INVALID_USER_BUFFER},
  };
  for (const Row& row : rows) {
    // Taken anew for each row, so that a leak is reported under the row that caused it.
    size_t blocks = wdm::PoolBlocksInUse();
    EXPECT_EQ(Control(h, row.code, row.input.empty() ? nullptr : row.input.data(), 4 * row.input.size(),
                      row.outputSize ? &table : nullptr, row.outputSize),
              row.status)
        << row.name;
    EXPECT_EQ(wdm::PoolBlocksInUse(), blocks) << row.name << ": a refusal allocates nothing";
    EXPECT_EQ(ext->StreamFlags, 0x2) << row.name;
    // Rows refused after taking the guard, such as the one with 3 outputs, must have given it
    // back.
    EXPECT_EQ(ext->AsioGuard, 0) << row.name;
  }
  // The settings lock makes every control fail fast.
  ext->StreamFlags = static_cast<LONG>(0xFFFFFFFF);
  // All bits set include the settings lock, which these controls test before the request itself.
  EXPECT_EQ(Register(), STATUS_DEVICE_BUSY);
  EXPECT_EQ(Send(IOCTL_HVUSB_ASIO_START, &token, 4), STATUS_DEVICE_BUSY);
  EXPECT_EQ(Send(IOCTL_HVUSB_ASIO_RELEASE, &token, 4), STATUS_DEVICE_BUSY);
  // The lock must be off again, or the next control would answer busy before it reached the guard.
  ext->StreamFlags = 0x2;
  // Another control inside answers the guard.
  ext->AsioGuard = 1;
  EXPECT_EQ(Register(), STATUS_PIPE_BUSY);
  // The refused control raised the count to 2 and lowered it again, leaving the holder's 1 in
  // place.
  EXPECT_EQ(ext->AsioGuard, 1);
  ext->AsioGuard = 0;
}

// Follows one client through create, register, start, stop, clear and release, checking the flag
// word on the way.
TEST_F(AsioOwner, StartStopAndReleaseWithTheirStates) {
  AsioBufferTable table{};
  ASSERT_EQ(Create(2, 6, 0, 256, &table), STATUS_SUCCESS);
  ASSERT_EQ(Register(), STATUS_SUCCESS);
  EXPECT_NE(ext->SwitchApc.Thread, 0u);
  EXPECT_EQ(ext->SwitchApc.Mode, 1);
  EXPECT_EQ(Send(IOCTL_HVUSB_ASIO_START, &token, 4), STATUS_SUCCESS);
  // The owned bit 0x2 plus the bits 0x4 and 0x8 that the start added; the stop below takes these
  // off again.
  EXPECT_EQ(ext->StreamFlags, 0xE);
  EXPECT_EQ(Send(IOCTL_HVUSB_ASIO_START, &token, 4), STATUS_ACCESS_DENIED);
  // The existing block answers before the running bit is considered.
  EXPECT_EQ(Create(2, 6, 0, 256, &table), STATUS_PORT_ALREADY_SET);
  Run(20);
  EXPECT_EQ(Send(IOCTL_HVUSB_ASIO_STOP, &token, 4), STATUS_SUCCESS);
  EXPECT_EQ(ext->StreamFlags, 0x2);
  // After a stop the instrument must hold no isochronous transfer, as its buffers may be freed
  // next.
  EXPECT_EQ(instrument->HeldIsoCount(), 0u);
  EXPECT_EQ(Send(IOCTL_HVUSB_ASIO_CLEAR_CALLBACK, &token, 4), STATUS_SUCCESS);
  EXPECT_EQ(ext->SwitchApc.NormalRoutine, 0u);
  EXPECT_EQ(Send(IOCTL_HVUSB_ASIO_START, &token, 4), STATUS_DEVICE_NOT_CONNECTED);
  EXPECT_EQ(Send(IOCTL_HVUSB_ASIO_RELEASE, &token, 4), STATUS_SUCCESS);
  EXPECT_EQ(ext->StreamFlags, 0);
  // The client never freed its block; the release did so on its behalf.
  EXPECT_EQ(ext->SharedBlock, nullptr);
  EXPECT_EQ(ext->AsioOwner, 0u);
}

// Four inputs are within the limit of six, so the create succeeds and the mismatch shows only when
// the start looks for a format.
TEST_F(AsioOwner, AStartWithoutANodeOfTheInputCountLeavesNothingRunning) {
  AsioBufferTable table{};
  ASSERT_EQ(Create(2, 4, 0, 256, &table), STATUS_SUCCESS);  // no setting has 4 inputs
  ASSERT_EQ(Register(), STATUS_SUCCESS);
  EXPECT_EQ(Send(IOCTL_HVUSB_ASIO_START, &token, 4), STATUS_SUCCESS);
  // The control answers success, so the flag word is what shows that the start did not hold.
  EXPECT_EQ(ext->StreamFlags, 0x2);
  EXPECT_EQ(instrument->HeldIsoCount(), 0u);
}

// Here a format does exist, but the instrument refuses the bandwidth, so the start fails at a
// later point than in the test before.
TEST_F(AsioOwner, ANodeWithoutBandwidthFailsTheStartAndIsClosedAgain) {
  AsioBufferTable table{};
  ASSERT_EQ(Create(2, 6, 0, 256, &table), STATUS_SUCCESS);
  ASSERT_EQ(Register(), STATUS_SUCCESS);
  instrument->noBandwidth = true;
  EXPECT_EQ(Send(IOCTL_HVUSB_ASIO_START, &token, 4), STATUS_SUCCESS);
  EXPECT_EQ(ext->StreamFlags, 0x2);
  // A node left selected would mean that the failed start had not been undone.
  for (StreamFormatNode* n = ext->StreamFormats; n; n = n->Previous) EXPECT_FALSE(IsSelected(n));
}

TEST_F(AsioOwner, AControlSentFromInsideTheAcquiresFeatureRequestMeetsTheGuard) {
  // The fixture already owns the device, and a new acquire is refused until the flag word is 0.
  ASSERT_EQ(Send(IOCTL_HVUSB_ASIO_RELEASE, &token, 4), STATUS_SUCCESS);
  NTSTATUS inner = STATUS_SUCCESS;
  instrument->onUrb = [&](URB& urb) {
    // Only the acquire sends selector 4, so the hook's inner controls run just while that control
    // holds the guard.
    if (urb.UrbHeader.Function == URB_FUNCTION_SET_FEATURE_TO_ENDPOINT && urb.UrbControlFeatureRequest.FeatureSelector == 4) {
      // The acquire has not completed yet and its token has not reached the caller, so it is
      // worked out from the handle.
      ULONG t = TokenOfHandle(h);
      inner = Control(h, IOCTL_HVUSB_ASIO_FREE_BUFFERS, &t, 4, nullptr, 0);
      AsioBufferTable table{};
      AsioBufferRequest request{t, 2, 6, 0, 256};
      // This request would pass every test ahead of the guard, so its answer is the guard's own.
      // The free before it finds no block and returns without touching the guard.
      inner = Control(h, IOCTL_HVUSB_ASIO_CREATE_BUFFERS, &request, sizeof request, &table, sizeof table);
    }
    // The hook answers the URB itself, so the acquire goes on as if the instrument had accepted
    // the signal.
    urb.UrbHeader.Status = 0;
    return STATUS_SUCCESS;
  };
  ASSERT_EQ(Control(h, IOCTL_HVUSB_ASIO_ACQUIRE, nullptr, 0, &token, 4), STATUS_SUCCESS);
  EXPECT_EQ(inner, STATUS_PIPE_BUSY);
  EXPECT_EQ(ext->SharedBlock, nullptr);
  // The count went from 0 to 1 for the acquire, to 2 for the refused create, and back down to 0.
  EXPECT_EQ(ext->AsioGuard, 0);
}

}  // namespace
