/*
 * Runs one start, set and stop cycle and checks the lines the observer received as well as the
 * counts.
 */
#include "platform/base/services/ProgressIndicator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ProgressIndicator, TellsEachStartAndPositionAsAProgressLine) {
  std::vector<std::string> lines;
  ProgressIndicator::SetObserver([&](const std::string& line) { lines.push_back(line); });
  // The counts are shared by the whole process, so they are cleared before exact values are
  // expected.
  ProgressIndicator::ResetCounts();
  ProgressIndicator::Start("/IF/A.KPF", 10000.0);
  ProgressIndicator::Set(4096.0);
  EXPECT_TRUE(ProgressIndicator::Active());
  ProgressIndicator::Stop(false);
  // The observer captures lines by reference and must be removed before that vector is destroyed.
  ProgressIndicator::SetObserver(nullptr);
  EXPECT_FALSE(ProgressIndicator::Active());
  EXPECT_EQ(lines, (std::vector<std::string>{"progress /IF/A.KPF 0/10000", "progress /IF/A.KPF 4096/10000"}));
  EXPECT_EQ(ProgressIndicator::Starts(), 1u);
  EXPECT_EQ(ProgressIndicator::Stops(), 1u);
}
