#include "sampler/samples/LoopQuality.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/akai/akaiProgram.h"

namespace {

// A mono 16-bit sample of values with one loop in use.
genericSample* WithLoop(const std::vector<int32_t>& values, int32_t start, int32_t end, uint32_t fine = 0) {
    genericSample* s = newSample();
    s->create(kSampleTypeWav, 1);
    s->setBuffer(std::malloc(values.size() * 2), 2, static_cast<int32_t>(values.size()));
    auto set = s->GetBufferSetMethod(0);
    for (size_t i = 0; i < values.size(); ++i) (s->*set)(static_cast<int32_t>(i), values[i]);
    s->loopCount = 1;
    s->loops[0] = genericLoop{start, end, fine, 0};
    return s;
}

std::vector<int32_t> Ramp(int32_t n) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < n; ++i) v.push_back(100 * i);
    return v;
}

TEST(LoopQuality, FiguresWorkedOutByHand) {
    // A step into a short loop: 1000 at the join, then four weighted slope
    // differences against a flat slope into the end (100, 200, 300, 400 at
    // weights 0.5, 0.475, 0.45, 0.425), stopping where P + 1 reaches the end.
    std::vector<int32_t> step(20, 1000);
    for (int i = 0; i <= 10; ++i) step[static_cast<size_t>(i)] = 0;
    step[11] = 100, step[12] = 300, step[13] = 600;
    struct Case {
        const char* what;
        std::vector<int32_t> values;
        int32_t start, end;
        uint32_t fine;
        int32_t figure;
    } cases[] = {
        {"ramp: only the step at the join", Ramp(50), 10, 40, 0, 2049178147},
        {"short loop, weighted slopes", step, 10, 15, 0, 2099969322},
        {"constant: seamless", std::vector<int32_t>(30, 77), 3, 29, 0, 2147483647},
        {"the last frame may end a loop", std::vector<int32_t>(30, 77), 3, 29, 0, 2147483647},
        {"start 0: invalid", Ramp(50), 0, 40, 0, 0},
        {"a whole frame of fine length before frame 1: invalid", Ramp(50), 1, 40, 4294967295u, 0},
        {"end at the frame count: invalid", Ramp(50), 10, 50, 0, 0},
        {"end not after the start: invalid", Ramp(50), 10, 10, 0, 0},
    };
    for (const Case& c : cases) {
        genericSample* s = WithLoop(c.values, c.start, c.end, c.fine);
        EXPECT_EQ(LoopQualityFigure(LoopQuality(*s, 0)), c.figure) << c.what;
        EXPECT_EQ(LoopQualityFigure(LoopQuality(*s, 1)), 0) << c.what << ": loop 1 not in use";
        s->deleteSample();
    }
    // Beyond q = 2 the figure would leave the 32-bit range: the lowest figure.
    genericSample* jump = WithLoop({0, 0, 30000, -30000, 30000, -30000, 32767, -32768, 0}, 1, 7);
    EXPECT_GT(LoopQuality(*jump, 0), 2.0);
    EXPECT_EQ(LoopQualityFigure(LoopQuality(*jump, 0)), INT32_MIN);
    jump->deleteSample();
}

TEST(LoopQuality, SearchesKeepTheBestCandidateBelowTheThreshold) {
    genericSample* s = WithLoop(Ramp(50), 10, 40);
    // Threshold 2147483647: nothing beats 0, the start stays.
    EXPECT_EQ(SearchLoopPoint(*s, 0, true, 5, 30, 2147483647), 10);
    EXPECT_EQ(s->loops[0].start, 10);
    // Threshold 0: the nearest start to the end wins; the bound itself is
    // never tried, and swapped bounds are the same range.
    EXPECT_EQ(SearchLoopPoint(*s, 0, true, 30, 5, 0), 29);
    EXPECT_EQ(s->loops[0].start, 29);
    // The start is never tried at the loop end, nor beyond it.
    EXPECT_EQ(SearchLoopPoint(*s, 0, true, 0, 49, 0), 39);
    // A range at or after the loop end changes nothing.
    EXPECT_EQ(SearchLoopPoint(*s, 0, true, 40, 45, 0), 39);
    // Ends: from the loop start on, never the last frame; the nearest wins.
    s->loops[0].start = 10;
    EXPECT_EQ(SearchLoopPoint(*s, 0, false, 0, 49, 0), 11);
    EXPECT_EQ(SearchLoopPoint(*s, 0, false, 20, 49, 0), 20);
    EXPECT_EQ(SearchLoopPoint(*s, 0, false, 0, 10, 0), 20) << "up to the start: unchanged";
    EXPECT_EQ(s->loops[0].fineLen, 0u);
    s->deleteSample();
}

}  // namespace
