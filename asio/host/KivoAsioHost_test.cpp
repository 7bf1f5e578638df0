// An audio host application against the instrument: the driver created
// through COM from its registered server, streaming with the bus driver and
// a simulated instrument in the same process.
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "driver/streaming/StreamingTestFixture.h"
#include "platform/com/Asio.h"
#include "platform/wdm/kernel/VirtualDevices.h"
#include "platform/win32/Dialogs.h"
#include "platform/win32/Loader.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Threads.h"
#include "platform/win32/mmtimer/MultimediaTimer.h"

namespace {

using namespace hvusb_test;

constexpr GUID kKivoAsio = {0x4B248B0B, 0x0E5C, 0x4AC8, {0xB6, 0x2B, 0x97, 0x94, 0x61, 0x6F, 0x42, 0x95}};
constexpr long kFrames = 512;
const std::u16string kSettingsKey = u"\\Registry\\Machine\\SOFTWARE\\ASIO\\ASIO Kivo";

// The host: checks every input half against the instrument's numbered
// frames and fills every output half with its own numbered frames.
struct Host {
  IASIO* driver = nullptr;
  std::vector<ASIOBufferInfo> infos;
  std::mutex lock;
  std::vector<long> halves;
  std::vector<unsigned long> positions;
  std::vector<long> messages;
  std::atomic<size_t> switches{0};
  ULONG nextIn = 0;
  ULONG nextOut = 0;
  int inputFaults = 0;
  bool started = false;  // the pre-roll's inputs are silence

  USHORT* Buffer(long channel, bool input, long half) {
    for (ASIOBufferInfo& info : infos)
      if (info.channelNum == channel && (info.isInput != 0) == input) return static_cast<USHORT*>(info.buffers[half]);
    return nullptr;
  }
  void OnSwitch(long half) {
    std::lock_guard<std::mutex> guard(lock);
    halves.push_back(half);
    ASIOSamples position;
    ASIOTimeStamp stamp;
    driver->getSamplePosition(&position, &stamp);
    positions.push_back(position.lo);
    if (started)
      for (long k = 0; k < kFrames; ++k, ++nextIn)
        for (long c = 0; c < 6; ++c)
          if (Buffer(c, true, half)[k] != InputSample(nextIn, static_cast<ULONG>(c))) ++inputFaults;
    for (long k = 0; k < kFrames; ++k, ++nextOut) {
      Buffer(0, false, half)[k] = LeftSample(nextOut);
      Buffer(1, false, half)[k] = RightSample(nextOut);
    }
    ++switches;
  }
};
Host* host = nullptr;

void HostSwitch(long half, ASIOBool) { host->OnSwitch(half); }
void HostRate(ASIOSampleRate) {}
long HostMessage(long selector, long, void*, double*) {
  std::lock_guard<std::mutex> guard(host->lock);
  host->messages.push_back(selector);
  return 0;
}
ASIOTime* HostTimeInfo(ASIOTime* time, long, ASIOBool) { return time; }
ASIOCallbacks callbacks = {HostSwitch, HostRate, HostMessage, HostTimeInfo};

class KivoAsioHost : public StreamingTest {
 protected:
  void SetUp() override {
    StreamingTest::SetUp();
    // As the installer registers the class.
    std::string path = KIVO_ASIO_SERVER;
    wdm::registry::SetValue(
        u"\\Registry\\Machine\\SOFTWARE\\Classes\\CLSID\\{4B248B0B-0E5C-4AC8-B62B-9794616F4295}\\InprocServer32",
        u"", REG_SZ, std::vector<UCHAR>(path.c_str(), path.c_str() + path.size() + 1));
    wdm::registry::SetValue(kSettingsKey, u"Channels", REG_BINARY, {2, 0, 0, 0});
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    host = &host_;
    MultimediaTimer::Set(1000);
  }
  void TearDown() override {
    CoUninitialize();
    EXPECT_EQ(com::LoadedServers(), 0) << "the server could be unloaded";
    host = nullptr;
    StreamingTest::TearDown();
  }

  // Lets the clock run a millisecond at a time; after each, waits until the
  // driver's thread has handed every queued half to the host.
  void Play(ULONG milliseconds) {
    for (ULONG t = 0; t < milliseconds; ++t) {
      wdm::vxd::ClearCallLog();
      wdm::AdvanceClock(10000);
      MultimediaTimer::Advance(1);
      for (const auto& call : wdm::vxd::CallLog()) queued_ += call.service == wdm::vxd::kQueueUserApc;
      for (int i = 0; i < 40000 && host_.switches < queued_ + 2; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      ASSERT_EQ(host_.switches.load(), queued_ + 2) << "a half was not handed on at " << t << " ms";
    }
  }

  Host host_;
  size_t queued_ = 0;
};

TEST_F(KivoAsioHost, StreamsBothDirectionsThroughTheDriverAndLeavesNothingBehind) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  wdm::UsbInstrument* instrument = PlugStreamingInstrument();
  std::vector<ULONG> wire;  // 32-bit output frames as the instrument received them
  ULONG inFrame = 0;
  instrument->onIsoIn = [&](UCHAR, ULONG frame, UCHAR* buffer, ULONG capacity) {
    ULONG n = FramesIn(frame);
    if (n * 12 > capacity) n = capacity / 12;
    auto* samples = reinterpret_cast<USHORT*>(buffer);
    for (ULONG k = 0; k < n; ++k, ++inFrame)
      for (ULONG c = 0; c < 6; ++c) samples[k * 6 + c] = InputSample(inFrame, c);
    return n * 12;
  };
  instrument->onIsoOut = [&](UCHAR, ULONG, const UCHAR* data, ULONG length) {
    for (ULONG k = 0; k + 4 <= length; k += 4) {
      ULONG frame;
      std::memcpy(&frame, data + k, 4);
      if (!wire.empty() || frame != 0) wire.push_back(frame);
    }
  };

  IASIO* driver = nullptr;
  ASSERT_EQ(CoCreateInstance(kKivoAsio, nullptr, CLSCTX_INPROC_SERVER, kKivoAsio, reinterpret_cast<void**>(&driver)),
            S_OK);
  host_.driver = driver;
  HWND window = win32::NewWindow({0, 0, 640, 480}, "host");
  ASSERT_EQ(driver->init(window), ASIOTrue);
  long inputs = 0, outputs = 0, minimum, maximum, preferred, granularity, inLatency, outLatency;
  ASSERT_EQ(driver->getChannels(&inputs, &outputs), ASE_OK);
  EXPECT_EQ(inputs, 6);
  EXPECT_EQ(outputs, 2);
  ASSERT_EQ(driver->getBufferSize(&minimum, &maximum, &preferred, &granularity), ASE_OK);
  EXPECT_EQ(preferred, kFrames);
  ASSERT_EQ(driver->getLatencies(&inLatency, &outLatency), ASE_OK);
  EXPECT_EQ(inLatency, 733);
  EXPECT_EQ(outLatency, 799);
  for (long c = 0; c < inputs; ++c) host_.infos.push_back({ASIOTrue, c, {}});
  for (long c = 0; c < outputs; ++c) host_.infos.push_back({ASIOFalse, c, {}});
  ASSERT_EQ(driver->createBuffers(host_.infos.data(), static_cast<long>(host_.infos.size()), kFrames, &callbacks),
            ASE_OK);
  UsbDeviceExtension* ext = Extension(instrument);
  ASSERT_NE(ext->SharedBlock, nullptr);
  EXPECT_EQ(host_.infos[0].buffers[0], ext->SharedBlock) << "the host writes into the bus driver's shared block";

  ASSERT_EQ(driver->start(), ASE_OK);
  EXPECT_EQ(ext->StreamFlags, 0xEu);
  ASSERT_EQ(host_.switches.load(), 2u) << "the pre-roll";
  host_.started = true;
  Play(2000);
  ASSERT_EQ(driver->stop(), ASE_OK);

  // The pre-roll's two halves, then about 2000 ms x 44.1 / 512 halves,
  // alternating from 0, the position up by a half each (the pre-roll shows
  // it before its half, a switch from the bus driver after counting its
  // half in), every input frame in its place.
  ASSERT_GT(host_.halves.size(), 170u);
  for (size_t i = 0; i < host_.halves.size(); ++i) {
    ASSERT_EQ(host_.halves[i], static_cast<long>(i % 2)) << "switch " << i;
    ASSERT_EQ(host_.positions[i], (i < 2 ? i : i + 1) * kFrames) << "switch " << i;
  }
  EXPECT_EQ(host_.inputFaults, 0);
  EXPECT_TRUE(host_.messages.empty() || host_.messages == std::vector<long>{kAsioSupportsTimeInfo});
  // The output: the pre-roll's silent half, then the host's frames from its
  // second half on, in order.
  ASSERT_GT(wire.size(), (host_.halves.size() - 4) * kFrames);
  for (ULONG m = 0; m < wire.size(); ++m)
    ASSERT_EQ(wire[m], LeftSample(m + kFrames) | (static_cast<ULONG>(RightSample(m + kFrames)) << 16)) << m;

  // The setup dialog is the library's own resource; a change asks for a reset.
  win32::SetDialogUser([](HWND dialog) {
    win32::ClickButton(dialog, 1005);
    win32::ClickButton(dialog, IDOK);
  });
  EXPECT_EQ(driver->controlPanel(), ASE_OK);
  EXPECT_EQ(host_.messages.back(), kAsioResetRequest);
  std::vector<UCHAR> stored;
  ASSERT_TRUE(wdm::registry::GetValue(kSettingsKey, u"Buffersize", nullptr, &stored));
  EXPECT_EQ(stored, (std::vector<UCHAR>{4, 0, 0, 0}));

  EXPECT_EQ(driver->disposeBuffers(), ASE_OK);
  EXPECT_EQ(ext->SharedBlock, nullptr);
  EXPECT_EQ(driver->Release(), 0u);
  EXPECT_EQ(ext->StreamFlags, 0u) << "released";
  EXPECT_TRUE(win32::TerminatedThreads().empty());
  DestroyWindow(window);
  // No handle, buffer or thread is left: the kernel's leak check at the end.
}

}  // namespace
