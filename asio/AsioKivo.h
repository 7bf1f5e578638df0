#pragma once
// The driver object that hosts create through COM and drive through the 24
// operations of the driver interface: 16-bit audio at 44100 Hz, 2 outputs
// and 2, 4 or 6 inputs, in double buffers shared with the bus driver.
#include <atomic>

#include "asio/ComServer.h"
#include "platform/com/Asio.h"

// The interface's own unknown operations forward to the outer unknown.
class DelegatingAsio : public IASIO {
 public:
  HRESULT WINAPI QueryInterface(REFIID iid, void** object) override {
    return DelegateTo()->QueryInterface(iid, object);
  }
  ULONG WINAPI AddRef() override { return DelegateTo()->AddRef(); }
  ULONG WINAPI Release() override { return DelegateTo()->Release(); }

 protected:
  virtual IUnknown* DelegateTo() = 0;
};

constexpr int kMaxChannels = 8;
constexpr ULONG kSampleRate = 44100;
// Frames that the bus driver and the instrument add to a half of delay.
constexpr long kInputLatencyExtra = 221;
constexpr long kOutputLatencyExtra = 287;

// processingMode values.
constexpr LONG kProcessNormal = 0;
constexpr LONG kProcessSilenceNext = 1;
constexpr LONG kProcessSilenced = 2;

class AsioKivo : public DelegatingAsio, public ComUnknownBase {
 public:
  explicit AsioKivo(IUnknown* outer);
  ~AsioKivo() override;

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

  ASIOBool init(void* systemHandle) override;
  void getDriverName(char* name) override;
  long getDriverVersion() override;
  void getErrorMessage(char* text) override;
  ASIOError start() override;
  ASIOError stop() override;
  ASIOError getChannels(long* inputs, long* outputs) override;
  ASIOError getLatencies(long* input, long* output) override;
  ASIOError getBufferSize(long* minimum, long* maximum, long* preferred, long* granularity) override;
  ASIOError canSampleRate(ASIOSampleRate rate) override;
  ASIOError getSampleRate(ASIOSampleRate* rate) override;
  ASIOError setSampleRate(ASIOSampleRate rate) override;
  ASIOError getClockSources(ASIOClockSource* sources, long* count) override;
  ASIOError setClockSource(long index) override;
  ASIOError getSamplePosition(ASIOSamples* position, ASIOTimeStamp* stamp) override;
  ASIOError getChannelInfo(ASIOChannelInfo* info) override;
  ASIOError createBuffers(ASIOBufferInfo* infos, long channels, long bufferSize, ASIOCallbacks* callbacks) override;
  ASIOError disposeBuffers() override;
  ASIOError controlPanel() override;
  ASIOError future(long selector, void* option) override;
  ASIOError outputReady() override;

  // The buffer-switch path (run on the buffer-switch thread).
  void ProcessBufferSwitch(ULONG word);
  void ProcessHalf(long half);
  void SwitchWithTimeInfo(ASIOCallbacks* callbacks, long half);

  bool IsActive() const { return active_; }
  long BufferFrames() const { return bufferFrames_; }
  long InputCount() const { return numInputs_; }
  HWND HostWindow() const { return hostWindow_; }
  HANDLE SwitchThread() const { return thread_; }
  LONG ProcessingMode() const { return processingMode_; }
  const ASIOTime& TimeRecord() const { return asioTime_; }

 protected:
  IUnknown* DelegateTo() override { return OuterUnknown(); }

 private:
  void ReadSampleRate();
  void SilenceAll(const std::atomic<void*>* buffers);
  void EndSwitchThread();

  // Shared with the buffer-switch thread without a lock: the position, the
  // tick, the mode, the callbacks, the buffer slots, the two time flags and
  // the time information's flag word are atomics.
  std::atomic<ULONG> samplePosition_{0};
  std::atomic<ULONG> switchTime_{0};
  HWND hostWindow_ = nullptr;
  std::atomic<LONG> processingMode_{kProcessNormal};
  std::atomic<ASIOCallbacks*> callbacks_{nullptr};
  std::atomic<void*> outputBuffers_[kMaxChannels] = {};
  std::atomic<void*> inputBuffers_[kMaxChannels] = {};
  bool active_ = false;
  long bufferFrames_ = 512;
  HANDLE thread_ = nullptr;
  DWORD threadId_ = 0;
  bool started_ = false;
  ULONG sampleRate_ = 0;
  long clockSource_ = 0;
  std::atomic<bool> useTimeInfo_{false};
  bool timeCodeSupported_ = false;
  bool inputMonitor_ = false;
  std::atomic<bool> timeCodeRead_{false};
  ASIOTime asioTime_{};
  long numInputs_ = 2;
  long numOutputs_ = 2;
  char errorText_[128] = {};
  HINSTANCE module_ = nullptr;
};

// The one live driver object, none when absent; read by the buffer-switch thread.
extern std::atomic<AsioKivo*> theDriver;

// The create routine of the class table: no object while one lives.
ComUnknownBase* CreateAsioKivo(IUnknown* outer, HRESULT* result);

// The host window of the live driver object, none without one.
HWND CurrentHostWindow();

// The buffer-switch thread and the routine the bus driver calls on it.
DWORD WINAPI BufferSwitchThread(LPVOID);
void WINAPI BufferSwitchRoutine(ULONG_PTR word);
// Queued to the buffer-switch thread to end it: it leaves its loop and
// returns without calling the device again.
void WINAPI EndSwitchThreadApc(ULONG_PTR);

constexpr ASIOClockSource ClockSourceTable[] = {{0, -1, -1, 0, "Sync to Kivo"}};
constexpr long ClockSourceCount = 1;
