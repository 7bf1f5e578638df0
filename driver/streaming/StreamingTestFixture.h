#pragma once
// Instruments that stream: a configuration with the vendor interface, an
// audio control interface, a stereo output and a six-channel input streaming
// interface and a MIDI streaming interface; and an ASIO client that acquires,
// makes buffers, registers its buffer-switch routine and follows the halves.
#include <vector>

#include "driver/controls/AsioRecords.h"
#include "driver/HvusbTestFixture.h"
#include "driver/controls/IoControlCodes.h"
#include "platform/wdm/kernel/Clock.h"
#include "platform/wdm/usb/ConfigurationBuilder.h"
#include "platform/win32/Apc.h"

namespace hvusb_test {

inline std::vector<UCHAR> StreamingConfiguration(bool midi = true) {
  wdm::ConfigurationBuilder b;
  b.Interface(0, 0, 4, 0xFF, 0, 0).Endpoint(0x81, 2, 64).Endpoint(0x02, 2, 64).Endpoint(0x83, 3, 16, 1).Endpoint(0x04, 2, 64);
  b.Interface(1, 0, 0, 1, 1, 0).AudioControlHeader({2, 3});
  b.Interface(2, 0, 0, 1, 2, 0);
  b.Interface(2, 1, 1, 1, 2, 0).StreamingGeneral().FormatType(2, 2, 16, {44100}).AudioEndpoint(0x05, 0x09, 184);
  b.Interface(3, 0, 0, 1, 2, 0);
  b.Interface(3, 1, 1, 1, 2, 0).StreamingGeneral().FormatType(6, 2, 16, {44100}).AudioEndpoint(0x86, 0x05, 552);
  if (midi) b.Interface(4, 0, 2, 1, 3, 0).Endpoint(0x07, 2, 64).Endpoint(0x88, 2, 64);
  return b.Bytes();
}

inline AcquireToken TokenOfHandle(HANDLE h) {
  return static_cast<AcquireToken>(reinterpret_cast<uintptr_t>(win32::FileObjectOf(h)));
}

// Input sample of channel c in instrument frame n, and output samples of
// client frame m: counters that show a lost, doubled or reordered frame.
inline USHORT InputSample(ULONG n, ULONG c) { return static_cast<USHORT>(n * 6 + c); }
inline USHORT LeftSample(ULONG m) { return static_cast<USHORT>(m); }
inline USHORT RightSample(ULONG m) { return static_cast<USHORT>(m ^ 0x5A5A); }

// Frames of a 44.1 kHz stream in one millisecond frame.
inline ULONG FramesIn(ULONG frame) { return (frame + 1) * 441 / 10 - frame * 441 / 10; }

class StreamingTest : public HvusbTest {
 protected:
  wdm::UsbInstrument* PlugStreamingInstrument(bool midi = true) {
    wdm::UsbInstrument* instrument = NewInstrument();
    instrument->configurations = {StreamingConfiguration(midi)};
    EXPECT_EQ(wdm::pnp::AddDevice(driver_, instrument->PhysicalDevice()), STATUS_SUCCESS);
    EXPECT_EQ(wdm::pnp::Start(instrument->PhysicalDevice()), STATUS_SUCCESS);
    return instrument;
  }

  // Lets the clock run, a millisecond at a time, running this thread's APCs.
  static void Run(ULONG milliseconds) {
    for (ULONG t = 0; t < milliseconds; ++t) {
      wdm::AdvanceClock(10000);
      SleepEx(0, TRUE);
    }
  }
};

}  // namespace hvusb_test
