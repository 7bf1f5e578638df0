/*
 * Runs the frame operations of CSample on small mono samples built in memory and compares every
 * frame afterwards. Over builds a sample from a list of values, an operation runs through the
 * CSample, and Values reads the frames back for comparison. Start, end and loop positions are set
 * and read directly on the genericSample underneath, since the operations have to keep them in
 * step with the frames. Samples without frames are used as well, to pin down which calls answer
 * false or 0.
 */
#include "sampler/samples/CSample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "platform/akai/akaiProgram.h"

namespace {

// A CSample without owner over a new mono sample of width bytes holding values.
std::unique_ptr<CSample> Over(const std::vector<int32_t>& values, int bytes = 2) {
    // The new sample's reference passes to the CSample built below, whose destructor gives it
    // back, so no test releases a sample itself.
    genericSample* s = newSample();
    s->create(kSampleTypeWav, 1);
    // An empty list leaves the sample without a buffer, which is how the tests get a sample of 0
    // frames.
    if (!values.empty()) {
        auto* buf = static_cast<uint8_t*>(std::malloc(values.size() * bytes));
        s->setBuffer(buf, bytes, static_cast<int32_t>(values.size()));
        // Fetched after setBuffer, so that the routine can suit the frame width just set.
        auto set = s->GetBufferSetMethod(0);
        for (size_t i = 0; i < values.size(); ++i) (s->*set)(static_cast<int32_t>(i), values[i]);
    }
    // With no owner the destructor has no modules to notify.
    return std::make_unique<CSample>(nullptr, s);
}

// Frame i holds i * step, so a value read back tells which frame it came from: with step 3, the
// value 36 was frame 12.
std::vector<int32_t> Ramp(int32_t n, int32_t step = 1) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < n; ++i) v.push_back(i * step);
    return v;
}

std::vector<int32_t> Values(const CSample& c) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < c.FrameCount(); ++i) v.push_back(c.GetValue(i));
    return v;
}

// Each row runs one operation on a fresh 16-bit sample. Fills keep the low 16 bits: 70000 - 65536
// = 4464 and 40000 - 65536 = -25536. In FillValues(5, -3) on two frames the indexes clamp to 1 and
// 0, swap to 0 and 1, and only frame 0 is written. DeleteRange(0, 3) on three frames clamps its
// end to 2, removes frames 0 and 1 and leaves the last.
TEST(CSampleFrames, RangeOperationsTouchTheirFramesAndNeverTheLastOfAnEndExclusiveRange) {
    using V = std::vector<int32_t>;
    struct Case {
        const char* what;
        V before;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        bool (*op)(CSample&);
        V after;
    } cases[] = {
        {"offset clips at the width", {32000, -32768, 5, 5}, [](CSample& c) { return c.OffsetValues(0, 2, 1000); },
         {32767, -31768, 5, 5}},
        {"offset below the minimum", {-32768, 0}, [](CSample& c) { return c.OffsetValues(0, 1, -5); }, {-32768, 0}},
        {"fill takes the low 16 bits", {1, 2, 3}, [](CSample& c) { return c.FillValues(0, 2, 70000); }, {4464, 4464, 3}},
        {"fill 40000 reads signed", {1, 2}, [](CSample& c) { return c.FillValues(5, -3, 40000); }, {-25536, 2}},
        {"multiply truncates toward zero", {-3, 3, 9}, [](CSample& c) { return c.MultiplyValues(0, 2, 0.5); }, {-1, 1, 9}},
        {"reverse includes both ends", {1, 2, 3, 4, 5}, [](CSample& c) { return c.ReverseValues(3, 0); },
         {4, 3, 2, 1, 5}},
        {"reverse of an even count", {1, 2, 3, 4, 5, 6}, [](CSample& c) { return c.ReverseValues(0, 5); },
         {6, 5, 4, 3, 2, 1}},
        {"fill over the whole count spares the last", {0, 0, 0, 9}, [](CSample& c) { return c.FillValues(0, 4, 7); },
         {7, 7, 7, 9}},
        {"one-frame range: multiply", {4, 4}, [](CSample& c) { return c.MultiplyValues(1, 1, 3.0); }, {4, 4}},
        {"one-frame range: offset", {4, 4}, [](CSample& c) { return c.OffsetValues(0, 0, 3); }, {4, 4}},
        {"one-frame range: fill", {4, 4}, [](CSample& c) { return c.FillValues(1, 9, 3); }, {4, 4}},
        {"one-frame range: reverse", {4, 5}, [](CSample& c) { return c.ReverseValues(1, 1); }, {4, 5}},
        {"one-frame range: delete", {4, 5}, [](CSample& c) { return c.DeleteRange(1, 1); }, {4, 5}},
        {"delete of the whole count leaves the last frame", {1, 2, 3}, [](CSample& c) { return c.DeleteRange(0, 3); },
         {3}},
        {"extract of one frame", {1, 2, 3}, [](CSample& c) { return c.ExtractRange(1, 1); }, {2}},
        {"an index out of range writes the nearest end",
         {1, 2, 3},
         [](CSample& c) { return c.SetValue(-5, 8) && c.SetValue(99, 9); },
         {8, 2, 9}},
    };
    for (const Case& c : cases) {
        auto s = Over(c.before);
        // The answer is true even for rows whose range is empty and changes nothing; false is kept
        // for samples that cannot be worked on.
        EXPECT_TRUE(c.op(*s)) << c.what;
        EXPECT_EQ(Values(*s), c.after) << c.what;
    }
    // 24- and 32-bit frames use their own width.
    auto wide = Over({8388600, 2147483000}, 4);
    // A 4-byte frame has room for 8388600 + 1000 = 8389600, while the 3-byte frame below stops at
    // its maximum, 8388607.
    wide->OffsetValues(0, 1, 1000);
    EXPECT_EQ(wide->GetValue(0), 8389600);
    auto three = Over({8388600, 0}, 3);
    three->OffsetValues(0, 1, 1000);
    EXPECT_EQ(three->GetValue(0), 8388607);
}

TEST(CSampleFrames, MeanAndReadsAnswerZeroWithoutData) {
    auto s = Over({1, 2, 2, 9});
    EXPECT_EQ(s->GetDCOffset(0, 3), 1);  // 5 / 3 truncated
    // Equal indexes leave no frame before the excluded end, so the mean is 0 and nothing is
    // divided by a zero count.
    EXPECT_EQ(s->GetDCOffset(2, 2), 0);
    EXPECT_EQ(Over({-1, -2, 0})->GetDCOffset(0, 2), -1);  // -1.5 toward zero
    EXPECT_EQ(s->GetValue(-5), 1);
    auto empty = Over({});
    int32_t i = 3, a = 0, b = 1;
    // Without frames there is no valid index to clamp to, so clamping itself fails and the
    // operations below answer false.
    EXPECT_FALSE(empty->ClampIndex(i));
    EXPECT_FALSE(empty->ClampRange(a, b));
    EXPECT_EQ(empty->GetValue(0), 0);
    EXPECT_EQ(empty->GetDCOffset(0, 5), 0);
    // The list is built completely before the loop starts, so every call runs even when an earlier
    // one gave the wrong answer.
    for (bool done : {empty->SetValue(0, 1), empty->MultiplyValues(0, 1, 2), empty->OffsetValues(0, 1, 1),
                      empty->ReverseValues(0, 1), empty->FillValues(0, 1, 1), empty->ExtractRange(0, 1),
                      empty->DeleteRange(0, 1)})
        EXPECT_FALSE(done);
    EXPECT_EQ(empty->FrameCount(), 0);
}

// The two conversions part ways beyond 32 bits: 4294967297.7 truncates to 2^32 + 1, whose low 32
// bits are 1, while the saturating form stops at INT32_MAX.
TEST(CSampleFrames, ConversionsOfDoublesNeverOverflow) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        int32_t low32, saturated;
    } cases[] = {
        {-2.9, -2, -2},
        {4294967297.7, 1, INT32_MAX},
        {-4294967297.7, -1, INT32_MIN},
        {1e30, -1, INT32_MAX},  // INT64_MAX's low 32 bits
        {-1e30, 0, INT32_MIN},  // INT64_MIN's low 32 bits
        {nan, 0, 0},
        {std::numeric_limits<double>::infinity(), -1, INT32_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TruncateLow32(c.value), c.low32) << c.value;
        EXPECT_EQ(TruncateSaturated32(c.value), c.saturated) << c.value;
    }
    // The set routine of a 16-bit sample keeps the low 16 bits of the low 32.
    auto s = Over({20000, 1});
    // 20000 x 4 = 80000 is stored as 80000 - 65536 = 14464: multiplying wraps at the frame width,
    // where offsetting clips.
    s->MultiplyValues(0, 1, 4.0);
    EXPECT_EQ(s->GetValue(0), static_cast<int16_t>(80000));
}

TEST(CSampleFrames, CopyFromTakesAnInclusiveRangeOfTheSourceAndKeepsMarkers) {
    auto source = Over(Ramp(20, 3));
    auto s = Over({5, 5});
    s->Sample()->start = 1;
    s->Sample()->end = 1;
    // The reversed range 12, 10 becomes 10 to 12 with both ends included, giving three frames: 3 x
    // 10, 3 x 11 and 3 x 12.
    EXPECT_TRUE(s->CopyFrom(source.get(), 12, 10));
    EXPECT_EQ(Values(*s), (std::vector<int32_t>{30, 33, 36}));
    EXPECT_EQ(s->Sample()->start, 1);
    EXPECT_TRUE(s->CopyFrom(source.get(), 0, 0));
    EXPECT_EQ(Values(*s), std::vector<int32_t>{0});
    // Source and target share one buffer here, so the source frames must be read before the
    // target's buffer is given up. The end index 5 clamps to the only frame.
    EXPECT_TRUE(s->CopyFrom(s.get(), 0, 5));  // from itself
    EXPECT_EQ(Values(*s), std::vector<int32_t>{0});
    // A missing source or one without frames must leave the target as it was, which the last
    // comparison checks.
    EXPECT_FALSE(s->CopyFrom(nullptr, 0, 1));
    EXPECT_FALSE(s->CopyFrom(Over({}).get(), 0, 1));
    EXPECT_EQ(Values(*s), std::vector<int32_t>{0});
}

TEST(CSampleFrames, ResizeKeepsTheHeadZeroFillsTheRestAndRefusesWhatCannotBe) {
    auto s = Over({1, 2, 3});
    EXPECT_TRUE(s->Resize(5));
    EXPECT_EQ(Values(*s), (std::vector<int32_t>{1, 2, 3, 0, 0}));
    EXPECT_TRUE(s->Resize(2));
    EXPECT_EQ(Values(*s), (std::vector<int32_t>{1, 2}));
    // A negative count, or one whose bytes leave the 32-bit range: unchanged.
    EXPECT_FALSE(s->Resize(-1));
    // At 2 bytes a frame, INT32_MAX frames would need 4294967294 bytes, beyond the signed 32-bit
    // range.
    EXPECT_FALSE(s->Resize(INT32_MAX));
    EXPECT_EQ(Values(*s), (std::vector<int32_t>{1, 2}));
    // Without frames the width comes from the bits per sample.
    auto empty = Over({});
    // With no frames to measure, the width is 24 / 8 = 3 bytes, and the first Resize creates
    // frames of that width.
    empty->Sample()->bitsPerSample = 24;
    EXPECT_TRUE(empty->Resize(3));
    EXPECT_EQ(empty->BytesPerSample(), 3);
    EXPECT_EQ(Values(*empty), (std::vector<int32_t>{0, 0, 0}));
    // Zero is a valid count, unlike a negative one, and leaves the sample without frames.
    EXPECT_TRUE(s->Resize(0));
    EXPECT_EQ(s->FrameCount(), 0);
}

TEST(CSampleFrames, InsertSamplePutsTheOtherBeforeTheIndexAndMovesLaterPositions) {
    auto other = Over({7, 8});
    auto s = Over({1, 2, 3, 4});
    genericSample& g = *s->Sample();
    g.start = 1;
    g.end = 3;
    g.loopCount = 1;
    g.loops[0].start = 2;
    g.loops[0].end = 3;
    g.loops[1].start = 3;  // not in use: stays
    // Two frames go in before frame 2, so positions greater than 2 grow by 2: the end marker and
    // the end of loop 0 go from 3 to 5. A position equal to the index stays and then points at the
    // first inserted frame.
    EXPECT_TRUE(s->InsertSample(other.get(), 2));
    EXPECT_EQ(Values(*s), (std::vector<int32_t>{1, 2, 7, 8, 3, 4}));
    EXPECT_EQ(g.start, 1);           // before the index
    EXPECT_EQ(g.loops[0].start, 2);  // at the index: stays
    EXPECT_EQ(g.end, 5);
    EXPECT_EQ(g.loops[0].end, 5);
    EXPECT_EQ(g.loops[1].start, 3);
    EXPECT_EQ(other->FrameCount(), 2);

    // Past the end: before the last frame; negative: at the start.
    auto a = Over({1, 2});
    // Index 99 clamps to 1, the last frame, and insertion is before that frame, so no index
    // appends to a sample that has frames.
    EXPECT_TRUE(a->InsertSample(other.get(), 99));
    EXPECT_EQ(Values(*a), (std::vector<int32_t>{1, 7, 8, 2}));
    auto b = Over({1, 2});
    EXPECT_TRUE(b->InsertSample(other.get(), -4));
    EXPECT_EQ(Values(*b), (std::vector<int32_t>{7, 8, 1, 2}));
    // Into an empty sample: a copy, a start marker at 0 stays.
    auto empty = Over({});
    EXPECT_TRUE(empty->InsertSample(other.get(), 0));
    EXPECT_EQ(Values(*empty), (std::vector<int32_t>{7, 8}));
    EXPECT_EQ(empty->Sample()->start, 0);
    // Into itself: the other's count is read before the buffer is replaced.
    auto self = Over({1, 2, 3});
    EXPECT_TRUE(self->InsertSample(self.get(), 0));
    EXPECT_EQ(Values(*self), (std::vector<int32_t>{1, 2, 3, 1, 2, 3}));
    // Frames of another width are refused; so is a missing other.
    auto wide = Over({1, 2}, 3);
    // The sample has 2-byte frames and the other 3-byte ones; nothing is converted, and the count
    // of 6 below shows that neither refusal changed anything.
    EXPECT_FALSE(self->InsertSample(wide.get(), 1));
    EXPECT_FALSE(self->InsertSample(nullptr, 1));
    EXPECT_EQ(self->FrameCount(), 6);
}

TEST(CSampleFrames, ExtractAndDeleteMoveLoopsAndKeepEveryPositionInside) {
    auto s = Over(Ramp(500));
    genericSample& g = *s->Sample();
    g.start = 120;
    g.end = 450;
    g.loopCount = 2;
    g.loops[0] = genericLoop{150, 400, 0, 0};
    g.loops[1] = genericLoop{20, 480, 0, 0};  // a start below the range
    // The range becomes 100 to 199, both included, so 100 frames remain. Loop 0 starts at 150 -
    // 100 = 50, and its end, 400 - 100 = 300, is cut to the last frame, 99.
    EXPECT_TRUE(s->ExtractRange(199, 100));
    EXPECT_EQ(s->FrameCount(), 100);
    EXPECT_EQ(s->GetValue(0), 100);
    EXPECT_EQ(g.loops[0].start, 50);
    EXPECT_EQ(g.loops[0].end, 99);
    EXPECT_EQ(g.end, 99);
    // The start marker is bounded here, not shifted by the range: 120 - 100 would give 20, but 120
    // is brought down to 98.
    EXPECT_EQ(g.start, 98) << "one before the end marker";
    // A loop start below the extracted range keeps its number, 20, instead of going negative.
    EXPECT_EQ(g.loops[1].start, 20);
    EXPECT_EQ(g.loops[1].end, 99);
    // A one-frame result: no marker below 0.
    EXPECT_TRUE(s->ExtractRange(5, 5));
    EXPECT_EQ(g.start, 0);
    EXPECT_EQ(g.end, 0);

    auto d = Over(Ramp(40));
    genericSample& h = *d->Sample();
    h.start = 30;
    h.end = 39;
    h.loopCount = 2;
    h.loops[0] = genericLoop{12, 25, 0, 0};
    h.loops[1] = genericLoop{5, 14, 0, 0};
    // Frames 10 to 19 go. Positions inside the gap fall back to 10 (12 and 14), later ones drop by
    // 10 (25 to 15, 30 to 20, 39 to 29), and 5, before the gap, stays.
    EXPECT_TRUE(d->DeleteRange(10, 20));
    EXPECT_EQ(d->FrameCount(), 30);
    EXPECT_EQ(d->GetValue(10), 20);
    EXPECT_EQ(h.loops[0].start, 10);
    EXPECT_EQ(h.loops[0].end, 15);
    EXPECT_EQ(h.loops[1].start, 5);
    EXPECT_EQ(h.loops[1].end, 10);
    EXPECT_EQ(h.start, 20);
    EXPECT_EQ(h.end, 29);
    // Loop points that meet are pulled one apart; the last frame bounds all.
    h.loops[0] = genericLoop{3, 6, 0, 0};
    // Frames 2 to 7 go, so both loop points, 3 and 6, land on 2; the end is then moved to 3 to
    // keep the loop from being empty.
    EXPECT_TRUE(d->DeleteRange(2, 8));
    EXPECT_EQ(h.loops[0].start, 2);
    EXPECT_EQ(h.loops[0].end, 3);
    // The end index clamps to the last frame, which survives, so 0 is the only position left for
    // every marker and loop point.
    EXPECT_TRUE(d->DeleteRange(0, 100));
    EXPECT_EQ(d->FrameCount(), 1);
    for (int32_t p : {h.start, h.end, h.loops[0].start, h.loops[0].end, h.loops[1].start, h.loops[1].end})
        EXPECT_EQ(p, 0);
}

}  // namespace
