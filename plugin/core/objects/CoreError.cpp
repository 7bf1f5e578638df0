/*
 * Turns an error code into a fixed text and sends it to the debugger output, without changing any
 * state or stopping the caller.
 */
#include "plugin/core/objects/CoreError.h"

#include "platform/hvwindows/DebugOutput.h"

namespace {

// The position in this table is the error code, so entries must keep the order of CoreErrorCode;
// for example, code 2 picks "Out of memory".
const char* const kTexts[] = {
    "General Error\n",
    "Index out of bounds\n",
    "Out of memory\n",
    "Could not create DspPad\n",
    "Could not create DefaultPreset\n",
    "Could not create Device Menue\n",
    "Unknown class\n",
    "Could not load CPreset object\n",
    "CPresetList object expected\n",
    "Could not create presetlist\n",
    "Outchannel not present\n",
    "Unsupported value type\n",
    "Unrecoverable Memory Error\n",
    "File too old\n",
    "Binaries too old\n",
    "Serialisation error: Object creation failed\n",
};

}  // namespace

const char* CoreErrorText(uint32_t code) {
  return code < sizeof kTexts / sizeof kTexts[0] ? kTexts[code] : nullptr;
}

void ReportCoreError(uint32_t code) {
  if (const char* text = CoreErrorText(code)) OutputDebugStringA(text);
}
