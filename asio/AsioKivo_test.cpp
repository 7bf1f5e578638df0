/*
 * Drives the driver as a host would, through the class factory and IASIO, against a scripted bus
 * driver, a settable timer and the recorder's callbacks. The streaming tests create the driver,
 * get buffers from CreateAll and call start; Switch then sends words that reach the host's
 * callbacks on the driver's thread, and the tests check the log, the sample memory and the codes
 * the bus saw. Driver and recorder are single global objects, so a test holds one driver at a time
 * and TearDown clears up both.
 */
#include "asio/AsioKivo.h"

#include "asio/AsioHostRecorder.h"
#include "asio/AsioTestFixture.h"
#include "platform/win32/Dialogs.h"
#include "platform/win32/mmtimer/MultimediaTimer.h"

namespace asio_test {
namespace {

class AsioKivoTest : public AsioTest {
 protected:
  void SetUp() override {
    AsioTest::SetUp();
    host.Reset();
    MultimediaTimer::Set(0);
  }
  void TearDown() override {
    // Released while the bus and the recorder still stand, so the switch thread has ended before
    // either is reset. A test that released its driver itself has set driver_ to null.
    if (driver_) driver_->Release();
    driver_ = nullptr;
    host.Reset();
    AsioTest::TearDown();
  }
  // The driver as a host gets it: through the class factory.
  IASIO* Create() {
    IClassFactory* factory = nullptr;
    EXPECT_EQ(DllGetClassObject(CLSID_KivoAsio, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    EXPECT_EQ(factory->CreateInstance(nullptr, CLSID_KivoAsio, reinterpret_cast<void**>(&driver_)), S_OK);
    factory->Release();
    return driver_;
  }
  // The concrete object behind driver_, for state that IASIO does not show.
  AsioKivo* Object() { return theDriver.load(); }
  // Buffers for every channel, with the recorder's callbacks.
  ASIOError CreateAll(long frames = 512) {
    // Inputs come first, then the two outputs, and the tests index by that: with 2 inputs, entries
    // 0 and 1 are inputs, 2 and 3 outputs.
    infos_.clear();
    for (long i = 0; i < Object()->InputCount(); ++i) infos_.push_back({ASIOTrue, i, {nullptr, nullptr}});
    for (long j = 0; j < 2; ++j) infos_.push_back({ASIOFalse, j, {nullptr, nullptr}});
    // The recorder keeps a pointer to infos_, so the addresses that createBuffers writes there are
    // the ones it marks.
    host.buffers = &infos_;
    host.frames = frames;
    return driver_->createBuffers(infos_.data(), static_cast<long>(infos_.size()), frames, &hostCallbacks);
  }
  // Sends the switch word as the bus driver does and waits for the host's switch.
  void Switch(ULONG word) {
    // Counted before the word is sent, since the switch may run on the other thread before Notify
    // returns. A failed assertion leaves only this helper, not the test that called it.
    size_t before = host.SwitchCount();
    ASSERT_TRUE(bus_->Notify(word));
    ASSERT_TRUE(Eventually([&] { return host.SwitchCount() > before; })) << "no switch for " << std::hex << word;
  }
  static bool AllBytes(void* buffer, size_t size, unsigned char value) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (size_t i = 0; i < size; ++i)
      if (bytes[i] != value) return false;
    return true;
  }

  IASIO* driver_ = nullptr;
  std::vector<ASIOBufferInfo> infos_;
};

TEST_F(AsioKivoTest, AnInactiveDriverRefusesNearlyEverything) {
  // An instance table of zeros gives the driver no device to acquire: the object is created, but
  // inactive and without a thread.
  bus_->Script(IOCTL_HVUSB_GET_INSTANCE_TABLE, {{STATUS_SUCCESS, std::vector<ULONG>(16, 0)}});
  IASIO* d = Create();
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(Object()->IsActive());
  EXPECT_EQ(Object()->SwitchThread(), nullptr);
  long a = 0, b = 0, c = 0, e = 0;
  double rate = 0;
  ASIOClockSource sources[2];
  long count = 2;
  ASIOSamples position;
  ASIOTimeStamp stamp;
  ASIOBufferInfo info{ASIOTrue, 0, {}};
  EXPECT_EQ(d->init(nullptr), ASIOFalse);
  // Braced initializers run in the order written, so getLatencies is the last call to write a and
  // b; the two checks after the loop rely on that.
  struct Row {
    const char* operation;
    ASIOError answer;
  } const rows[] = {
      {"getChannels", d->getChannels(&a, &b)},
      {"getBufferSize", d->getBufferSize(&a, &b, &c, &e)},
      {"canSampleRate", d->canSampleRate(44100.0)},
      {"getSampleRate", d->getSampleRate(&rate)},
      {"getClockSources", d->getClockSources(sources, &count)},
      {"setClockSource", d->setClockSource(0)},
      {"getSamplePosition", d->getSamplePosition(&position, &stamp)},
      {"createBuffers", d->createBuffers(&info, 1, 512, &hostCallbacks)},
      {"start", d->start()},
      {"stop", d->stop()},
      {"controlPanel", d->controlPanel()},
      {"outputReady", d->outputReady()},
      {"getLatencies", d->getLatencies(&a, &b)},
      {"disposeBuffers", d->disposeBuffers()},
  };
  // Matched to rows by index. stop looks at started_ first, hence ASE_InvalidMode, and
  // getLatencies and disposeBuffers do not ask whether the driver is active.
  const ASIOError expected[] = {ASE_NotPresent, ASE_NotPresent, ASE_NotPresent, ASE_NotPresent, ASE_NotPresent,
                                ASE_NotPresent, ASE_NotPresent, ASE_NotPresent, ASE_NotPresent, ASE_InvalidMode,
                                ASE_NotPresent, ASE_NotPresent, ASE_OK,         ASE_OK};
  for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(rows[i].answer, expected[i]) << rows[i].operation;
  // The default 512 frames plus 221 for input, and plus 287 for output below.
  EXPECT_EQ(a, 733);
  EXPECT_EQ(b, 799);
  char name[32];
  d->getDriverName(name);
  EXPECT_STREQ(name, "Halvard Kivo");
  EXPECT_EQ(d->getDriverVersion(), 1);
  char text[128] = "x";
  d->getErrorMessage(text);
  EXPECT_STREQ(text, "");
}

TEST_F(AsioKivoTest, AnActiveDriverAnswersItsConfiguration) {
  IASIO* d = Create();
  ASSERT_TRUE(Object()->IsActive());
  EXPECT_NE(bus_->CallbackThread(), 0u) << "the switch thread registered before construction ended";
  HWND window = reinterpret_cast<HWND>(0x5000);
  EXPECT_EQ(d->init(window), ASIOTrue);
  EXPECT_EQ(Object()->HostWindow(), window);
  long inputs = 0, outputs = 0, minimum = 0, maximum = 0, preferred = 0, granularity = 0;
  EXPECT_EQ(d->getChannels(&inputs, &outputs), ASE_OK);
  EXPECT_EQ(inputs, 2);
  EXPECT_EQ(outputs, 2);
  EXPECT_EQ(d->getBufferSize(&minimum, &maximum, &preferred, &granularity), ASE_OK);
  EXPECT_EQ(minimum, 512);
  EXPECT_EQ(maximum, 512);
  EXPECT_EQ(preferred, 512);
  EXPECT_EQ(granularity, -1);
  EXPECT_EQ(d->canSampleRate(44100.0), ASE_OK);
  EXPECT_EQ(d->canSampleRate(48000.0), ASE_NoClock);
  // The last known rate is still 0 here, and a bare comparison with it would accept 0.0.
  EXPECT_EQ(d->canSampleRate(0.0), ASE_NoClock) << "no rate read yet";
  double rate = 0;
  EXPECT_EQ(d->getSampleRate(&rate), ASE_OK);
  EXPECT_EQ(rate, 44100.0);
  ASIOClockSource sources[3] = {};
  // Goes in as the room in sources and comes back as the number of entries written.
  long count = 3;
  EXPECT_EQ(d->getClockSources(sources, &count), ASE_OK);
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(sources[0].name, "Sync to Kivo");
  EXPECT_EQ(sources[0].associatedChannel, -1);
  EXPECT_EQ(sources[0].isCurrentSource, ASIOTrue);
  count = 0;
  EXPECT_EQ(d->getClockSources(sources, &count), ASE_NotPresent);
  EXPECT_EQ(d->setClockSource(0), ASE_OK);
  EXPECT_EQ(d->setClockSource(1), ASE_NotPresent);
  // Lies below the upper range check and is refused for not being the current source.
  EXPECT_EQ(d->setClockSource(-1), ASE_NotPresent);
  EXPECT_EQ(d->stop(), ASE_InvalidMode) << "not started";
  // No buffers exist yet, so the driver has no callbacks and the host learns of the refusal from
  // the return value alone.
  EXPECT_EQ(d->setSampleRate(48000.0), ASE_NoClock);

  struct Future {
    long selector;
    ASIOError answer;
  } const selectors[] = {{kAsioEnableTimeCodeRead, ASE_NotPresent}, {kAsioDisableTimeCodeRead, ASE_SUCCESS},
                         {kAsioSetInputMonitor, ASE_NotPresent},    {kAsioCanInputMonitor, ASE_NotPresent},
                         {kAsioCanTimeInfo, ASE_SUCCESS},           {kAsioCanTimeCode, ASE_NotPresent},
                         {0, ASE_NotPresent},                       {12, ASE_NotPresent}};
  for (const Future& f : selectors) EXPECT_EQ(d->future(f.selector, nullptr), f.answer) << f.selector;
}

// A host calls through the table by slot, IUnknown's three first.
TEST_F(AsioKivoTest, HostsFindTheOperationsInTheirSlots) {
  IASIO* d = Create();
  // The object starts with the address of its function table. Slots 0 to 2 are IUnknown's and the
  // IASIO operations follow in the order of their declaration, up to outputReady in 23, so moving
  // one would make hosts call the wrong routine.
  void** table = *reinterpret_cast<void***>(d);
  using Count = ULONG(WINAPI*)(IASIO*);
  using Plain = long (*)(IASIO*);
  using Pair = long (*)(IASIO*, long*, long*);
  using Rate = long (*)(IASIO*, double);
  using Future = long (*)(IASIO*, long, void*);
  // Create left one reference, so AddRef gives 2 and Release takes it back to 1, the one TearDown
  // gives up.
  EXPECT_EQ(reinterpret_cast<Count>(table[1])(d), 2u);
  EXPECT_EQ(reinterpret_cast<Count>(table[2])(d), 1u);
  EXPECT_EQ(reinterpret_cast<Plain>(table[5])(d), 1) << "getDriverVersion";
  long a = 0, b = 0;
  EXPECT_EQ(reinterpret_cast<Pair>(table[9])(d, &a, &b), ASE_OK) << "getChannels";
  EXPECT_EQ(a, 2);
  EXPECT_EQ(reinterpret_cast<Pair>(table[10])(d, &a, &b), ASE_OK) << "getLatencies";
  EXPECT_EQ(a, 733);
  EXPECT_EQ(reinterpret_cast<Rate>(table[12])(d, 48000.0), ASE_NoClock) << "canSampleRate";
  EXPECT_EQ(reinterpret_cast<Plain>(table[8])(d), ASE_InvalidMode) << "stop";
  EXPECT_EQ(reinterpret_cast<Future>(table[22])(d, kAsioCanTimeInfo, nullptr), ASE_SUCCESS) << "future";
  EXPECT_EQ(reinterpret_cast<Plain>(table[23])(d), ASE_NotPresent) << "outputReady";
}

TEST_F(AsioKivoTest, SettingsGiveTheBufferAndInputCountsWithinWhatTheBuffersHold) {
  // The bytes as stored, lowest first; an empty list stores no value. 1 and 1 give 64 << 1 = 128
  // frames and 2 * 1 + 2 = 4 inputs.
  struct Case {
    std::vector<UCHAR> bufferSize, channels;
    long frames, inputs;
  } const cases[] = {
      {{}, {}, 512, 2},
      {{1, 0, 0, 0}, {1, 0, 0, 0}, 128, 4},
      {{6, 0, 0, 0}, {2, 0, 0, 0}, 4096, 6},
      {{7, 0, 0, 0}, {3, 0, 0, 0}, 512, 2},     // beyond what the buffers and the bus driver hold
      {{0x21}, {0xFF, 0xFF, 0xFF, 0xFF}, 512, 2},  // a shift of 33 or -1 channels
      {{0, 0, 0, 0}, {}, 64, 2},
  };
  for (const Case& c : cases) {
    // Removed on each pass, or a case with an empty list would read the value of the case before.
    wdm::registry::DeleteValue(u"\\Registry\\Machine\\SOFTWARE\\ASIO\\ASIO Kivo", u"Buffersize");
    wdm::registry::DeleteValue(u"\\Registry\\Machine\\SOFTWARE\\ASIO\\ASIO Kivo", u"Channels");
    if (!c.bufferSize.empty()) StoreSetting("Buffersize", c.bufferSize);
    if (!c.channels.empty()) StoreSetting("Channels", c.channels);
    IASIO* d = Create();
    long input = 0, output = 0;
    d->getLatencies(&input, &output);
    EXPECT_EQ(Object()->BufferFrames(), c.frames);
    EXPECT_EQ(Object()->InputCount(), c.inputs);
    EXPECT_EQ(input, c.frames + 221);
    EXPECT_EQ(output, c.frames + 287);
    // No second driver can be created while one lives, so each pass gives up its own. The null
    // keeps TearDown from releasing it again.
    d->Release();
    driver_ = nullptr;
  }
}

TEST_F(AsioKivoTest, ChannelNamesAndActivity) {
  // 2 * 2 + 2 = 6 inputs, so input 5 is the last active one and 6 the first inactive one.
  StoreSetting("Channels", {2, 0, 0, 0});
  IASIO* d = Create();
  struct Case {
    long channel;
    ASIOBool input;
    const char* name;
    ASIOBool active;
  } const cases[] = {{0, ASIOTrue, "In1L Kivo", ASIOTrue},   {1, ASIOTrue, "In1R Kivo", ASIOTrue},
                     {0, ASIOFalse, "Out1L Kivo", ASIOTrue}, {5, ASIOTrue, "In3R Kivo", ASIOTrue},
                     {6, ASIOTrue, "In4L Kivo", ASIOFalse},  {2, ASIOFalse, "Out2L Kivo", ASIOFalse}};
  for (const Case& c : cases) {
    ASIOChannelInfo info{};
    info.channel = c.channel;
    info.isInput = c.input;
    EXPECT_EQ(d->getChannelInfo(&info), ASE_OK);
    EXPECT_STREQ(info.name, c.name);
    EXPECT_EQ(info.isActive, c.active) << c.name;
    EXPECT_EQ(info.type, ASIOSTInt16LSB);
    EXPECT_EQ(info.channelGroup, 0);
  }
  d->Release();
  driver_ = nullptr;
  wdm::registry::DeleteValue(u"\\Registry\\Machine\\SOFTWARE\\ASIO\\ASIO Kivo", u"Channels");
  Create();
  // isActive goes in as ASIOTrue, so the check shows that the driver itself wrote ASIOFalse.
  ASIOChannelInfo info{5, ASIOTrue, ASIOTrue, 0, 0, {}};
  driver_->getChannelInfo(&info);
  EXPECT_EQ(info.isActive, ASIOFalse) << "In3R is active only with 6 inputs";
}

TEST_F(AsioKivoTest, CreateBuffersRefusalsAndLayout) {
  IASIO* d = Create();
  // Channel numbers count from 0, so 2 is the first past the two inputs. With 256 frames the size
  // is refused before the channel is looked at.
  ASIOBufferInfo bad[] = {{ASIOTrue, 2, {}}};
  EXPECT_EQ(d->createBuffers(bad, 1, 256, &hostCallbacks), ASE_InvalidParameter) << "another size";
  EXPECT_EQ(d->createBuffers(bad, 1, 512, &hostCallbacks), ASE_InvalidParameter) << "input 2 of 2";
  ASIOBufferInfo output[] = {{ASIOFalse, 2, {}}};
  EXPECT_EQ(d->createBuffers(output, 1, 512, &hostCallbacks), ASE_InvalidParameter) << "output 2 of 2";
  ASIOBufferInfo negative[] = {{ASIOFalse, -1, {}}};
  EXPECT_EQ(d->createBuffers(negative, 1, 512, &hostCallbacks), ASE_InvalidParameter);
  EXPECT_TRUE(bus_->Codes().size() > 0);
  // The refusals above come from the driver's own checks; no create request has reached the bus
  // driver.
  for (ULONG code : bus_->Codes()) EXPECT_NE(code, IOCTL_HVUSB_ASIO_CREATE_BUFFERS);

  ASSERT_EQ(CreateAll(), ASE_OK);
  std::vector<Request> requests = bus_->Requests();
  EXPECT_EQ(requests.back().input, (std::vector<ULONG>{kToken, 2, 2, 0, 512})) << "all channels at once";
  unsigned char* block = bus_->Block();
  // A channel takes two halves of 512 * 2 = 1024 bytes. The inputs lie at 0 and 2048, the outputs
  // at 4096 and 6144, which makes 8192 bytes in all.
  EXPECT_EQ(infos_[0].buffers[0], block);
  EXPECT_EQ(infos_[0].buffers[1], block + 1024);
  EXPECT_EQ(infos_[1].buffers[0], block + 2048);
  EXPECT_EQ(infos_[2].buffers[0], block + 4096) << "outputs behind the inputs";
  EXPECT_EQ(infos_[3].buffers[1], block + 6144 + 1024);
  EXPECT_TRUE(AllBytes(block, 8192, 0)) << "every channel buffer zeroed";
  // The recorder answers 0 to this question, so the driver does not go on to ask about time code.
  EXPECT_EQ(host.Messages(), std::vector<long>{kAsioSupportsTimeInfo});
}

TEST_F(AsioKivoTest, ARefusedDeviceBufferIsAHardwareFailure) {
  IASIO* d = Create();
  bus_->Fail(IOCTL_HVUSB_ASIO_CREATE_BUFFERS);
  EXPECT_EQ(CreateAll(), ASE_HWMalfunction);
  EXPECT_EQ(CreateAll(), ASE_OK) << "simulated from then on";
  // In the simulation channels share memory: input 0 and output 1 both begin at DummyBuffer, with
  // the second half 1024 bytes in.
  EXPECT_EQ(infos_[0].buffers[0], DummyBuffer);
  EXPECT_EQ(infos_[3].buffers[1], DummyBuffer + 1024);
  EXPECT_EQ(d->start(), ASE_OK);
}

TEST_F(AsioKivoTest, StartPrerollsTwoHalvesWithTheFirstOutputSilenced) {
  IASIO* d = Create();
  ASSERT_EQ(CreateAll(), ASE_OK);
  // Held at 5000 ms, so the stamp can be checked exactly: 5000000000 ns is 1 * 4294967296 +
  // 705032704.
  MultimediaTimer::Set(5000);
  EXPECT_EQ(d->start(), ASE_OK);
  std::vector<HostSwitch> switches = host.Switches();
  // Both switches come from start itself, before the bus driver has sent a word.
  ASSERT_EQ(switches.size(), 2u);
  EXPECT_EQ(switches[0].half, 0);
  EXPECT_EQ(switches[1].half, 1);
  EXPECT_EQ(switches[0].direct, ASIOTrue);
  EXPECT_TRUE(AllBytes(infos_[2].buffers[0], 1024, 0)) << "half 0 goes out silent";
  EXPECT_TRUE(AllBytes(infos_[2].buffers[1], 1024, 0x11)) << "half 1 carries the host's first output";
  ASIOSamples position;
  ASIOTimeStamp stamp;
  EXPECT_EQ(d->getSamplePosition(&position, &stamp), ASE_OK);
  EXPECT_EQ(position.hi, 0u);
  EXPECT_EQ(position.lo, 1024u);
  EXPECT_EQ(stamp.hi, 1u) << "5000 ms in nanoseconds";
  EXPECT_EQ(stamp.lo, 705032704u);
  // The device is told to stream last, after both halves have been run.
  EXPECT_EQ(bus_->Codes().back(), IOCTL_HVUSB_ASIO_START);
  EXPECT_EQ(d->stop(), ASE_OK);
  EXPECT_EQ(d->stop(), ASE_InvalidMode);
  EXPECT_EQ(d->disposeBuffers(), ASE_OK);
  EXPECT_EQ(bus_->Codes().back(), IOCTL_HVUSB_ASIO_FREE_BUFFERS);
}

TEST_F(AsioKivoTest, SwitchWordsFromTheBusDriver) {
  IASIO* d = Create();
  HWND window = reinterpret_cast<HWND>(0x5000);
  d->init(window);
  ASSERT_EQ(CreateAll(), ASE_OK);
  ASSERT_EQ(d->start(), ASE_OK);
  // Drops the two pre-roll switches. It also clears the buffer pointer and puts the mark back to
  // 0x11, so both are set again below.
  host.Reset();
  host.buffers = &infos_;
  host.frames = 512;
  host.mark = 0x33;
  MultimediaTimer::Set(77);
  // The low bit picks the half. The position was 1024 after the pre-roll and grows by 512 to 1536;
  // 77 ms are 77000000 ns.
  Switch(1);
  ASIOSamples position;
  ASIOTimeStamp stamp;
  d->getSamplePosition(&position, &stamp);
  EXPECT_EQ(position.lo, 1536u);
  EXPECT_EQ(stamp.lo, 77000000u);
  EXPECT_TRUE(AllBytes(infos_[2].buffers[1], 1024, 0x33)) << "a clean half passes unchanged";
  EXPECT_TRUE(host.Messages().empty());

  // Fills both halves of input 0, so that the zeros checked below must come from the driver.
  std::memset(infos_[0].buffers[0], 0x44, 2048);
  // With this bit set the host's routine still runs, but both halves of the buffers checked end up
  // silent and the driver asks for a reset.
  Switch(0x40000000);
  EXPECT_EQ(host.Messages(), std::vector<long>{kAsioResetRequest});
  EXPECT_TRUE(AllBytes(infos_[0].buffers[0], 2048, 0)) << "input silenced";
  EXPECT_TRUE(AllBytes(infos_[2].buffers[0], 2048, 0)) << "the host's output replaced by silence";
  Switch(0x40000001);
  EXPECT_EQ(host.Messages(), std::vector<long>{kAsioResetRequest}) << "one reset request between two starts";
  EXPECT_TRUE(AllBytes(infos_[2].buffers[1], 1024, 0));
  EXPECT_TRUE(win32::MessageBoxes().empty());

  // Starting again returns the mode to normal, so the next word of this kind can ask for a reset
  // once more.
  ASSERT_EQ(d->start(), ASE_OK);
  host.Reset();
  // The top bit also brings up a message box, owned by the window given to init, while the low bit
  // still picks half 1.
  Switch(0x80000001);
  std::vector<HostSwitch> switches = host.Switches();
  ASSERT_EQ(switches.size(), 1u);
  EXPECT_EQ(switches[0].half, 1);
  EXPECT_EQ(host.Messages(), std::vector<long>{kAsioResetRequest});
  std::vector<win32::MessageBoxRecord> boxes = win32::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The Hardware has been disconnected\nPlease restart your Application using Kivo-Asio");
  EXPECT_EQ(boxes[0].caption, "Kivo Asio");
  EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONERROR);
  EXPECT_EQ(boxes[0].owner, window);
  EXPECT_EQ(Object()->ProcessingMode(), kProcessSilenced);
}

TEST_F(AsioKivoTest, TimeInfoSwitchesCarryPositionsAndFlagsAndTheRateChangeOnce) {
  IASIO* d = Create();
  double rate;
  // Reads the rate into the driver before createBuffers copies it into the time record, which
  // would otherwise hold 0.
  d->getSampleRate(&rate);
  // Set before CreateAll, because createBuffers is where the driver asks whether the host takes
  // time information.
  host.supportsTimeInfo = 1;
  ASSERT_EQ(CreateAll(), ASE_OK);
  EXPECT_EQ(Object()->TimeRecord().timeInfo.sampleRate, 44100.0);
  ASSERT_EQ(d->start(), ASE_OK);
  // Called after start, so the two pre-roll switches do not carry the change flag.
  EXPECT_EQ(d->setSampleRate(44100.0), ASE_OK);
  Switch(0);
  Switch(1);
  std::vector<HostSwitch> switches = host.Switches();
  ASSERT_EQ(switches.size(), 4u);
  for (const HostSwitch& s : switches) EXPECT_TRUE(s.timeInfo);
  // The pre-roll runs at 0 and 512 and leaves the position at 1024. A switch from the bus driver
  // adds its 512 first, hence 1536 and 2048.
  EXPECT_EQ(switches[0].position.lo, 0u);
  EXPECT_EQ(switches[1].position.lo, 512u);
  EXPECT_EQ(switches[2].position.lo, 1536u);
  EXPECT_EQ(switches[3].position.lo, 2048u);
  // The three flags that createBuffers sets: system time, sample position and sample rate are
  // valid.
  EXPECT_EQ(switches[1].flags, 7u);
  EXPECT_EQ(switches[2].flags, 7u | kSampleRateChanged) << "the change marks the next switch";
  EXPECT_EQ(switches[3].flags, 7u) << "and that one only";
  EXPECT_EQ(d->setSampleRate(48000.0), ASE_NoClock);
  // rateChanges has no locked reader, so the test takes the lock itself. The accepted 44100 made
  // no call; the refused 48000 made one, with the rate the device runs at.
  std::lock_guard<std::mutex> guard(host.lock);
  EXPECT_EQ(host.rateChanges, std::vector<double>{44100.0});
}

TEST_F(AsioKivoTest, ControlPanelChangeAsksTheHostForAReset) {
  IASIO* d = Create();
  HWND window = win32::NewWindow({100, 100, 740, 580}, "host");
  d->init(window);
  ASSERT_EQ(CreateAll(), ASE_OK);
  RECT place{};
  // The dialog is modal, so the clicks are prepared before controlPanel, which returns only after
  // the dialog has closed.
  win32::SetDialogUser([&](HWND dialog) {
    GetWindowRect(dialog, &place);
    win32::ClickButton(dialog, IDOK);
  });
  EXPECT_EQ(d->controlPanel(), ASE_OK);
  EXPECT_EQ(host.Messages(), std::vector<long>{kAsioSupportsTimeInfo}) << "nothing changed: no reset";
  // The window is 740 - 100 = 640 wide and 580 - 100 = 480 high, which puts the corner at 166,
  // 164.
  EXPECT_EQ(place.left, (640 - 307) / 2) << "centred on the owner's size";
  EXPECT_EQ(place.top, (480 - 152) / 2);
  win32::SetDialogUser([](HWND dialog) {
    // A click on another control before OK makes the dialog report a change.
    win32::ClickButton(dialog, 1003);
    win32::ClickButton(dialog, IDOK);
  });
  EXPECT_EQ(d->controlPanel(), ASE_OK);
  // The whole list is compared, so it shows one reset request after two dialogs.
  EXPECT_EQ(host.Messages(), (std::vector<long>{kAsioSupportsTimeInfo, kAsioResetRequest}));
  DestroyWindow(window);
}

TEST_F(AsioKivoTest, TheLastReleaseEndsTheSwitchThreadWithoutKillingIt) {
  IASIO* d = Create();
  ASSERT_EQ(CreateAll(), ASE_OK);
  ASSERT_EQ(d->start(), ASE_OK);
  Switch(0);
  HANDLE thread = Object()->SwitchThread();
  ASSERT_NE(thread, nullptr);
  // Leaves only the teardown's requests in the log, so the check below can compare the complete
  // sequence.
  bus_->ClearLog();
  EXPECT_EQ(d->Release(), 0u);
  driver_ = nullptr;
  // Streaming stops before the buffers are freed, and the callback is cleared before the device is
  // released.
  EXPECT_EQ(bus_->Codes(), (std::vector<ULONG>{IOCTL_HVUSB_ASIO_STOP, IOCTL_HVUSB_ASIO_FREE_BUFFERS,
                                               IOCTL_HVUSB_ASIO_CLEAR_CALLBACK, IOCTL_HVUSB_ASIO_RELEASE}))
      << "the thread called the device no more";
  // An empty list means that the thread left through its queued call within the wait and the
  // fallback was not needed.
  EXPECT_TRUE(win32::TerminatedThreads().empty());
  EXPECT_FALSE(bus_->Notify(0)) << "no thread registered any more";
  // The thread handle is closed and the thread ended: the leak check finds none.
}

}  // namespace
}  // namespace asio_test
