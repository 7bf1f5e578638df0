/*
 * Builds a device object by going from the master device to one instance's own device, then drives
 * that instance's streaming, buffers and callback. Requests pass through Control, which reaches
 * DeviceIoControl until one fails; after that the object simulates and answers them itself. Flags
 * such as acquired_ and streaming_ are set only once their request has succeeded, so later
 * operations can refuse or skip work by them. AcquireAsio has to come first, because the token it
 * stores goes into the later requests.
 */
#include "asio/UsbAsioDevice.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "driver/controls/AsioRecords.h"
#include "driver/DriverRecords.h"
#include "driver/controls/IoControlCodes.h"
#include "platform/win32/DeviceIo.h"
#include "platform/win32/MessageBox.h"

UsbAsioDevice* theDevice = nullptr;
unsigned char DummyBuffer[kDummyBufferBytes];

const DriverMessage DriverMessageTable[] = {
    {"No error", kDeviceOk},
    {"Audio is still playing or recording data", kDeviceStillStreaming},
    {"IOCTL Call Failed", kDeviceControlFailed},
    {"No ID (possibly no Hardware acquired)", kDeviceNotAcquired},
    {"Requested Hardware (part) is unavailable", kDeviceUnavailable},
    {"Function is not implemented yet", kDeviceNotImplemented},
    {"This Asio driver needs at least version %d.%d of the Kivo driver", kDeviceDriverTooOld},
    {"To use Kivo ASIO please disable VLM compatibility in the \"Halvard Kivo Synthesizer\" settings in the device "
     "manager.",
     kDeviceCompatibilityMode},
    {nullptr, 0},
};

const char* MessageText(LONG code) {
  // The scan stops at the row without text before comparing its code. That row's 0 equals
  // kDeviceOk, but a lookup of 0 has already matched the first row.
  for (const DriverMessage* row = DriverMessageTable; row->text; ++row)
    if (row->code == code) return row->text;
  return nullptr;
}

namespace {

constexpr const char* kBoxTitle = "Kivo ASIO";
constexpr int kInstances = 128;

// Every request is sent and answered synchronously: no overlapped flag.
HANDLE OpenDevice(const char* name) {
  return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

UsbAsioDevice::UsbAsioDevice()
    : handle_(INVALID_HANDLE_VALUE),
      token_(0),
      isOpen_(false),
      simulated_(false),
      acquired_(false),
      streaming_(false),
      callbackSet_(false),
      buffersCreated_(false),
      lastError_(0),
      refCount_(1) {
  Open();
}

// Runs once, from the constructor. Each early return leaves handle_ invalid and isOpen_ false, and
// AcquireAsio then answers kDeviceNotAcquired, so a failed open shows up as a closed object.
void UsbAsioDevice::Open() {
  HANDLE master = OpenDevice("\\\\.\\hvusb-master");
  if (master == INVALID_HANDLE_VALUE) return;
  std::swap(handle_, master);  // Control sends through handle_
  for (;;) {
    ULONG mode = 1;
    DWORD bytes = 0;
    if (!Control(IOCTL_HVUSB_GET_ACQUIRE_MODE, nullptr, 0, &mode, 4, &bytes) || bytes != 4 || mode != 0) break;
    if (MessageBoxA(nullptr, MessageText(kDeviceCompatibilityMode), kBoxTitle, MB_RETRYCANCEL) != IDRETRY) {
      CloseHandle(handle_);
      handle_ = INVALID_HANDLE_VALUE;
      return;
    }
  }
  ULONG version = 0;
  DWORD bytes = 0;
  if (!Control(IOCTL_HVUSB_GET_VERSION, nullptr, 0, &version, 4, &bytes) || bytes != 4) {
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return;
  }
  // The packed numbers compare directly: 0x01010000 is below 0x01020000 and is refused. The 1 and
  // 2 printed below are written out separately and must change together with
  // kMinimumDriverVersion.
  if (version < kMinimumDriverVersion) {
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    char text[96];
    std::snprintf(text, sizeof text, MessageText(kDeviceDriverTooOld), 1, 2);
    MessageBoxA(nullptr, text, kBoxTitle, MB_OK);
    return;
  }
  InstanceStateTable table = {};
  bool tableRead = Control(IOCTL_HVUSB_GET_INSTANCE_TABLE, nullptr, 0, &table, sizeof table, &bytes) &&
                   bytes == sizeof table;
  CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  if (!tableRead) return;
  // Only the lowest-numbered instance in state 1 or 2 is tried, since the return ends the search
  // even when its open fails. With instance 0 in state 3 and instance 1 in state 2, hvusb-1 is
  // opened.
  for (int i = 0; i < kInstances; ++i) {
    int state = table.Entry(static_cast<ULONG>(i));
    if (state != 1 && state != 2) continue;  // started or opened
    char name[32];
    std::snprintf(name, sizeof name, "\\\\.\\hvusb-%d", i);
    HANDLE device = OpenDevice(name);
    if (device != INVALID_HANDLE_VALUE) {
      handle_ = device;
      isOpen_ = true;
    }
    return;
  }
}

bool UsbAsioDevice::Control(ULONG code, const void* input, DWORD inputSize, void* output, DWORD outputSize,
                            DWORD* bytes) {
  DWORD count = 0;
  if (simulated_) {
    // Only the first 4 bytes are cleared; the rest of a larger output keeps what the caller put
    // there. The count reported is the full outputSize, so callers that check it see a complete
    // answer.
    if (output && outputSize >= 4) std::memset(output, 0, 4);
    if (bytes) *bytes = outputSize;
    return true;
  }
  bool ok = DeviceIoControl(handle_, code, const_cast<void*>(input), inputSize, output, outputSize, &count,
                            nullptr) != FALSE;
  if (bytes) *bytes = count;
  // One failure switches the object to simulation for good, as nothing here sets it back. The
  // failing call still answers false: a failed start gives kDeviceControlFailed, while the next
  // StartStreaming succeeds without reaching the driver.
  if (!ok) simulated_ = true;
  return ok;
}

bool UsbAsioDevice::TokenControl(ULONG code) {
  AsioTokenRequest request{token_};
  ULONG out = 0;
  return Control(code, &request, sizeof request, &out, sizeof out, nullptr);
}

LONG UsbAsioDevice::Answer(LONG code) {
  if (code < 0) lastError_ = code;
  return code;
}

LONG UsbAsioDevice::AcquireAsio() {
  if (acquired_) return kDeviceOk;
  if (!isOpen_) return Answer(kDeviceNotAcquired);
  ULONG token = 0;
  DWORD bytes = 0;
  // The token is stored only when all 4 bytes have come back. In simulation it is 0, so acquired_,
  // not the token's value, tells whether the device is held.
  if (!Control(IOCTL_HVUSB_ASIO_ACQUIRE, nullptr, 0, &token, sizeof token, &bytes) || bytes < 4)
    return Answer(kDeviceControlFailed);
  token_ = token;
  acquired_ = true;
  return kDeviceOk;
}

LONG UsbAsioDevice::ReleaseAsio() {
  if (!acquired_) return kDeviceOk;
  if (!TokenControl(IOCTL_HVUSB_ASIO_RELEASE)) return Answer(kDeviceControlFailed);
  acquired_ = false;
  token_ = 0;
  return kDeviceOk;
}

LONG UsbAsioDevice::StartStreaming() {
  if (!acquired_) return Answer(kDeviceNotAcquired);
  if (streaming_) return Answer(kDeviceStillStreaming);
  if (!TokenControl(IOCTL_HVUSB_ASIO_START)) return Answer(kDeviceControlFailed);
  streaming_ = true;
  return kDeviceOk;
}

LONG UsbAsioDevice::StopStreaming() {
  if (!acquired_) return Answer(kDeviceNotAcquired);
  if (!streaming_) return kDeviceOk;
  if (!TokenControl(IOCTL_HVUSB_ASIO_STOP)) return Answer(kDeviceControlFailed);
  streaming_ = false;
  return kDeviceOk;
}

LONG UsbAsioDevice::CreateBuffers(ULONG inputs, ULONG outputs, ULONG frames, void* inputSlots[8],
                                  void* outputSlots[8]) {
  if (!acquired_) return Answer(kDeviceNotAcquired);
  if (buffersCreated_) return kDeviceOk;
  if (inputs > 8) inputs = 8;
  if (outputs > 8) outputs = 8;
  // buffersCreated_ stays false on this path because the driver has made no buffers, so
  // FreeBuffers later has nothing to send.
  if (simulated_) {
    for (ULONG i = 0; i < inputs; ++i) inputSlots[i] = DummyBuffer;
    for (ULONG j = 0; j < outputs; ++j) outputSlots[j] = DummyBuffer;
    return kDeviceOk;
  }
  // Outputs go before inputs here, the reverse of the parameters: 4 inputs, 2 outputs and 256
  // frames are sent as token, 2, 4, 0, 256.
  AsioBufferRequest request{token_, outputs, inputs, 0, frames};
  AsioBufferTable table{};
  if (!Control(IOCTL_HVUSB_ASIO_CREATE_BUFFERS, &request, sizeof request, &table, sizeof table, nullptr))
    return Answer(kDeviceControlFailed);
  for (ULONG i = 0; i < inputs; ++i) inputSlots[i] = reinterpret_cast<void*>(static_cast<uintptr_t>(table.Inputs[i]));
  for (ULONG j = 0; j < outputs; ++j)
    outputSlots[j] = reinterpret_cast<void*>(static_cast<uintptr_t>(table.Outputs[j]));
  buffersCreated_ = true;
  return kDeviceOk;
}

LONG UsbAsioDevice::FreeBuffers() {
  if (!acquired_) return Answer(kDeviceNotAcquired);
  if (streaming_) return Answer(kDeviceStillStreaming);
  if (!buffersCreated_) return kDeviceOk;
  if (!TokenControl(IOCTL_HVUSB_ASIO_FREE_BUFFERS)) return Answer(kDeviceControlFailed);
  buffersCreated_ = false;
  return kDeviceOk;
}

LONG UsbAsioDevice::SetCallback(PAPCFUNC routine) {
  AsioCallbackRequest request{token_, static_cast<ULONG>(reinterpret_cast<uintptr_t>(routine))};
  ULONG out = 0;
  if (!Control(IOCTL_HVUSB_ASIO_SET_CALLBACK, &request, sizeof request, &out, sizeof out, nullptr))
    return Answer(kDeviceControlFailed);
  callbackSet_ = true;
  return kDeviceOk;
}

LONG UsbAsioDevice::ClearCallback() {
  if (!acquired_) return Answer(kDeviceNotAcquired);
  if (!TokenControl(IOCTL_HVUSB_ASIO_CLEAR_CALLBACK)) return Answer(kDeviceControlFailed);
  callbackSet_ = false;
  return kDeviceOk;
}

LONG UsbAsioDevice::GetSampleRate(ULONG* rate) {
  *rate = 44100;
  return kDeviceOk;
}

LONG UsbAsioDevice::HasTimeCode(bool* has) {
  *has = false;
  return kDeviceOk;
}

LONG UsbAsioDevice::HasInputMonitor(bool* has) {
  *has = false;
  return kDeviceOk;
}

// Fails without sending a request, so it records lastError_ but does not start simulation.
LONG UsbAsioDevice::SetInputMonitor(long, long, long, long) { return Answer(kDeviceControlFailed); }

ULONG UsbAsioDevice::AddRef() { return ++refCount_; }

UsbAsioDevice* UsbAsioDevice::Release() {
  if (--refCount_ > 0) return this;
  Destroy();
  delete this;
  return nullptr;
}

// The order matters: FreeBuffers refuses while streaming_ is set, and the first three steps need
// acquired_ and the token, which ReleaseAsio clears. The handle is closed last because the steps
// before it send through it.
void UsbAsioDevice::Destroy() {
  if (streaming_) StopStreaming();
  if (buffersCreated_) FreeBuffers();
  if (callbackSet_) ClearCallback();
  if (acquired_) ReleaseAsio();
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  isOpen_ = false;
}
