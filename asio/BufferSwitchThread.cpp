// The buffer-switch thread: the bus driver announces each finished half with
// an APC carrying the switch word; the thread waits alertably for them and
// turns each into the host's buffer switch.
#include <cstring>

#include "asio/AsioKivo.h"
#include "asio/UsbAsioDevice.h"
#include "driver/controls/AsioRecords.h"
#include "platform/win32/Dialogs.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Threads.h"
#include "platform/win32/mmtimer/MultimediaTimer.h"

namespace {

// Any bit above the low byte reports an error, while bit 0 names the half: 0x101 is half 1 with an
// error, 0x001 is half 1 without.
constexpr ULONG kSwitchErrorBits = 0xFFFFFF00;
// An APC runs on the thread it was queued to, so it sets that thread's own flag and needs no
// locking.
thread_local bool endRequested = false;

}  // namespace

void WINAPI EndSwitchThreadApc(ULONG_PTR) { endRequested = true; }

DWORD WINAPI BufferSwitchThread(LPVOID) {
  // Registered from this thread: the bus driver queues the switches to it.
  if (theDevice) theDevice->SetCallback(BufferSwitchRoutine);
  // SleepEx returns after APCs have run, so the loop waits again until one of them requests the
  // end.
  while (!endRequested && SleepEx(INFINITE, TRUE) == WAIT_IO_COMPLETION) {
  }
  // After a requested end the callback is not cleared here.
  if (!endRequested && theDevice) theDevice->ClearCallback();
  return 0;
}

void WINAPI BufferSwitchRoutine(ULONG_PTR word) {
  // A switch that arrives when no driver object exists is dropped.
  if (AsioKivo* driver = theDriver.load()) driver->ProcessBufferSwitch(static_cast<ULONG>(word));
}

void AsioKivo::ProcessBufferSwitch(ULONG word) {
  // Position and time advance before ProcessHalf, whose time-info path asks for the sample
  // position.
  samplePosition_ += static_cast<ULONG>(bufferFrames_);
  switchTime_ = timeGetTime();
  if (word & kSwitchErrorBits) {
    // One load into a local keeps the null checks and the call on the same pointer.
    ASIOCallbacks* callbacks = callbacks_;
    if (callbacks && processingMode_ == kProcessNormal) {
      // The first error since the start: one reset request to the host.
      processingMode_ = kProcessSilenceNext;
      if (word & kSwitchFrameUnreadable)
        MessageBoxA(hostWindow_ ? hostWindow_ : GetDesktopWindow(),
                    "The Hardware has been disconnected\nPlease restart your Application using Kivo-Asio",
                    "Kivo Asio", MB_OK | MB_ICONERROR);
      if (callbacks->asioMessage) callbacks->asioMessage(kAsioResetRequest, 0, nullptr, nullptr);
    }
    // Reached for later errors too, so each faulty half is silenced although the reset request is
    // sent only in normal mode.
    processingMode_ = kProcessSilenceNext;
  }
  ProcessHalf(static_cast<long>(word & 1));
}

void AsioKivo::SilenceAll(const std::atomic<void*>* buffers) {
  // Samples take 4 bytes: 512 frames clear 2048 bytes per channel. Channels without a buffer are
  // skipped.
  size_t bytes = static_cast<size_t>(bufferFrames_) * 4;
  for (int i = 0; i < kMaxChannels; ++i)
    if (void* buffer = buffers[i].load()) std::memset(buffer, 0, bytes);
}

void AsioKivo::ProcessHalf(long half) {
  // Inputs are cleared before the host reads them and outputs after it has written them, so
  // neither side passes on data from a faulty half.
  if (processingMode_ == kProcessSilenceNext) SilenceAll(inputBuffers_);
  if (ASIOCallbacks* callbacks = callbacks_.load()) {
    if (useTimeInfo_) SwitchWithTimeInfo(callbacks, half);
    else if (callbacks->bufferSwitch) callbacks->bufferSwitch(half, ASIOTrue);
  }
  if (processingMode_ == kProcessSilenceNext) {
    SilenceAll(outputBuffers_);
    // Silencing lasts for one half, but the mode does not return to normal here, which holds back
    // further reset requests.
    processingMode_ = kProcessSilenced;
  }
}

void AsioKivo::SwitchWithTimeInfo(ASIOCallbacks* callbacks, long half) {
  AsioTimeInfo& time = asioTime_.timeInfo;
  getSamplePosition(&time.samplePosition, &time.systemTime);
  if (timeCodeRead_) {
    asioTime_.timeCode.flags |= kTcValid | kTcRunning;
    asioTime_.timeCode.timeCodeSamples.lo = 0;
  }
  if (callbacks->bufferSwitchTimeInfo) callbacks->bufferSwitchTimeInfo(&asioTime_, half, ASIOTrue);
  // Cleared after the call so that the host sees each change notice; the atomic step leaves
  // concurrent updates of other bits intact.
  __atomic_fetch_and(&time.flags, ~(kSampleRateChanged | kClockSourceChanged), __ATOMIC_SEQ_CST);
}
