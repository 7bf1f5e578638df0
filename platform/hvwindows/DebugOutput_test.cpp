/*
 * Nests a capture inside an outer sink and checks that each text reaches only the one in force,
 * with a null text adding nothing.
 */
#include "platform/hvwindows/DebugOutput.h"

#include <gtest/gtest.h>

TEST(DebugOutput, CaptureCollectsTextsAndRestoresTheSinkBefore) {
  std::string outer;
  SetDebugOutputSink([&outer](const char* text) { outer += text; });
  {
    DebugOutputCapture capture;
    OutputDebugStringA("one\n");
    OutputDebugStringA(nullptr);
    OutputDebugStringA("two\n");
    EXPECT_EQ(capture.Text(), "one\ntwo\n");
    capture.Clear();
    OutputDebugStringA("three");
    EXPECT_EQ(capture.Text(), "three");
  }
  OutputDebugStringA("after");
  EXPECT_EQ(outer, "after");
  // The outer sink refers to a local string, so it must go before the test returns.
  SetDebugOutputSink(nullptr);
}
