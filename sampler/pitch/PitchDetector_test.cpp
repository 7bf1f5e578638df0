/*
 * Checks the period tracker and the passes that clean up its output, using series small enough to
 * work out by hand and tones of known pitch. The post-processing tests give float arrays straight
 * to the free functions, which change them in place. The tracker tests let Run pull frames from a
 * reader and hand back estimates by index, then compare these with 44100 divided by the frequency.
 * The sox test joins both halves: the tracker first, then two octave correction passes over the
 * stored series.
 */
#include "sampler/pitch/PitchDetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/services/TempDirectory.h"

namespace {

// Takes the series by value, so the in-place passes work on a copy and a test can start again from
// the same input.
std::vector<float> Corrected(std::vector<float> p, int passes, int radius = 10) {
    for (int i = 0; i < passes; ++i) CorrectOctaveErrors(p.data(), static_cast<int32_t>(p.size()), radius);
    return p;
}

TEST(PitchPostProcessing, OctaveCorrectionOnTheKnownSeries) {
    const std::vector<float> fives(5, 100.0f);
    // Gives eleven values with the odd one at index 5, so that it has five neighbours of 100 on
    // either side.
    auto around = [&](float middle) {
        std::vector<float> s(fives);
        s.push_back(middle);
        s.insert(s.end(), fives.begin(), fives.end());
        return s;
    };
    const std::vector<float> elevenHundreds(11, 100.0f);
    // One pass is enough for a lone octave error, half or double, and a lone 0 takes the pitch of
    // its surroundings.
    EXPECT_EQ(Corrected(around(50), 1), elevenHundreds);
    EXPECT_EQ(Corrected(around(200), 1), elevenHundreds);
    EXPECT_EQ(Corrected(around(0), 1), elevenHundreds);

    // A tie of two classes goes to the lower one.
    const std::vector<float> shortSeries{100, 100, 50, 100, 100};
    EXPECT_EQ(Corrected(shortSeries, 1), (std::vector<float>{100, 50, 100, 50, 100}));
    // The second pass starts from the result of the first: the middle value now has a 50 on both
    // sides and follows them to the lower class.
    EXPECT_EQ(Corrected(shortSeries, 2), (std::vector<float>{100, 50, 50, 50, 100}));

    const std::vector<float> voiced{0, 0, 0, 100, 100, 100, 0, 0, 0};
    // One pass fills one silent entry before the voiced stretch and two after it. The second pass
    // adds one more in front, while the first and last entries keep their 0.
    EXPECT_EQ(Corrected(voiced, 1), (std::vector<float>{0, 0, 100, 100, 100, 100, 100, 100, 0}));
    EXPECT_EQ(Corrected(voiced, 2), (std::vector<float>{0, 100, 100, 100, 100, 100, 100, 100, 0}));

    // Too short to correct; nothing is read outside.
    std::vector<float> two{0, 100};
    CorrectOctaveErrors(two.data(), 2, 10);
    EXPECT_EQ(two, (std::vector<float>{0, 100}));
}

TEST(PitchPostProcessing, NeighboursWithinFivePercentAcrossAClassBorderVoteTogether) {
    // 126 and 130 lie in classes 7 and 8 but are one pitch: the half-octave
    // shift puts them into one class, which outvotes the two entries of 50.
    const std::vector<float> p{0, 126, 130, 50, 50, 126, 130, 0};
    // The answer is the mean of the winning entries, 512 / 4 = 128; neither the zeros nor the 50s
    // are averaged in.
    EXPECT_NEAR(NeighbourhoodPeriod(p.data(), 8, 3, 1.0, 10), (126 + 130 + 126 + 130) / 4.0 , 1e-9);
}

TEST(PitchPostProcessing, SmoothingWeightsAndLimits) {
    std::vector<float> p{100, 200, 100, 0, 100};
    SmoothPitchData(p.data(), 5, 2);
    // Weights 0.25, 0.5, 0.25; zeros and ends leave out their weight.
    EXPECT_NEAR(p[0], (0.5 * 100 + 0.25 * 200) / 0.75, 1e-3);
    // 25 + 100 + 25 = 150. The value after it still counts this entry as 200, so smoothed results
    // must not feed into later ones.
    EXPECT_NEAR(p[1], 0.25 * 100 + 0.5 * 200 + 0.25 * 100, 1e-3);
    EXPECT_NEAR(p[2], (0.25 * 200 + 0.5 * 100) / 0.75, 1e-3);
    // A 0 stays 0 instead of being filled from its neighbours. The last entry is left with its own
    // weight, 50 / 0.5 = 100.
    EXPECT_EQ(p[3], 0);
    EXPECT_NEAR(p[4], 100, 1e-3);

    // A length beyond the series is limited to it (no huge weight table).
    std::vector<float> q{100, 100, 100};
    SmoothPitchData(q.data(), 3, 2000000000);
    for (float v : q) EXPECT_NEAR(v, 100, 1e-3);
}

// A reader over a vector of doubles.
class VectorTracker : public CPitchTracker {
public:
    explicit VectorTracker(std::vector<double> in) : in_(std::move(in)) {}
    // Valid only while AtEnd is false: the position is not checked here, so a run has to ask
    // first.
    double ReadFrame() override { return in_[pos_++]; }
    bool AtEnd() override { return pos_ >= in_.size(); }
    // Keeps index and value in the order of the calls, so a test can also see that the indices
    // come without gaps.
    void StorePitch(int32_t i, double v) override { stored.emplace_back(i, v); }
    std::vector<std::pair<int32_t, double>> stored;

private:
    std::vector<double> in_;
    size_t pos_ = 0;
};

// Keeps each report apart instead of adding them up, so that the step size can be checked as well
// as the total.
struct CountingProgress : PitchProgress {
    void AddProgress(uint32_t frames) override { reports.push_back(frames); }
    std::vector<uint32_t> reports;
};

// The rate is fixed at 44100, so 441 Hz has a period of exactly 100 frames.
std::vector<double> Sine(double hz, int frames, double amplitude = 0.5) {
    std::vector<double> v(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) v[static_cast<size_t>(i)] = amplitude * std::sin(2 * M_PI * hz * i / 44100.0);
    return v;
}

TEST(PitchTracker, RunsOverSilenceShortAndLongInput) {
    {
        // One frame short of a full window, 1024 decimated values x 4 = 4096 frames. The input is
        // not silent, so it is the length alone that leaves nothing stored; the run still
        // succeeds.
        VectorTracker t(std::vector<double>(4095, 0.3));
        EXPECT_TRUE(t.Run(nullptr));
        EXPECT_TRUE(t.stored.empty());
    }
    {
        VectorTracker t(std::vector<double>(20000, 0.0));
        CountingProgress progress;
        EXPECT_TRUE(t.Run(&progress));
        // (20000 - 4096) / 128 gives 124 windows after the first, so 125 estimates; 31 copies
        // bring them to 156, which is 20000 / 128 rounded down.
        ASSERT_EQ(t.stored.size(), 156u);
        for (auto& s : t.stored) EXPECT_EQ(s.second, 0);
        // 124 windows after the first are counted: one step of 12800, the rest at the end.
        EXPECT_EQ(progress.reports, (std::vector<uint32_t>{12800, 124 * 128 - 12800}));
    }
    {
        VectorTracker t(Sine(441, 20000));
        EXPECT_TRUE(t.Run(nullptr));
        ASSERT_EQ(t.stored.size(), 156u);
        for (size_t i = 0; i < t.stored.size(); ++i) {
            EXPECT_EQ(t.stored[i].first, static_cast<int32_t>(i));
            // Periods are counted in input frames, not in decimated ones: 44100 / 441 = 100.
            EXPECT_NEAR(t.stored[i].second, 100.0, 1.0) << i;
        }
        // The last 31 entries copy the last estimate.
        EXPECT_EQ(t.stored[155].second, t.stored[124].second);
    }
}

TEST(PitchTracker, UnusableLimitsAndCancelStoreNothing) {
    // 0 gives no finite period, and the other two come to 2 and 1 frames at this rate. A run with
    // such a limit ends as a success with nothing stored, unlike a cancelled one.
    for (int minFrequency : {0, 22050, 44100}) {
        VectorTracker t(Sine(441, 20000));
        t.SetMinPeriod(minFrequency, 44100);
        EXPECT_TRUE(t.Run(nullptr));
        EXPECT_TRUE(t.stored.empty()) << minFrequency;
    }
    VectorTracker cancelled(Sine(441, 20000));
    // A cancel before the start still counts, so Run must not clear the flag when it begins.
    cancelled.Cancel();
    EXPECT_FALSE(cancelled.Run(nullptr));
    EXPECT_TRUE(cancelled.stored.empty());
}

TEST(PitchTracker, SilentWindowGivesNoPitch) {
    // The reader can be empty, since LoadWindow fills the window directly and no frame is read.
    VectorTracker t({});
    std::vector<double> window(1024, 0.001);  // power 1e-6, below 1e-5
    t.LoadWindow(window.data(), 1024);
    EXPECT_EQ(t.EstimatePeriod(), 0);
}

// Frames of every width the reader takes, as a tone of 441 Hz in two channels.
std::vector<unsigned char> Frames(int bytes, int frames, double hz) {
    std::vector<unsigned char> out;
    for (int i = 0; i < frames; ++i) {
        const double v = 0.25 * std::sin(2 * M_PI * hz * i / 44100.0);
        // Scaled to 32 bits first, then shifted down to the width wanted, so all widths carry the
        // same tone. The peak of 0.25 is 536870911, which leaves 31 in one byte. The bytes go out
        // lowest first.
        const int64_t full = static_cast<int64_t>(v * 2147483647.0);
        const int64_t scaled = full >> (8 * (4 - bytes));
        for (int b = 0; b < bytes; ++b) out.push_back(static_cast<unsigned char>(scaled >> (8 * b)));
    }
    return out;
}

TEST(SamplePitchTracker, ReadsEveryWidthSummingChannelsAndRefusesOthers) {
    for (int bytes : {1, 2, 3, 4}) {
        const auto left = Frames(bytes, 10000, 441), right = Frames(bytes, 9000, 441);
        const void* buffers[] = {left.data(), right.data()};
        // Sized for the longer channel, 79 entries, so that there is a tail behind the 70 which
        // the 9000 common frames give.
        std::vector<float> out(10000 / 128 + 1, -1.0f);
        CSamplePitchTracker t(buffers, 2, bytes, 9000, out.data(), static_cast<int32_t>(out.size()));
        EXPECT_TRUE(t.Run(nullptr));
        // 9000 frames: (9000 - 4096) / 128 = 38 windows more, and 31 copies.
        for (int i = 0; i < 70; ++i) EXPECT_NEAR(out[i], 100.0, 1.0) << bytes << " " << i;
        for (size_t i = 70; i < out.size(); ++i) EXPECT_EQ(out[i], -1.0f) << bytes << " " << i;
    }
    const auto frames = Frames(4, 10000, 441);
    const void* buffers[] = {frames.data()};
    // Widths outside 1 to 4 leave the reader without input: the run succeeds and the output keeps
    // its -1.
    for (int bytes : {0, 5, -1}) {
        std::vector<float> out(79, -1.0f);
        CSamplePitchTracker t(buffers, 1, bytes, 2000, out.data(), 79);
        EXPECT_TRUE(t.Run(nullptr));
        EXPECT_EQ(out, std::vector<float>(79, -1.0f)) << bytes;
    }
}

// Tones made by sox, through the tracker and both correction passes.
std::vector<double> SoxTone(const std::string& dir, const char* wave, double hz) {
    const std::string path = dir + "/tone.raw";
    const std::string command = "sox -n -r 44100 -b 16 -e signed -c 1 -t raw '" + path + "' synth 2 " + wave + " " +
                                std::to_string(hz) + " vol 0.5 2>/dev/null";
    // A failure gives an empty vector, which the size check of the calling test reports.
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> v(bytes.size() / 2);
    for (size_t i = 0; i < v.size(); ++i) {
        int16_t s;
        std::memcpy(&s, &bytes[2 * i], 2);
        // The factor is 1 / 32768 and brings 16-bit samples into the range from -1 to just below
        // 1.
        v[i] = s * 3.0517578125e-5;
    }
    return v;
}

TEST(PitchTracker, SoxTonesFrom40HzTo2kHzWithinCents) {
    if (std::system("sox --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
    const std::string dir = MakeTempDirectory("tones");
    ASSERT_FALSE(dir.empty());
    for (const char* wave : {"sine", "sawtooth"}) {
        for (double hz : {40.0, 55.0, 110.0, 220.0, 441.0, 880.0, 1500.0, 2000.0}) {
            std::vector<double> in = SoxTone(dir, wave, hz);
            ASSERT_EQ(in.size(), 88200u);
            // 88200 / 128 + 1 = 690 entries. Those for which no estimate is stored keep 0, which
            // means no pitch.
            const int32_t n = static_cast<int32_t>(in.size() / 128 + 1);
            std::vector<float> out(static_cast<size_t>(n));
            VectorTracker t(in);
            t.SetMinPeriod(2000, 44100);
            // 40 Hz has a period of 1102.5 frames, beyond the 882 that a limit of 50 Hz allows; 30
            // Hz allows 1470.
            t.SetMaxPeriod(hz < 50 ? 30 : 50, 44100);
            ASSERT_TRUE(t.Run(nullptr));
            for (auto& s : t.stored) out[static_cast<size_t>(s.first)] = static_cast<float>(s.second);
            CorrectOctaveErrors(out.data(), n, 10);
            CorrectOctaveErrors(out.data(), n, 10);
            std::vector<double> cents;
            // Entries without pitch are left out, as the logarithm of 0 would be infinite. An
            // octave error counts as 1200 cents.
            for (float p : out)
                if (p != 0) cents.push_back(std::fabs(1200 * std::log2(p / (44100 / hz))));
            ASSERT_FALSE(cents.empty()) << wave << " " << hz;
            std::vector<double> sorted(cents);
            std::sort(sorted.begin(), sorted.end());
            const double median = sorted[sorted.size() / 2];
            // The share allows up to 15 % of outliers, which the median alone would hide.
            const double within25 =
                static_cast<double>(std::count_if(cents.begin(), cents.end(), [](double c) { return c <= 25; })) /
                static_cast<double>(cents.size());
            EXPECT_LE(median, 10) << wave << " " << hz;
            EXPECT_GE(within25, 0.85) << wave << " " << hz;
        }
    }
    // The file goes first, since rmdir removes only an empty directory.
    std::remove((dir + "/tone.raw").c_str());
    rmdir(dir.c_str());
}

}  // namespace
