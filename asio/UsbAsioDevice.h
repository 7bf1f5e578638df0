#pragma once
// The driver's one way to the instrument: it finds the first usable instance
// of the bus driver, opens its function device and wraps each control of the
// ASIO group, keeping flags of what has been done so that teardown undoes
// exactly that. Shared by reference count as theDevice.
#include "platform/win32/Apc.h"
#include "platform/win32/Win32Types.h"

// The driver's own codes.
constexpr LONG kDeviceOk = 0;
constexpr LONG kDeviceStillStreaming = -31993;
constexpr LONG kDeviceControlFailed = -32000;
constexpr LONG kDeviceNotAcquired = -31999;
constexpr LONG kDeviceUnavailable = -31996;
constexpr LONG kDeviceNotImplemented = -31995;
constexpr LONG kDeviceDriverTooOld = -31994;
constexpr LONG kDeviceCompatibilityMode = -31992;

constexpr ULONG kMinimumDriverVersion = 0x01020000;
constexpr size_t kDummyBufferBytes = 16384;

struct DriverMessage {
  const char* text;
  LONG code;
};
// Rows {text, code}, ended by a row without text.
extern const DriverMessage DriverMessageTable[];
// The text of that code, or none.
const char* MessageText(LONG code);

// Stands for every channel once the device is simulated.
extern unsigned char DummyBuffer[kDummyBufferBytes];

class UsbAsioDevice {
 public:
  // Opens the instrument (see Open); the object exists also when that fails.
  UsbAsioDevice();
  UsbAsioDevice(const UsbAsioDevice&) = delete;
  UsbAsioDevice& operator=(const UsbAsioDevice&) = delete;

  LONG AcquireAsio();
  LONG ReleaseAsio();
  LONG StartStreaming();
  LONG StopStreaming();
  // Fills the first `inputs` input slots and `outputs` output slots.
  LONG CreateBuffers(ULONG inputs, ULONG outputs, ULONG frames, void* inputSlots[8], void* outputSlots[8]);
  LONG FreeBuffers();
  // Must run on the thread that is to receive the buffer switches.
  LONG SetCallback(PAPCFUNC routine);
  LONG ClearCallback();
  LONG GetSampleRate(ULONG* rate);
  LONG HasTimeCode(bool* has);
  LONG HasInputMonitor(bool* has);
  LONG SetInputMonitor(long input, long output, long gain, long pan);

  ULONG AddRef();
  // The release that reaches 0 tears the device down and frees it; the
  // answer is what the caller keeps (none then).
  UsbAsioDevice* Release();

  bool IsOpen() const { return isOpen_; }
  bool IsSimulated() const { return simulated_; }
  bool IsAcquired() const { return acquired_; }
  bool IsStreaming() const { return streaming_; }
  bool HasCallback() const { return callbackSet_; }
  bool HasBuffers() const { return buffersCreated_; }
  LONG LastError() const { return lastError_; }
  ULONG Token() const { return token_; }
  HANDLE Handle() const { return handle_; }

 private:
  ~UsbAsioDevice() = default;
  void Open();
  void Destroy();
  // Sends the request and waits for it; in simulation sends nothing and
  // answers success with a zero first output word.
  bool Control(ULONG code, const void* input, DWORD inputSize, void* output, DWORD outputSize, DWORD* bytes);
  // Sends a token request with 4 bytes of output.
  bool TokenControl(ULONG code);
  LONG Answer(LONG code);

  HANDLE handle_;
  ULONG token_;
  bool isOpen_, simulated_, acquired_, streaming_, callbackSet_, buffersCreated_;
  LONG lastError_;
  ULONG refCount_;
};

// The shared device object, none when absent.
extern UsbAsioDevice* theDevice;
