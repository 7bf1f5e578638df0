/*
 * Captures the debug output of ReportCoreError and compares it with the full text for each known
 * code, then checks that codes past the last one write nothing.
 */
#include "plugin/core/CoreError.h"

#include "platform/hvwindows/DebugOutput.h"

#include <gtest/gtest.h>

TEST(CoreError, EachCodeWritesItsTextWithLineFeed) {
  // The position is the code, so code 2 must write "Out of memory" and a new text goes at the end.
  const char* expected[] = {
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
  // The bound 16 is the number of texts above. A new capture in each round keeps the texts apart.
  for (uint32_t code = 0; code < 16; ++code) {
    DebugOutputCapture capture;
    ReportCoreError(code);
    EXPECT_EQ(capture.Text(), expected[code]) << code;
  }
  DebugOutputCapture capture;
  // 16 is the first code past the table and 0xFFFFFFFF the largest possible one.
  ReportCoreError(16);
  ReportCoreError(0xFFFFFFFFu);
  EXPECT_EQ(capture.Text(), "");
}
