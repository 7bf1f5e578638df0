/*
 * Runs both alignments over a table of cases, checking the answered shift and the resulting bytes,
 * with dots marking the bytes the text does not cover.
 */
#include "plugin/core/values/TextAlign.h"

#include <string>

#include <gtest/gtest.h>

TEST(TextAlign, ShiftsRightOrCentersInTheField) {
  struct Case {
    bool center;
    const char* text;
    int width;
    int shift;
    const char* expected;
  } cases[] = {
      {true, "abc", 8, 2, "  abc..."},
      {true, "abcd", 9, 2, "  abcd..."},
      {false, "abc", 8, 5, "     abc"},
      {false, "abc", 3, 0, "abc....."},
      {false, "abcdef", 4, -2, "abcdef.."},
  };
  for (const Case& c : cases) {
    std::string buffer = std::string(c.text) + std::string(8 - std::string(c.text).size(), '.');
    // The widest case has a field of 9, so the buffer is one byte longer than the 8 padded above.
    buffer.resize(9, '.');
    int length = static_cast<int>(std::string(c.text).size());
    int shift = c.center ? AlignTextCenter(&buffer[0], length, c.width)
                         : AlignTextRight(&buffer[0], length, c.width);
    EXPECT_EQ(shift, c.shift) << c.text;
    EXPECT_EQ(buffer.substr(0, std::string(c.expected).size()), c.expected) << c.text;
  }
}
