/*
 * Runs the pitch-data script methods against a real manager and its workers, calling them by name
 * through an editor fixture as a script would. Samples are generated sine tones whose period is
 * known, so the figures read back can be checked. Short tones are calculated to the end;
 * minute-long ones keep a worker busy while the test changes the sample under it. Since
 * calculations run beside the test, the tests poll the progress methods and wait for release
 * before they look at results.
 */
#include <gtest/gtest.h>
#include <wx/init.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>
#include <thread>

#include "platform/akai/akaiProgram.h"
#include "platform/akai/genericSample.h"
#include "sampler/samples/CSample.h"
#include "sampler/SamplerTestCalls.h"
#include "sampler/pitch/PitchDataManager.h"

using namespace sampler_test;

namespace {

// Makes a mono 16-bit tone of 441 Hz at 44100 frames a second, so one period is 44100 / 441 = 100
// frames. The peak of 8000 stays well inside the int16_t range.
genericSample* Tone(const char* name, int32_t frames) {
    auto* s = new genericSample;
    s->setName(name);
    auto* buf = static_cast<int16_t*>(std::malloc(static_cast<size_t>(frames) * 2));
    for (int32_t i = 0; i < frames; ++i) buf[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 441 * i / 44100.0));
    s->setBuffer(buf, 2, frames);
    return s;
}

// Members are built in this order and destroyed in reverse, so wx is up before the manager and
// outlives it. TearDown shuts the manager down while all three still exist.
struct PitchMethods : ::testing::Test {
    wxInitializer wx;
    CPitchDataManager manager;
    EditorFixture f;

    void TearDown() override { manager.Shutdown(); }
    // Polls until no calculation is listed, giving up after 20000 rounds of at least 1 ms, some 20
    // seconds. Asking for the time left matters: a finished calculation stays listed until such a
    // figure is asked, so polling the count alone would not end.
    void WaitUntilReleased() {
        for (int i = 0; i < 20000 && f.IntCall("PitchDataCalculating", {}) > 0; ++i) {
            f.IntCall("PitchDataTimeLeft", {});
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(f.IntCall("PitchDataCalculating", {}), 0);
    }
    // Gives the failure as strings, the exception's name first, so a test can compare all of them
    // or just element 0.
    std::vector<std::string> Fails(const char* method, std::initializer_list<Arg> args) {
        return FailureOf(f.editor, method, args);
    }
};

TEST_F(PitchMethods, ASampleCalculatedReadBackAndCleared) {
    CSample object(nullptr, Tone("tone", 20000));
    CSample empty(nullptr, nullptr);
    EXPECT_EQ(f.IntCall("PitchDataProgressRatio", {}), 0);
    ASSERT_TRUE(f.BoolCall("CalcSamplePitch", {Arg::Object(&object), 1000, 60, 0, 10, Arg::Double(1e-4)}));
    EXPECT_EQ(f.editor->minPeriod, 1000);
    EXPECT_EQ(f.editor->maxPeriod, 60);
    EXPECT_EQ(f.editor->rmsThreshold, 1e-4);
    // Listed, finished or not, until a figure is asked.
    EXPECT_EQ(f.IntCall("PitchDataCalculating", {}), 1);
    WaitUntilReleased();

    ROCParam* buffer = newROCParam(0L);
    // 20000 frames give 20000 / 128 = 156, rounded down, plus 1: 157 entries.
    EXPECT_EQ(f.IntCall("SampleGetPitchData", {Arg::Object(&object), Arg::Value(buffer)}), 157);
    const float* pitch = reinterpret_cast<const float*>(static_cast<intptr_t>(buffer->Long()));
    ASSERT_NE(pitch, nullptr);
    // The entries are periods in frames, so the 441 Hz tone reads as about 100.
    EXPECT_NEAR(pitch[10], 100.0, 1.0);

    // A sample with pitch data starts nothing, but the settings are stored.
    EXPECT_FALSE(f.BoolCall("CalcSamplePitch", {Arg::Object(&object), 2000}));
    EXPECT_EQ(f.editor->minPeriod, 2000);
    // The call gave only the first setting, so the second went back to its default of 50 instead
    // of keeping 60.
    EXPECT_EQ(f.editor->maxPeriod, 50);
    EXPECT_EQ(f.IntCall("PitchDataCalculating", {}), 0);

    EXPECT_TRUE(f.BoolCall("ClearSamplePitch", {Arg::Object(&object)}));
    EXPECT_EQ(f.IntCall("SampleGetPitchData", {Arg::Object(&object), Arg::Value(buffer)}), 0);
    EXPECT_EQ(buffer->Long(), 0);
    EXPECT_FALSE(f.BoolCall("ClearSamplePitch", {Arg::Object(&empty)}));
    EXPECT_FALSE(f.BoolCall("CalcSamplePitch", {Arg::Object(nullptr)}));
    deleteROCParam(buffer);

    // An object of another class is refused by the argument check, before any setting is stored.
    EXPECT_EQ(Fails("CalcSamplePitch", {Arg::Object(f.owner)}),
              (std::vector<std::string>{"PepArgPTypeException", "PepSamplerProgram::CalcSamplePitch", "ROCAlgo",
                                        "CSample", "1"}));
}

// Dropping a channel frees its frames: the worker reading them lets go first,
// and the sample keeps no pitch data of its old frames.
TEST_F(PitchMethods, AChannelCountChangeTakesTheSampleFromItsWorker) {
    auto* stereo = new genericSample;
    stereo->create(kSampleTypeWav, 2);
    stereo->setName("stereo");
    for (int c = 0; c < 2; ++c) {
        // A minute of sound, 2646000 frames a channel, keeps the worker busy long enough for the
        // change below to reach it in mid-calculation.
        const int32_t frames = 44100 * 60;
        auto* buf = static_cast<int16_t*>(std::malloc(static_cast<size_t>(frames) * 2));
        for (int32_t i = 0; i < frames; ++i) buf[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 441 * i / 44100.0));
        stereo->setChannel(c);
        stereo->setBuffer(buf, 2, frames);
    }
    stereo->setChannel(-1);
    CSample object(nullptr, stereo);
    ASSERT_TRUE(f.BoolCall("CalcSamplePitch", {Arg::Object(&object)}));
    // Waits for a ratio above 0, the sign that the worker has begun; changing the sample earlier
    // would not test the release.
    for (int i = 0; i < 20000 && f.IntCall("PitchDataProgressRatio", {}) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_GT(f.IntCall("PitchDataProgressRatio", {}), 0) << "the worker reads the sample";
    // The answer is the count before the change, 2, although the call sets 1.
    EXPECT_EQ(f.IntCall("SampleChannelCount", {Arg::Object(&object), 1}), 2);
    WaitUntilReleased();
    ROCParam* buffer = newROCParam(0L);
    EXPECT_EQ(f.IntCall("SampleGetPitchData", {Arg::Object(&object), Arg::Value(buffer)}), 0);
    deleteROCParam(buffer);
}

// Values changed in place while a worker reads them: the worker lets go
// first, and the sample keeps no pitch data of its old frames.
TEST_F(PitchMethods, ValuesChangedInPlaceTakeTheSampleFromItsWorker) {
    using Edit = std::function<void(RIOObject*)>;
    const std::pair<const char*, Edit> edits[] = {
        {"SampleValue", [&](RIOObject* o) { f.IntCall("SampleValue", {Arg::Object(o), 10, 5}); }},
        {"SampleSetValues", [&](RIOObject* o) { f.IntCall("SampleSetValues", {Arg::Object(o), 0, 100, 7}); }},
        {"SampleMultiplyValues",
         [&](RIOObject* o) { f.IntCall("SampleMultiplyValues", {Arg::Object(o), 0, 100, Arg::Double(0.5)}); }},
        {"SampleOffsetValues", [&](RIOObject* o) { f.IntCall("SampleOffsetValues", {Arg::Object(o), 0, 100, 3}); }},
        {"SampleReverseValues", [&](RIOObject* o) { f.IntCall("SampleReverseValues", {Arg::Object(o), 0, 100}); }}};
    // Each method gets a new sample, since the last edit has altered the one before and ended its
    // calculation.
    for (const auto& [method, edit] : edits) {
        genericSample* s = Tone("long", 44100 * 60);
        CSample object(nullptr, s);
        ASSERT_TRUE(f.BoolCall("CalcSamplePitch", {Arg::Object(&object)}));
        for (int i = 0; i < 20000 && f.IntCall("PitchDataProgressRatio", {}) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ASSERT_GT(f.IntCall("PitchDataProgressRatio", {}), 0) << method;
        edit(&object);
        WaitUntilReleased();
        // Read through the raw pointer while object, declared in this round, still holds the
        // sample.
        EXPECT_TRUE(s->getPitchData().empty()) << method;
    }
}

TEST_F(PitchMethods, KeygroupAndProgramCalculationsAndTheirRangeRules) {
    EXPECT_EQ(Fails("CalcKeygroupPitch", {0})[0], "PepException");  // no program
    ASSERT_TRUE(f.BoolCall("Create", {Arg::Object(nullptr)}));
    akaiProgram* p = f.editor->Program();
    genericSample* s = Tone("zone", 9000);
    ASSERT_TRUE(p->setSample(s, 0, 1));
    // The program took the reference.
    EXPECT_FALSE(f.BoolCall("CalcKeygroupPitch", {-1}));
    // The keygroup count itself is the first index out of range, and unlike -1 above it raises an
    // exception.
    EXPECT_EQ(Fails("CalcKeygroupPitch", {p->keyGroupCount}),
              (std::vector<std::string>{"PepException", "PepSamplerProgram::CalcKeygroupPitch: Keygroup index out of range!"}));
    ASSERT_TRUE(f.BoolCall("CalcKeygroupPitch", {0}));
    WaitUntilReleased();
    // 9000 / 128 is 70 rounded down, plus 1 gives 71 entries.
    EXPECT_EQ(s->getPitchData().size(), 9000u / 128 + 1);
    EXPECT_TRUE(f.BoolCall("ClearProgramPitch", {}));
    EXPECT_TRUE(s->getPitchData().empty());
    // Can start only because ClearProgramPitch has just emptied the sample's pitch data.
    ASSERT_TRUE(f.BoolCall("CalcProgramPitch", {}));
    WaitUntilReleased();
    EXPECT_FALSE(s->getPitchData().empty());

    // Number 315: 1 restarts the calculation, 0 clears.
    EXPECT_EQ(f.IntCall("SampleIntValue", {0, 1, 315, 1}), 1);
    WaitUntilReleased();
    EXPECT_EQ(f.IntCall("SampleIntValue", {0, 1, 315}), 1);
    EXPECT_EQ(f.IntCall("SampleIntValue", {0, 1, 315, 0}), 1);
    EXPECT_TRUE(s->getPitchData().empty());
}

TEST_F(PitchMethods, SampleCompareByIdentityAndNamesOfCurrentSamples) {
    genericSample* a = Tone("a", 100);
    // first and again are separate objects around one sample, so the comparison must look at the
    // sample and not at the object.
    CSample first(nullptr, a), again(nullptr, a), other(nullptr, Tone("b", 100)), none(nullptr, nullptr);
    ++a->refCount;  // two objects hold it
    EXPECT_TRUE(f.BoolCall("SampleCompare", {Arg::Object(&first), Arg::Object(&again)}));
    EXPECT_FALSE(f.BoolCall("SampleCompare", {Arg::Object(&first), Arg::Object(&other)}));
    EXPECT_FALSE(f.BoolCall("SampleCompare", {Arg::Object(&first), Arg::Object(nullptr)}));
    // A null object and an object without a sample both count as no sample, hence equal.
    EXPECT_TRUE(f.BoolCall("SampleCompare", {Arg::Object(nullptr), Arg::Object(&none)}));

    ROCParam* names = newROCParam(ROC_ARRAY);
    EXPECT_EQ(f.IntCall("PitchDataCalcSamples", {Arg::Value(names)}), 0);
    EXPECT_EQ(names->ElementCount(), 0u);
    deleteROCParam(names);
    // Cancelling with nothing running must pass without a failure.
    f.IntCall("PitchDataCalcCancel", {});
}

}  // namespace
