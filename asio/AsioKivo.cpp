/*
 * Carries out the driver's operations for the host: the constructor reads the settings, takes the
 * shared device and starts the buffer-switch thread, and the operations work from that state. A
 * host calls createBuffers to get its double buffers and hand over its callbacks, then start,
 * which runs two halves itself before the device streams, and at the end stop and disposeBuffers.
 * Host and driver work on the buffers that the device hands out in createBuffers. active_ is set
 * only once the device is acquired, and start and createBuffers refuse without it.
 */
#include "asio/AsioKivo.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "asio/AsioRegistry.h"
#include "asio/AsioSetupDialog.h"
#include "asio/UsbAsioDevice.h"
#include "platform/wdm/kernel/Registry.h"
#include "platform/win32/DeviceIo.h"
#include "platform/win32/Loader.h"
#include "platform/win32/Threads.h"
#include "platform/win32/mmtimer/MultimediaTimer.h"

std::atomic<AsioKivo*> theDriver{nullptr};

namespace {

// The largest shift whose halves still fit DummyBuffer per channel (4096 frames),
// and the largest input configuration the bus driver serves (6 inputs).
constexpr DWORD kMaxBufferSize = 6;
constexpr DWORD kMaxChannelsValue = 2;
constexpr DWORD kSwitchThreadStack = 4096;
constexpr DWORD kSwitchThreadEndWait = 2000;  // ms

}  // namespace

ComUnknownBase* CreateAsioKivo(IUnknown* outer, HRESULT* result) {
  if (theDriver.load()) return nullptr;
  auto* driver = new (std::nothrow) AsioKivo(outer);
  if (!driver) return nullptr;
  // Stored only after the constructor has returned, so a reader of theDriver finds a complete
  // object.
  theDriver = driver;
  *result = S_OK;
  return driver;
}

HWND CurrentHostWindow() {
  AsioKivo* driver = theDriver.load();
  return driver ? driver->HostWindow() : nullptr;
}

AsioKivo::AsioKivo(IUnknown* outer) : ComUnknownBase(outer) {
  module_ = GetModuleHandleA("kivoasio.dll");
  DWORD bufferSize = kDefaultBufferSize;
  DWORD channels = kDefaultChannels;
  ReadRegistryValue("Buffersize", kDefaultBufferSize, &bufferSize, 4, REG_BINARY);
  ReadRegistryValue("Channels", kDefaultChannels, &channels, 4, REG_BINARY);
  // Values the dialog never writes would overrun the channel slots, the
  // simulation buffer or the bus driver's limits: they count as the defaults.
  if (bufferSize > kMaxBufferSize) bufferSize = kDefaultBufferSize;
  // DWORD has no sign, so a stored -1 reads as 4294967295 and this one upper check catches it too.
  if (channels > kMaxChannelsValue) channels = kDefaultChannels;
  // Each step doubles the half: 1 gives 128 frames, 3 gives 512, 6 gives 4096.
  bufferFrames_ = 64L << bufferSize;
  // 0, 1 and 2 give 2, 4 and 6 inputs, which fit the kMaxChannels slots.
  numInputs_ = 2 * static_cast<long>(channels) + 2;
  numOutputs_ = 2;

  // A device that already exists is reused with one more reference, which the destructor gives
  // back.
  if (theDevice) theDevice->AddRef();
  else theDevice = new UsbAsioDevice;
  if (theDevice->IsOpen()) theDevice->AcquireAsio();
  // Without the device the object still exists but stays inactive: no thread runs, init answers
  // ASIOFalse and start ASE_NotPresent.
  if (theDevice->IsAcquired()) {
    for (int i = 0; i < kMaxChannels; ++i) inputBuffers_[i] = outputBuffers_[i] = nullptr;
    active_ = true;
    thread_ = CreateThread(nullptr, kSwitchThreadStack, BufferSwitchThread, nullptr, 0, &threadId_);
    if (thread_) SetThreadPriority(thread_, THREAD_PRIORITY_TIME_CRITICAL);
  }
}

AsioKivo::~AsioKivo() {
  theDriver = nullptr;
  // The device's teardown clears the callback, so no switch reaches the thread after it.
  if (theDevice) theDevice = theDevice->Release();
  if (thread_) EndSwitchThread();
}

// A queued call runs only while its thread is in an alertable wait, so it cannot break into the
// host's routine. If queuing fails, the wait is skipped and the thread is terminated at once;
// otherwise it has 2000 ms to leave.
void AsioKivo::EndSwitchThread() {
  // Asked to end between two switches, never killed inside the host's routine;
  // terminated only when it does not end in time.
  if (!QueueUserAPC(EndSwitchThreadApc, thread_, 0) ||
      WaitForSingleObject(thread_, kSwitchThreadEndWait) != WAIT_OBJECT_0)
    TerminateThread(thread_, 0);
  CloseHandle(thread_);
  thread_ = nullptr;
}

HRESULT AsioKivo::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  // ASIO hosts ask with the class ID in place of an interface ID.
  if (IsEqualGUID(iid, CLSID_KivoAsio)) {
    // Converted to IASIO* before it becomes void*: the object has two bases, and the host will use
    // the stored address as an IASIO.
    IASIO* asio = this;
    *object = asio;
    asio->AddRef();
    return S_OK;
  }
  return ComUnknownBase::NonDelegatingQueryInterface(iid, object);
}

ASIOBool AsioKivo::init(void* systemHandle) {
  if (!theDevice) return ASIOFalse;
  hostWindow_ = static_cast<HWND>(systemHandle);
  return active_ ? ASIOTrue : ASIOFalse;
}

void AsioKivo::getDriverName(char* name) { std::strcpy(name, "Halvard Kivo"); }

long AsioKivo::getDriverVersion() { return 1; }

// Copied to its end only: hosts give room for the text, not for the whole field.
void AsioKivo::getErrorMessage(char* text) { std::strcpy(text, errorText_); }

void AsioKivo::ReadSampleRate() {
  if (!theDevice) return;
  ULONG rate = 0;
  // 0 stands for no known rate, and start, canSampleRate and setSampleRate test for it. A failed
  // read also drops the rate read before.
  sampleRate_ = theDevice->GetSampleRate(&rate) == kDeviceOk ? rate : 0;
}

ASIOError AsioKivo::start() {
  started_ = false;
  samplePosition_ = 0;
  switchTime_ = timeGetTime();
  if (!active_ || !theDevice) return ASE_NotPresent;
  ReadSampleRate();
  if (sampleRate_ == 0) return ASE_NoClock;
  // Pre-roll: half 0 goes out silent, half 1 carries the host's first output.
  processingMode_ = kProcessSilenceNext;
  if (callbacks_.load()) {
    // With 512-frame halves, half 0 runs at position 0 and half 1 at 512, so the position stands
    // at 1024 before the device starts to stream.
    for (long half = 0; half < 2; ++half) {
      ProcessHalf(half);
      samplePosition_ += static_cast<ULONG>(bufferFrames_);
      switchTime_ = timeGetTime();
    }
  }
  // Set before StartStreaming, so that the first switch from the device runs in normal mode.
  processingMode_ = kProcessNormal;
  theDevice->StartStreaming();
  started_ = true;
  return ASE_OK;
}

ASIOError AsioKivo::stop() {
  if (!started_ || !theDevice || !active_) return ASE_InvalidMode;
  started_ = false;
  theDevice->StopStreaming();
  return ASE_OK;
}

ASIOError AsioKivo::getChannels(long* inputs, long* outputs) {
  if (!active_ || !theDevice) return ASE_NotPresent;
  *inputs = numInputs_;
  *outputs = numOutputs_;
  return ASE_OK;
}

// Needs no device: 512 frames give 733 for input and 799 for output.
ASIOError AsioKivo::getLatencies(long* input, long* output) {
  *input = bufferFrames_ + kInputLatencyExtra;
  *output = bufferFrames_ + kOutputLatencyExtra;
  return ASE_OK;
}

ASIOError AsioKivo::getBufferSize(long* minimum, long* maximum, long* preferred, long* granularity) {
  if (!active_) return ASE_NotPresent;
  *minimum = *maximum = *preferred = bufferFrames_;
  *granularity = -1;
  return ASE_OK;
}

ASIOError AsioKivo::canSampleRate(ASIOSampleRate rate) {
  if (!active_) return ASE_NotPresent;
  // The rate read last counts only once one was read.
  if (rate == 44100.0 || (sampleRate_ != 0 && rate == static_cast<double>(sampleRate_))) return ASE_OK;
  return ASE_NoClock;
}

ASIOError AsioKivo::getSampleRate(ASIOSampleRate* rate) {
  if (!theDevice || !active_) return ASE_NotPresent;
  ReadSampleRate();
  *rate = static_cast<double>(sampleRate_);
  return ASE_OK;
}

ASIOError AsioKivo::setSampleRate(ASIOSampleRate rate) {
  ReadSampleRate();
  if (rate == static_cast<double>(sampleRate_) && sampleRate_ != 0) {
    asioTime_.timeInfo.sampleRate = rate;
    // An atomic OR, because the switch thread shares this flag word; a plain read and write could
    // lose a change made in between.
    __atomic_fetch_or(&asioTime_.timeInfo.flags, kSampleRateChanged, __ATOMIC_SEQ_CST);
    return ASE_OK;
  }
  ASIOCallbacks* callbacks = callbacks_;
  if (callbacks && callbacks->sampleRateDidChange) callbacks->sampleRateDidChange(static_cast<double>(sampleRate_));
  return ASE_NoClock;
}

ASIOError AsioKivo::getClockSources(ASIOClockSource* sources, long* count) {
  if (!active_ || !theDevice || !count || *count <= 0 || !sources) return ASE_NotPresent;
  long n = *count < ClockSourceCount ? *count : ClockSourceCount;
  for (long i = 0; i < n; ++i) {
    sources[i] = ClockSourceTable[i];
    sources[i].isCurrentSource = ClockSourceTable[i].index == clockSource_ ? ASIOTrue : ASIOFalse;
  }
  *count = n;
  return ASE_OK;
}

ASIOError AsioKivo::setClockSource(long index) {
  if (!active_ || !theDevice || index >= ClockSourceCount) return ASE_NotPresent;
  // Only the source in use is accepted. A negative index passes the range check above and is
  // refused here.
  return index == clockSource_ ? ASE_OK : ASE_NotPresent;
}

ASIOError AsioKivo::getSamplePosition(ASIOSamples* position, ASIOTimeStamp* stamp) {
  if (!active_ || !theDevice) return ASE_NotPresent;
  position->hi = 0;
  position->lo = samplePosition_;
  // Milliseconds become nanoseconds in 64 bits before the split into 32-bit halves: 5000 ms is
  // 5000000000, so hi is 1 and lo is 705032704.
  uint64_t nanoseconds = static_cast<uint64_t>(switchTime_.load()) * 1000000u;
  stamp->hi = static_cast<unsigned long>(nanoseconds >> 32);
  stamp->lo = static_cast<unsigned long>(nanoseconds & 0xFFFFFFFFu);
  return ASE_OK;
}

ASIOError AsioKivo::getChannelInfo(ASIOChannelInfo* info) {
  info->channelGroup = 0;
  info->type = ASIOSTInt16LSB;
  std::snprintf(info->name, sizeof info->name, "%s%d%s Kivo", info->isInput ? "In" : "Out",
                static_cast<int>(info->channel / 2 + 1), info->channel % 2 == 0 ? "L" : "R");
  info->isActive = info->channel < (info->isInput ? numInputs_ : numOutputs_) ? ASIOTrue : ASIOFalse;
  return ASE_OK;
}

ASIOError AsioKivo::createBuffers(ASIOBufferInfo* infos, long channels, long bufferSize, ASIOCallbacks* callbacks) {
  if (!active_ || !theDevice) return ASE_NotPresent;
  if (bufferSize != bufferFrames_) return ASE_InvalidParameter;
  if (channels > 0 && !infos) return ASE_InvalidParameter;
  long highestInput = 0, highestOutput = 0;
  for (long i = 0; i < channels; ++i) {
    long channel = infos[i].channelNum;
    if (channel < 0) return ASE_InvalidParameter;
    long& highest = infos[i].isInput ? highestInput : highestOutput;
    if (channel > highest) highest = channel;
  }
  if (highestInput >= numInputs_ || highestOutput >= numOutputs_) return ASE_InvalidParameter;
  // The device fills plain pointers while the members are atomics, so the slots go through local
  // copies. When the device refuses, the members stay as they were.
  void* inputSlots[kMaxChannels];
  void* outputSlots[kMaxChannels];
  for (int i = 0; i < kMaxChannels; ++i) {
    inputSlots[i] = inputBuffers_[i];
    outputSlots[i] = outputBuffers_[i];
  }
  // The device gets the full configured counts, not the host's selection; the host's entries are
  // then looked up in the slots by channel number.
  if (theDevice->CreateBuffers(static_cast<ULONG>(numInputs_), static_cast<ULONG>(numOutputs_),
                               static_cast<ULONG>(bufferFrames_), inputSlots, outputSlots) != kDeviceOk)
    return ASE_HWMalfunction;
  for (int i = 0; i < kMaxChannels; ++i) {
    inputBuffers_[i] = inputSlots[i];
    outputBuffers_[i] = outputSlots[i];
  }
  // Two bytes a frame for 16-bit samples. The second half follows the first directly, so 512
  // frames put it 1024 bytes in.
  size_t halfBytes = static_cast<size_t>(bufferFrames_) * 2;
  for (long i = 0; i < channels; ++i) {
    ASIOBufferInfo& info = infos[i];
    void* buffer = (info.isInput ? inputBuffers_ : outputBuffers_)[info.channelNum].load();
    info.buffers[0] = buffer;
    info.buffers[1] = nullptr;
    if (buffer) {
      info.buffers[1] = static_cast<char*>(buffer) + halfBytes;
      std::memset(buffer, 0, 2 * halfBytes);
    }
  }
  callbacks_ = callbacks;
  // Off while the time record is rewritten and on again only when it is complete, as the switch
  // thread reads this flag without a lock.
  useTimeInfo_ = false;
  if (callbacks && callbacks->asioMessage && callbacks->asioMessage(kAsioSupportsTimeInfo, 0, nullptr, nullptr) != 0) {
    bool hasTimeCode = false;
    theDevice->HasTimeCode(&hasTimeCode);
    AsioTimeInfo& time = asioTime_.timeInfo;
    time.speed = 1.0;
    time.systemTime = {0, 0};
    time.samplePosition = {0, 0};
    time.sampleRate = static_cast<double>(sampleRate_);
    __atomic_store_n(&time.flags, kSystemTimeValid | kSamplePositionValid | kSampleRateValid, __ATOMIC_SEQ_CST);
    asioTime_.timeCode.speed = 1.0;
    asioTime_.timeCode.timeCodeSamples = {0, 0};
    asioTime_.timeCode.flags = hasTimeCode ? (kTcValid | kTcRunning) : 0;
    if (hasTimeCode) timeCodeSupported_ = callbacks->asioMessage(kAsioSupportsTimeCode, 0, nullptr, nullptr) == 1;
    useTimeInfo_ = true;
  }
  bool monitor = false;
  theDevice->HasInputMonitor(&monitor);
  inputMonitor_ = monitor;
  processingMode_ = kProcessNormal;
  return ASE_OK;
}

ASIOError AsioKivo::disposeBuffers() {
  if (theDevice) {
    theDevice->StopStreaming();
    // The slots are emptied before the device frees the memory, so that a later lookup finds null
    // and not a freed buffer.
    for (int i = 0; i < kMaxChannels; ++i) inputBuffers_[i] = outputBuffers_[i] = nullptr;
    theDevice->FreeBuffers();
  }
  return ASE_OK;
}

ASIOError AsioKivo::controlPanel() {
  if (!active_) return ASE_NotPresent;
  INT_PTR changed =
      DialogBoxParamA(module_, MAKEINTRESOURCEA(kSetupDialogResource), hostWindow_, AsioSetupDialog, 0);
  // The constructor is where the settings are read, so a change takes effect only when the host
  // builds the driver anew; the reset request asks for that.
  ASIOCallbacks* callbacks = callbacks_;
  if (changed == 1 && callbacks && callbacks->asioMessage) callbacks->asioMessage(kAsioResetRequest, 0, nullptr, nullptr);
  return ASE_OK;
}

ASIOError AsioKivo::future(long selector, void*) {
  switch (selector) {
    case kAsioDisableTimeCodeRead:
      timeCodeRead_ = false;
      return ASE_SUCCESS;
    case kAsioCanTimeInfo: return ASE_SUCCESS;
    case kAsioEnableTimeCodeRead:  // the device has no time code
    case kAsioSetInputMonitor:     // nor input monitoring
    case kAsioCanInputMonitor:
    case kAsioCanTimeCode:
    default: return ASE_NotPresent;
  }
}

ASIOError AsioKivo::outputReady() { return ASE_NotPresent; }
