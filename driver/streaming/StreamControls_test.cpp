/*
 * Runs the stream controls and the isochronous engine under them against a simulated instrument,
 * from the caller's side. The fixture loads the driver, plugs the instrument in and sends each
 * control as an internal request that it waits for. One test walks the refusals over state that
 * each step leaves for the next, so its order matters; the other streams both directions through
 * rings, from open, format, notify and start to stop, reset and close. Instrument callbacks
 * collect and supply the packets, and a shared array counts the notifications, which the streaming
 * test zeroes first.
 */
#include <cstring>
#include <vector>

#include "driver/streaming/StreamingTestFixture.h"
#include "driver/streaming/WaveRecords.h"

namespace {

using hvusb_test::StreamingTest;

// The request records carry addresses as 32-bit words, so an object is found again through the
// driver's cast only where its address fits in 32 bits.
ULONG Word(const void* address) { return static_cast<ULONG>(reinterpret_cast<uintptr_t>(address)); }

// A wave driver as the function drivers on the WAVE child are: internal
// controls to the function device, its own ring buffers and notify records.
class StreamControls : public StreamingTest {
 protected:
  void SetUp() override {
    StreamingTest::SetUp();
    ASSERT_EQ(Load(), STATUS_SUCCESS);
    instrument_ = PlugStreamingInstrument();
    ext_ = Extension(instrument_);
  }

  // The event and the status block are locals that the request points to, which is why the call
  // waits for completion before it returns.
  NTSTATUS Internal(ULONG code, const void* input, ULONG inputLength, void* output = nullptr, ULONG outputLength = 0,
                    ULONG_PTR* bytes = nullptr) {
    KEVENT event;
    KeInitializeEvent(&event, NotificationEvent, FALSE);
    IO_STATUS_BLOCK status{};
    IRP* irp = wdm::BuildControlRequest(code, ext_->DeviceObject, nullptr, input, inputLength, output, outputLength,
                                        true, &event, &status);
    NTSTATUS result = wdm::CallAndWait(ext_->DeviceObject, irp, &event, &status);
    if (bytes) *bytes = status.Information;
    return result;
  }

  // The handle starts at 0, so a failed open does not pass for a good one. EXPECT is used because
  // a gtest ASSERT needs a function that returns void.
  ULONG OpenDirection(ULONG direction) {
    ULONG handle = 0;
    EXPECT_EQ(Internal(IOCTL_HVUSB_STREAM_OPEN, &direction, 4, &handle, 4), STATUS_SUCCESS);
    return handle;
  }

  wdm::UsbInstrument* instrument_ = nullptr;
  UsbDeviceExtension* ext_ = nullptr;
};

TEST_F(StreamControls, RefusalsInTheirOrderLeaveTheRecordsAlone) {
  // The query has to answer 2 while the setting is still 0; the open further down is what stores
  // the 2.
  ext_->NumURBsPerIRP = 0;
  ULONG count = 0;
  ULONG_PTR bytes = 0;
  EXPECT_EQ(Internal(IOCTL_HVUSB_GET_URBS_PER_IRP, nullptr, 0, &count, 4, &bytes), STATUS_SUCCESS);
  EXPECT_EQ(count, 2u) << "before any setting";
  EXPECT_EQ(bytes, 4u);
  EXPECT_EQ(Internal(IOCTL_HVUSB_GET_URBS_PER_IRP, nullptr, 0, &count, 8), STATUS_INVALID_USER_BUFFER);

  ULONG direction = 1, handle = 0;
  EXPECT_EQ(Internal(IOCTL_HVUSB_STREAM_OPEN, &direction, 4, &handle, 2), STATUS_REQUEST_NOT_ACCEPTED);
  ULONG input = OpenDirection(1);
  EXPECT_NE(input, 0u);
  EXPECT_EQ(ext_->NumURBsPerIRP, 2u) << "an open sets the packets per request";
  EXPECT_EQ(Internal(IOCTL_HVUSB_STREAM_OPEN, &direction, 4, &handle, 4), STATUS_DEVICE_BUSY) << "opened twice";
  // Moves the time on so that the second open does not get the first one's stamp.
  wdm::AdvanceClock(1000);
  ULONG output = OpenDirection(0);
  EXPECT_NE(output, input) << "the handle is a time stamp";

  std::vector<UCHAR> bytesOfRing(256);
  RingBufferRecord ring{bytesOfRing.data(), 256, 0, 0, 0};
  struct FormatRow {
    StreamFormatRequest request;
    NTSTATUS status;
  };
  // The rows run in order against one state: each of the first five breaks a single rule, the
  // sixth sets the ring, and the seventh repeats it and is refused for that alone.
  const FormatRow formats[] = {
      {{output, 0, 4, Word(&ring)}, STATUS_INVALID_PARAMETER_3},
      {{input, 1, 3, Word(&ring)}, STATUS_INVALID_PARAMETER_3},
      {{input + 1, 1, 6, Word(&ring)}, STATUS_INVALID_PARAMETER_1},
      {{input, 2, 6, Word(&ring)}, STATUS_INVALID_PARAMETER_2},
      {{input, 1, 6, 0}, STATUS_INVALID_PARAMETER_4},
      {{input, 1, 6, Word(&ring)}, STATUS_SUCCESS},
      {{input, 1, 6, Word(&ring)}, STATUS_PORT_ALREADY_SET},
  };
  for (const FormatRow& row : formats)
    EXPECT_EQ(Internal(IOCTL_HVUSB_STREAM_SET_FORMAT, &row.request, 16), row.status)
        << row.request.Direction << " " << row.request.Channels;
  EXPECT_EQ(ext_->Streams[1].Channels, 6u);
  EXPECT_EQ(ext_->Streams[0].Ring, nullptr);

  // Start and stop read their words and want the open handle.
  StreamStartRequest start{0, 1, 6};
  // Eight bytes leave out the channel word. The full twelve then fail on handle 0, here because
  // the input's handle is nonzero and again near the end because the input is closed.
  EXPECT_EQ(Internal(IOCTL_HVUSB_STREAM_START, &start, 8), STATUS_REQUEST_NOT_ACCEPTED);
  EXPECT_EQ(Internal(IOCTL_HVUSB_STREAM_START, &start, 12), STATUS_INVALID_PARAMETER_1);
  StreamHandleRequest stop{input, 1};
  EXPECT_EQ(Internal(IOCTL_HVUSB_STREAM_STOP, &stop, 4), STATUS_REQUEST_NOT_ACCEPTED);
  EXPECT_EQ(Internal(IOCTL_HVUSB_STREAM_STOP, &stop, 8), STATUS_SUCCESS) << "not running";

  UCHAR record[100] = {};
  struct NotifyRow {
    StreamNotifyRequest request;
    ULONG length;
    NTSTATUS status;
  };
  // The first row is a good record sent four bytes short. The second has direction 2, refused as
  // parameter 4 because the direction is the fourth word.
  const NotifyRow notifies[] = {
      {{input, Word(record), 2, 1}, 12, STATUS_INVALID_USER_BUFFER},
      {{input, Word(record), 2, 2}, 16, STATUS_INVALID_PARAMETER_4},
      {{output, Word(record), 2, 1}, 16, STATUS_INVALID_PARAMETER_1},
      {{input, 0, 2, 1}, 16, STATUS_INVALID_PARAMETER_2},
      {{input, Word(record), 0, 1}, 16, STATUS_INVALID_PARAMETER_3},
      {{input, Word(record), 2, 1}, 16, STATUS_SUCCESS},
  };
  for (const NotifyRow& row : notifies)
    EXPECT_EQ(Internal(IOCTL_HVUSB_STREAM_SET_NOTIFY, &row.request, row.length), row.status);
  EXPECT_EQ(ext_->Streams[1].NotifyPeriod, 2u);

  StreamHandleRequest close{input, 1};
  StreamHandleRequest wrong{output, 1};
  EXPECT_EQ(Internal(IOCTL_HVUSB_STREAM_RESET, &wrong, 8), STATUS_INVALID_PARAMETER_1);
  // The handle survives a reset, so the close below can still name it.
  EXPECT_EQ(Internal(IOCTL_HVUSB_STREAM_RESET, &close, 8), STATUS_SUCCESS);
  EXPECT_EQ(ext_->Streams[1].Ring, nullptr);
  EXPECT_EQ(ext_->Streams[1].Direction, -1);
  EXPECT_EQ(Internal(IOCTL_HVUSB_STREAM_CLOSE, &wrong, 8), STATUS_INVALID_PARAMETER_1);
  EXPECT_EQ(Internal(IOCTL_HVUSB_STREAM_CLOSE, &close, 8), STATUS_SUCCESS);
  EXPECT_EQ(Internal(IOCTL_HVUSB_STREAM_CLOSE, &close, 8), STATUS_DEVICE_BUSY) << "closed already";
  // A closed direction's handle is 0, and 0 starts nothing.
  EXPECT_EQ(Internal(IOCTL_HVUSB_STREAM_START, &start, 12), STATUS_INVALID_PARAMETER_1);
  EXPECT_EQ(ext_->StreamFlags, kStreamWaveOutput);

  // The settings lock makes every stream control fail fast.
  ext_->StreamFlags = static_cast<LONG>(0xFFFFFFFF);
  EXPECT_EQ(Internal(IOCTL_HVUSB_STREAM_OPEN, &direction, 4, &handle, 4), STATUS_DEVICE_BUSY);
  ext_->StreamFlags = kStreamWaveOutput;
  EXPECT_EQ(Internal(0x2224A0, nullptr, 0), STATUS_INVALID_DEVICE_REQUEST);
}

// Counts the notifications each direction's record gets through slot 6.
ULONG notified[3];
LONG KIVO_STDCALL Notified(NotifyInterface*, ULONG argument) {
  ++notified[argument];
  return 0;
}

// The record leads to a target, the target to an interface and that to a table of operations.
// These are pointers to members of this same object, so it must not be copied or moved while the
// driver holds the record.
struct WaveNotify {
  void* operations[7] = {};
  NotifyInterface iface{operations};
  NotifyTarget target{};
  NotifyRecord record{};
  explicit WaveNotify(ULONG argument) {
    operations[kNotifyOperationSlot] = reinterpret_cast<void*>(&Notified);
    target.Interface = &iface;
    record.Target = &target;
    record.Argument = argument;
  }
};

TEST_F(StreamControls, AWaveDriverStreamsBothDirectionsThroughItsRings) {
  notified[1] = notified[2] = 0;
  std::vector<UCHAR> outBytes(4096), inBytes(4096, 0);
  // Byte 0 is 1 and byte 4000 would be 97, so the zero expected at 4000 shows silence and not the
  // part of the ring beyond the write position.
  for (size_t k = 0; k < outBytes.size(); ++k) outBytes[k] = static_cast<UCHAR>(k * 7 + 1);
  RingBufferRecord outRing{outBytes.data(), 4096, 0, 4000, 0};
  RingBufferRecord inRing{inBytes.data(), 4096, 0, 0, 0};
  WaveNotify outNotify(1), inNotify(2);
  std::vector<UCHAR> sent;
  instrument_->onIsoOut = [&](UCHAR, ULONG, const UCHAR* data, ULONG length) { sent.insert(sent.end(), data, data + length); };
  ULONG produced = 0, inputPackets = 0;
  instrument_->onIsoIn = [&](UCHAR endpoint, ULONG frame, UCHAR* buffer, ULONG capacity) -> ULONG {
    if (endpoint != 0x86) return 0;
    ULONG length = hvusb_test::FramesIn(frame) * 12;
    if (length > capacity) length = capacity;
    // 4096 leaves 80 when divided by 251, so bytes one lap of the ring apart differ and a stale
    // lap cannot pass the comparison.
    for (ULONG i = 0; i < length; ++i) buffer[i] = static_cast<UCHAR>(produced++ % 251);
    ++inputPackets;
    return length;
  };

  ULONG output = OpenDirection(0);
  wdm::AdvanceClock(10);
  ULONG input = OpenDirection(1);
  StreamFormatRequest outFormat{output, 0, 2, Word(&outRing)}, inFormat{input, 1, 6, Word(&inRing)};
  ASSERT_EQ(Internal(IOCTL_HVUSB_STREAM_SET_FORMAT, &outFormat, 16), STATUS_SUCCESS);
  ASSERT_EQ(Internal(IOCTL_HVUSB_STREAM_SET_FORMAT, &inFormat, 16), STATUS_SUCCESS);
  StreamNotifyRequest outSet{output, Word(&outNotify.record), 2, 0}, inSet{input, Word(&inNotify.record), 3, 1};
  ASSERT_EQ(Internal(IOCTL_HVUSB_STREAM_SET_NOTIFY, &outSet, 16), STATUS_SUCCESS);
  ASSERT_EQ(Internal(IOCTL_HVUSB_STREAM_SET_NOTIFY, &inSet, 16), STATUS_SUCCESS);
  StreamStartRequest outStart{output, 0, 2}, inStart{input, 1, 6};
  ASSERT_EQ(Internal(IOCTL_HVUSB_STREAM_START, &outStart, 12), STATUS_SUCCESS);
  ASSERT_EQ(Internal(IOCTL_HVUSB_STREAM_START, &inStart, 12), STATUS_SUCCESS);
  EXPECT_EQ(Internal(IOCTL_HVUSB_STREAM_START, &inStart, 12), STATUS_ACCESS_DENIED) << "running already";
  EXPECT_EQ(ext_->StreamFlags, kStreamWaveOutput | kStreamWaveInput | kStreamRunning);

  Run(30);
  // Output: the ring's 4000 bytes in order, then silence.
  ASSERT_GE(sent.size(), 4004u);
  for (size_t k = 0; k < 4000; ++k) ASSERT_EQ(sent[k], outBytes[k]) << k;
  EXPECT_EQ(sent[4000], 0);
  EXPECT_EQ(outRing.ReadPosition, 4000u);
  EXPECT_GT(notified[1], 0u);
  // Input: every byte the instrument sent, across the ring's end.
  ULONG total = static_cast<ULONG>(inRing.Wraps) * 4096 + inRing.WritePosition;
  EXPECT_EQ(total, produced);
  EXPECT_GE(inRing.Wraps, 1);
  for (ULONG k = total > 4096 ? total - 4096 : 0; k < total; ++k) ASSERT_EQ(inBytes[k % 4096], k % 251) << k;
  // A slot's transfer is counted as the slot is sent again, its first sending included.
  ULONG counted = inputPackets / ext_->NumURBsPerIRP + ext_->NumIRPs;
  EXPECT_EQ(notified[2], counted / 3) << "one notification every three transfers";

  StreamHandleRequest outStop{output, 0}, inStop{input, 1};
  ASSERT_EQ(Internal(IOCTL_HVUSB_STREAM_STOP, &outStop, 8), STATUS_SUCCESS);
  ASSERT_EQ(Internal(IOCTL_HVUSB_STREAM_STOP, &inStop, 8), STATUS_SUCCESS);
  EXPECT_EQ(ext_->Streams[1].Notify, nullptr);
  EXPECT_EQ(instrument_->HeldIsoCount(), 0u);
  // Reset compares the handle and Close sets it to 0, so the reset comes first.
  for (StreamHandleRequest* r : {&outStop, &inStop}) {
    EXPECT_EQ(Internal(IOCTL_HVUSB_STREAM_RESET, r, 8), STATUS_SUCCESS);
    EXPECT_EQ(Internal(IOCTL_HVUSB_STREAM_CLOSE, r, 8), STATUS_SUCCESS);
  }
  EXPECT_EQ(ext_->StreamFlags, 0);
}

}  // namespace
