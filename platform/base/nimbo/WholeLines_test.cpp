/*
 * Checks the line buffer with two threads printing at once and with a line left unfinished. Both
 * tests write into a string stream and destroy the buffer before the last comparison, so that what
 * its destructor writes is included.
 */
#include "platform/base/nimbo/WholeLines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Two threads print lines in pieces at once: every line arrives whole, and
// each thread's lines keep their order.
TEST(WholeLines, LinesOfThreadsPrintingAtOnceArriveWhole) {
    std::ostringstream target;
    {
        WholeLines lines(target);
        auto print = [&lines](char who) {
            // Each thread has its own ostream, so the buffer is all they share.
            std::ostream out(&lines);
            for (int i = 0; i < 300; ++i) out << who << " " << i << " of" << " 300" << "\n";
        };
        std::thread a(print, 'A'), b(print, 'B');
        a.join();
        b.join();
    }
    std::istringstream in(target.str());
    std::string line;
    int next[2] = {0, 0};
    while (std::getline(in, line)) {
        ASSERT_TRUE(line.size() > 2 && (line[0] == 'A' || line[0] == 'B')) << line;
        // Index 0 is A and 1 is B; the threads may interleave freely, but each one's numbers must
        // rise by one.
        int& expected = next[line[0] - 'A'];
        ASSERT_EQ(line, std::string(1, line[0]) + " " + std::to_string(expected) + " of 300");
        ++expected;
    }
    EXPECT_EQ(next[0], 300);
    EXPECT_EQ(next[1], 300);
}

TEST(WholeLines, AnUnfinishedLineWaitsForItsNewlineAndIsLeftAtTheEnd) {
    std::ostringstream target;
    {
        WholeLines lines(target);
        std::ostream out(&lines);
        // The flush reaches the target, yet the unfinished text stays behind.
        out << "half" << std::flush;
        EXPECT_EQ(target.str(), "");
        out << " and whole\nrest";
        EXPECT_EQ(target.str(), "half and whole\n");
    }
    EXPECT_EQ(target.str(), "half and whole\nrest");
}

}  // namespace
