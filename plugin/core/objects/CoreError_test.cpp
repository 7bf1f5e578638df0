#include "plugin/core/objects/CoreError.h"

#include "platform/hvwindows/DebugOutput.h"

#include <gtest/gtest.h>

// A few codes, the first and the last among them, write their texts with a
// line feed; codes past the table write nothing.
TEST(CoreError, CodesWriteTheirTextsWithLineFeed) {
  struct Case {
    uint32_t code;
    const char* text;
  } cases[] = {
      {kErrorGeneral, "General Error\n"},
      {kErrorOutOfMemory, "Out of memory\n"},
      {kErrorCreateDeviceMenu, "Could not create Device Menue\n"},
      {kErrorSerialisation, "Serialisation error: Object creation failed\n"},
      {16, ""},
      {0xFFFFFFFFu, ""},
  };
  for (const Case& c : cases) {
    DebugOutputCapture capture;
    ReportCoreError(c.code);
    EXPECT_EQ(capture.Text(), c.text) << c.code;
  }
}
