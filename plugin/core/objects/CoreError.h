#pragma once
// The core's error codes. An error never stops an operation by itself: its
// text is written to the debugger output and the caller decides from the
// operation's result.

#include <cstdint>

enum CoreErrorCode : uint32_t {
  kErrorGeneral = 0,
  kErrorIndexOutOfBounds = 1,
  kErrorOutOfMemory = 2,
  kErrorCreateDspPad = 3,
  kErrorCreateDefaultPreset = 4,
  kErrorCreateDeviceMenu = 5,
  kErrorUnknownClass = 6,
  kErrorLoadPreset = 7,
  kErrorPresetListExpected = 8,
  kErrorCreatePresetList = 9,
  kErrorOutchannelMissing = 10,
  kErrorUnsupportedValueType = 11,
  kErrorUnrecoverableMemory = 12,
  kErrorFileTooOld = 13,
  kErrorBinariesTooOld = 14,
  kErrorSerialisation = 15,
};

// The code's text with its line feed; null for a code above 15.
const char* CoreErrorText(uint32_t code);

// Writes the code's text to the debugger output (nothing for an unknown code).
void ReportCoreError(uint32_t code);
