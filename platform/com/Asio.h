/*
 * Fixes the binary contract between a host and an audio driver. The host calls the driver through
 * a virtual table, passing records whose sizes and offsets are checked at compile time; the driver
 * calls back through four function pointers handed over when buffers are created. Both sides are
 * built separately, so changing a field, its order or a virtual function breaks calls without any
 * link error.
 */
#pragma once
// The audio streaming driver interface as host applications call it: the
// driver object's table of 24 operations, its records and codes. 32-bit
// values are `long` on the 32-bit target; the records keep the target's
// layout (doubles 8-byte aligned).
#include <cstddef>

#include "platform/com/Com.h"

// Where long has 8 bytes, the records would grow and their offsets would no longer match the
// driver's.
static_assert(sizeof(long) == 4, "the driver interface is built for the 32-bit target");

using ASIOBool = long;
using ASIOError = long;
using ASIOSampleRate = double;
using ASIOSampleType = long;

constexpr ASIOBool ASIOFalse = 0;
constexpr ASIOBool ASIOTrue = 1;

constexpr ASIOError ASE_OK = 0;
// A success code that is not zero, so a test against ASE_OK alone does not recognise it.
constexpr ASIOError ASE_SUCCESS = 0x3F4847A0;
constexpr ASIOError ASE_NotPresent = -1000;
constexpr ASIOError ASE_HWMalfunction = -999;
constexpr ASIOError ASE_InvalidParameter = -998;
constexpr ASIOError ASE_InvalidMode = -997;
constexpr ASIOError ASE_NoClock = -995;

constexpr ASIOSampleType ASIOSTInt16LSB = 16;

// Host message selectors.
constexpr long kAsioResetRequest = 3;
// The host's answer to this selector tells the driver whether it may call bufferSwitchTimeInfo
// instead of bufferSwitch.
constexpr long kAsioSupportsTimeInfo = 7;
constexpr long kAsioSupportsTimeCode = 8;

// Selectors of the driver's `future` operation.
constexpr long kAsioEnableTimeCodeRead = 1;
constexpr long kAsioDisableTimeCodeRead = 2;
constexpr long kAsioSetInputMonitor = 3;
constexpr long kAsioCanInputMonitor = 9;
constexpr long kAsioCanTimeInfo = 10;
constexpr long kAsioCanTimeCode = 11;

// Flags of the time information and the time code.
constexpr unsigned long kSystemTimeValid = 1;
constexpr unsigned long kSamplePositionValid = 2;
constexpr unsigned long kSampleRateValid = 4;
constexpr unsigned long kSpeedValid = 8;
constexpr unsigned long kSampleRateChanged = 16;
constexpr unsigned long kClockSourceChanged = 32;
// The time code has its own flag word, so these values may repeat those above: 1 means
// kSystemTimeValid in one record and kTcValid in the other.
constexpr unsigned long kTcValid = 1;
constexpr unsigned long kTcRunning = 2;

// 64-bit counts as two 32-bit halves.
struct ASIOSamples {
  // The high half comes first, so on a little-endian machine the pair cannot be read as one 64-bit
  // integer. Combine it as hi * 2^32 + lo: hi 1 and lo 5 give 4294967301.
  unsigned long hi;
  unsigned long lo;
};
struct ASIOTimeStamp {
  unsigned long hi;
  unsigned long lo;
};
static_assert(sizeof(ASIOSamples) == 8 && sizeof(ASIOTimeStamp) == 8 && offsetof(ASIOTimeStamp, lo) == 4,
              "hi, then lo");

struct ASIOClockSource {
  long index;
  long associatedChannel;
  long associatedGroup;
  ASIOBool isCurrentSource;
  char name[32];
};
// Four 4-byte fields put the name at 16, and its 32 bytes end the record at 48.
static_assert(sizeof(ASIOClockSource) == 48 && offsetof(ASIOClockSource, isCurrentSource) == 12 &&
                  offsetof(ASIOClockSource, name) == 16,
              "clock source record");

struct ASIOChannelInfo {
  long channel;
  ASIOBool isInput;
  ASIOBool isActive;
  long channelGroup;
  ASIOSampleType type;
  char name[32];
};
// Five 4-byte fields put the name at 20, and 20 + 32 gives 52.
static_assert(sizeof(ASIOChannelInfo) == 52 && offsetof(ASIOChannelInfo, isActive) == 8 &&
                  offsetof(ASIOChannelInfo, type) == 16 && offsetof(ASIOChannelInfo, name) == 20,
              "channel information record");

// The caller fills in isInput and channelNum; createBuffers fills in the two buffer halves. The
// size of 16 relies on 4-byte pointers.
struct ASIOBufferInfo {
  ASIOBool isInput;
  long channelNum;
  void* buffers[2];
};
static_assert(sizeof(ASIOBufferInfo) == 16 && offsetof(ASIOBufferInfo, buffers) == 8, "buffer information record");

struct alignas(8) AsioTimeInfo {
  double speed;
  ASIOTimeStamp systemTime;
  ASIOSamples samplePosition;
  ASIOSampleRate sampleRate;
  unsigned long flags;
  // Fills the record from offset 36 to 48, a multiple of 8, so no hidden padding follows.
  char reserved[12];
};
static_assert(sizeof(AsioTimeInfo) == 48 && offsetof(AsioTimeInfo, systemTime) == 8 &&
                  offsetof(AsioTimeInfo, samplePosition) == 16 && offsetof(AsioTimeInfo, sampleRate) == 24 &&
                  offsetof(AsioTimeInfo, flags) == 32 && offsetof(AsioTimeInfo, reserved) == 36,
              "time information record");

// The fields end at 20 + 64 = 84, and the alignment pads the record to 88. Without alignas, an ABI
// that aligns doubles in structs to 4 would leave it at 84 and shorten ASIOTime too.
struct alignas(8) ASIOTimeCode {
  double speed;
  ASIOSamples timeCodeSamples;
  unsigned long flags;
  char future[64];
};
static_assert(sizeof(ASIOTimeCode) == 88 && offsetof(ASIOTimeCode, timeCodeSamples) == 8 &&
                  offsetof(ASIOTimeCode, flags) == 16 && offsetof(ASIOTimeCode, future) == 20,
              "time code record, padded to 8 bytes");

struct alignas(8) ASIOTime {
  long reserved[4];
  AsioTimeInfo timeInfo;
  ASIOTimeCode timeCode;
};
// 16 bytes reserved, 48 of time information and 88 of time code make 152.
static_assert(sizeof(ASIOTime) == 152 && offsetof(ASIOTime, timeInfo) == 16 && offsetof(ASIOTime, timeCode) == 64,
              "time record");

// The host's routines, plain C function pointers.
struct ASIOCallbacks {
  // doubleBufferIndex is 0 or 1 and selects the entry of ASIOBufferInfo::buffers to process.
  void (*bufferSwitch)(long doubleBufferIndex, ASIOBool directProcess);
  void (*sampleRateDidChange)(ASIOSampleRate rate);
  long (*asioMessage)(long selector, long value, void* message, double* option);
  ASIOTime* (*bufferSwitchTimeInfo)(ASIOTime* params, long doubleBufferIndex, ASIOBool directProcess);
};
static_assert(sizeof(ASIOCallbacks) == 16 && offsetof(ASIOCallbacks, bufferSwitchTimeInfo) == 12,
              "four routines in the published order");

// The driver object as hosts see it: IUnknown's three slots, then 21 more.
struct IASIO : IUnknown {
  // Slots follow declaration order: IUnknown takes 0 to 2, init is 3 and outputReady is 23.
  // Inserting a function, or a virtual destructor, would shift every later slot.
  virtual ASIOBool init(void* systemHandle) = 0;
  // No length is passed, so the caller's buffer must be large enough for what the driver writes.
  virtual void getDriverName(char* name) = 0;
  virtual long getDriverVersion() = 0;
  virtual void getErrorMessage(char* text) = 0;
  virtual ASIOError start() = 0;
  virtual ASIOError stop() = 0;
  virtual ASIOError getChannels(long* inputs, long* outputs) = 0;
  virtual ASIOError getLatencies(long* input, long* output) = 0;
  virtual ASIOError getBufferSize(long* minimum, long* maximum, long* preferred, long* granularity) = 0;
  virtual ASIOError canSampleRate(ASIOSampleRate rate) = 0;
  virtual ASIOError getSampleRate(ASIOSampleRate* rate) = 0;
  virtual ASIOError setSampleRate(ASIOSampleRate rate) = 0;
  // count carries the capacity of sources in and the number of entries out.
  virtual ASIOError getClockSources(ASIOClockSource* sources, long* count) = 0;
  virtual ASIOError setClockSource(long index) = 0;
  virtual ASIOError getSamplePosition(ASIOSamples* position, ASIOTimeStamp* stamp) = 0;
  // The caller sets channel and isInput first; they select the channel to describe.
  virtual ASIOError getChannelInfo(ASIOChannelInfo* info) = 0;
  virtual ASIOError createBuffers(ASIOBufferInfo* infos, long channels, long bufferSize, ASIOCallbacks* callbacks) = 0;
  virtual ASIOError disposeBuffers() = 0;
  virtual ASIOError controlPanel() = 0;
  // The type behind option depends on the selector.
  virtual ASIOError future(long selector, void* option) = 0;
  virtual ASIOError outputReady() = 0;
};
