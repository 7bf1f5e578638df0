#include "sampler/pitch/PitchDataManager.h"

#include <gtest/gtest.h>
#include <wx/init.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/akai/akaiProgram.h"
#include "platform/akai/genericSample.h"
#include "platform/base/pads/DataPads.h"
#include "platform/base/objects/ScriptObject.h"

namespace {

// wxWidgets' base library set up once, as a host does.
class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override { init_ = std::make_unique<wxInitializer>(); }
    void TearDown() override { init_.reset(); }

private:
    std::unique_ptr<wxInitializer> init_;
};
const auto* const g_wx = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

// A pad that records what it was sent, from any thread.
class RecordingPad : public ROCPad {
public:
    explicit RecordingPad(int32_t type) : type_(type) {}
    void SetValue(const ROCParam* v) override {
        std::lock_guard<std::mutex> g(lock_);
        last_ = v->Type() == ROC_STRING ? v->String() : std::to_string(v->Int());
    }
    void PassOn() override {
        std::lock_guard<std::mutex> g(lock_);
        sent_.push_back(last_);
        passed_.fetch_add(1);
    }
    void NotifyChanged() override {
        std::lock_guard<std::mutex> g(lock_);
        sent_.push_back("changed " + last_);
    }
    int32_t DataType() const override { return type_; }
    std::vector<std::string> Sent() const {
        std::lock_guard<std::mutex> g(lock_);
        return sent_;
    }
    // Values sent so far, read without the pad's lock: watching it orders
    // nothing the watcher did before the worker's next steps.
    size_t Passed() const { return passed_.load(); }

private:
    int32_t type_;
    mutable std::mutex lock_;
    std::string last_;
    std::vector<std::string> sent_;
    std::atomic<size_t> passed_{0};
};

genericSample* Tone(const char* name, std::vector<int32_t> channelFrames, double hz = 441) {
    auto* s = new genericSample;
    s->create(kSampleTypeWav, static_cast<int>(channelFrames.size()));
    s->setName(name);
    for (size_t c = 0; c < channelFrames.size(); ++c) {
        s->setChannel(static_cast<int>(c));
        auto* buf = static_cast<int16_t*>(std::malloc(static_cast<size_t>(channelFrames[c]) * 2 + 2));
        for (int32_t i = 0; i < channelFrames[c]; ++i)
            buf[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * hz * i / 44100.0));
        s->setBuffer(buf, 2, channelFrames[c]);
    }
    s->setChannel(0);
    return s;
}

struct Engine : ::testing::Test {
    CPitchDataManager manager;
    PepScriptObject owner;
    RecordingPad progress{ROC_INT}, finished{ROC_STRING};

    void SetUp() override {
        PepAttachPad(&owner, "progressUpdate", &progress);
        PepAttachPad(&owner, "pitchDataFinished", &finished);
        manager.SetProgressPad(&owner);
        manager.SetFinishPad(&owner);
    }
    void TearDown() override {
        manager.Shutdown();
        PepDetachPads(&owner);
    }
    // Figures release finished workers: ask until none is listed.
    void WaitUntilReleased() {
        for (int i = 0; i < 20000 && manager.Calculating() > 0; ++i) {
            manager.TimeLeft();
            if (manager.Calculating()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(manager.Calculating(), 0);
    }
    void WaitUntilCurrent(const char* name) {
        for (int i = 0; i < 20000; ++i) {
            ROCParam names;
            manager.CurrentSampleNames(&names);
            if (names.ElementCount() && std::string(names.Element(0)->String()) == name) return;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        FAIL() << name << " never became current";
    }
};

TEST_F(Engine, FiguresWithoutWorkersAndAnEmptyQueue) {
    EXPECT_EQ(g_pInfoDispatcher, &manager);
    EXPECT_EQ(manager.ProgressRatio(), 0);
    EXPECT_EQ(manager.TimeLeft(), 0);
    EXPECT_EQ(manager.TimeTotal(), 0);

    // Every zone has pitch data: the worker's queue is empty.
    akaiProgram& program = *newAkaiProgram();
    program.keyGroups.resize(1);
    program.keyGroupCount = 1;
    program.sampleTable.assign(4, nullptr);
    genericSample* s = Tone("z", {5000});
    const float one = 1;
    s->setPitchData(&one, 1);
    program.sampleTable[1] = s;
    manager.StartKeygroupCalculation(&program, 0, PitchSettings{});
    EXPECT_EQ(manager.Calculating(), 1);
    // Finished but still listed until a figure is asked.
    for (int i = 0; i < 5000 && progress.Sent().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(manager.Calculating(), 1);
    WaitUntilReleased();
    EXPECT_EQ(progress.Sent(), std::vector<std::string>{"0"});
    EXPECT_TRUE(finished.Sent().empty());
    EXPECT_EQ(s->getPitchData().size(), 1u);
    program.sampleTable[1] = nullptr;
    deleteAkaiProgram(&program);
    s->deleteSample();
}

TEST_F(Engine, StereoChannelsOfUnequalLengthGiveAnEntryEvery128Frames) {
    genericSample* s = Tone("stereo", {10000, 9000});
    manager.StartSampleCalculation(s, PitchSettings{});
    // Read while the worker hands the pitch data over (a data race under
    // ThreadSanitizer when the reading takes no lock): none or all of it.
    for (size_t entries = 0; entries == 0 && manager.Calculating() > 0;) {
        entries = PitchDataEntries(s);
        ASSERT_TRUE(entries == 0 || entries == 79u) << entries;
    }
    WaitUntilReleased();
    const std::vector<float>& pitch = s->getPitchData();
    ASSERT_EQ(pitch.size(), 79u);
    // Read for 9000 frames: 39 estimates and 31 copies of the last; the two
    // correction passes extend the voiced run by two entries each; the rest stays 0.
    for (size_t i = 1; i < 74; ++i) EXPECT_NEAR(pitch[i], 100.0, 1.0) << i;
    for (size_t i = 74; i < 79; ++i) EXPECT_EQ(pitch[i], 0) << i;
    EXPECT_EQ(finished.Sent(), std::vector<std::string>{"stereo"});
    // The last progress signal shows that nothing calculates any more.
    ASSERT_FALSE(progress.Sent().empty());
    EXPECT_EQ(progress.Sent().back(), "0");
    s->deleteSample();
}

// The finish pad carries the sample's name: a sample without one (a WAV file
// without a title) is calculated as any other, and the pad sends nothing.
TEST_F(Engine, ANamelessSampleFinishesWithoutAFinishSignal) {
    genericSample* s = Tone(nullptr, {5000});
    ASSERT_EQ(s->getName(), nullptr);
    manager.StartSampleCalculation(s, PitchSettings{});
    WaitUntilReleased();
    EXPECT_EQ(s->getPitchData().size(), 40u);
    EXPECT_TRUE(finished.Sent().empty());
    manager.NotifyCleared(s->getName());
    EXPECT_TRUE(finished.Sent().empty());
    s->setName("named");
    manager.NotifyCleared(s->getName());
    EXPECT_EQ(finished.Sent(), std::vector<std::string>{"changed named"});
    s->deleteSample();
}

TEST_F(Engine, DeletingTheCurrentAndAQueuedSample) {
    // Long enough to be deleted while it is read.
    genericSample* big = Tone("big", {44100 * 60});
    genericSample* small = Tone("small", {8000});
    akaiProgram& program = *newAkaiProgram();
    program.keyGroups.resize(2);
    program.keyGroupCount = 2;
    program.sampleTable.assign(8, nullptr);
    program.sampleTable[0] = big;
    program.sampleTable[4] = small;
    program.sampleTable[6] = small;  // one sample in two zones is queued twice
    manager.StartProgramCalculation(&program, PitchSettings{});
    WaitUntilCurrent("big");
    for (int i = 0; i < 20000 && manager.ProgressRatio() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    const int32_t ratio = manager.ProgressRatio();
    EXPECT_GT(ratio, 0);
    EXPECT_GT(manager.TimeTotal(), manager.TimeLeft() - 1);

    program.sampleTable[4] = program.sampleTable[6] = nullptr;
    small->deleteSample();  // queued: out of the queue and the total
    EXPECT_GT(manager.ProgressRatio(), ratio);

    program.sampleTable[0] = nullptr;
    big->deleteSample();  // current: cancelled, waited for
    deleteAkaiProgram(&program);
    EXPECT_EQ(finished.Sent(), std::vector<std::string>{"big"});
    WaitUntilReleased();
    EXPECT_EQ(finished.Sent(), std::vector<std::string>{"big"});
}

TEST_F(Engine, ATakenSampleKeepsNoPitchDataAndCancelEndsEveryWorker) {
    genericSample* a = Tone("a", {44100 * 60});
    genericSample* b = Tone("b", {44100 * 60, 44100 * 60});
    manager.StartSampleCalculation(a, PitchSettings{});
    WaitUntilCurrent("a");
    // Taken as before a frame replacement: the sample itself stays.
    manager.OnDeletingSample(a);
    EXPECT_TRUE(a->getPitchData().empty());
    EXPECT_EQ(finished.Sent(), std::vector<std::string>{"a"});

    // Frames replaced through another sample of the same file: the worker
    // reads that file's every channel, so its sample is taken too.
    genericSample* right = b->createChannelRef(1);
    manager.StartSampleCalculation(b, PitchSettings{});
    WaitUntilCurrent("b");
    TakeSampleFromPitchWorkers(right);
    EXPECT_EQ(finished.Sent(), (std::vector<std::string>{"a", "b"}));
    right->deleteSample();

    manager.StartSampleCalculation(b, PitchSettings{});
    manager.CancelAll();
    WaitUntilReleased();
    EXPECT_TRUE(b->getPitchData().empty());
    a->deleteSample();
    b->deleteSample();
}

// A second calculation of a sample a worker still reads takes it from that
// worker first (which then sends its finish signal): never two workers
// writing one sample's pitch data.
TEST_F(Engine, ASecondCalculationOfASampleTakesItFromTheFirstWorker) {
    genericSample* s = Tone("twice", {44100 * 60});
    manager.StartSampleCalculation(s, PitchSettings{});
    WaitUntilCurrent("twice");
    manager.StartSampleCalculation(s, PitchSettings{});
    EXPECT_EQ(finished.Sent(), std::vector<std::string>{"twice"});
    WaitUntilReleased();
    EXPECT_EQ(finished.Sent(), (std::vector<std::string>{"twice", "twice"}));
    EXPECT_EQ(s->getPitchData().size(), 44100u * 60 / 128 + 1);
    s->deleteSample();
}

// The script renames a sample while its worker reads it: the worker reads the
// name as it finishes (a data race under ThreadSanitizer without the lock).
TEST_F(Engine, ASampleRenamedWhileCalculatedFinishesUnderItsNewName) {
    genericSample* s = Tone("before", {44100 * 60});
    manager.StartSampleCalculation(s, PitchSettings{});
    WaitUntilCurrent("before");
    RenameSample(s, "after");
    // Only the finish pad is watched: asking a figure would lock the worker
    // and so order the rename before its reading anyway.
    for (int i = 0; i < 20000 && finished.Sent().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(finished.Sent(), std::vector<std::string>{"after"});
    WaitUntilReleased();
    EXPECT_STREQ(s->getName(), "after");
    s->deleteSample();
}

// The script changes a sample's rate just after starting its calculation: the
// worker reads the rate as it starts on the sample, under the pitch-data lock
// (a data race under ThreadSanitizer without it).
TEST_F(Engine, ARateChangedAsTheCalculationStartsIsReadUnderTheLock) {
    genericSample* s = Tone("rate", {20000});
    manager.StartSampleCalculation(s, PitchSettings{});
    {
        const auto fields = LockSampleFieldsForWorkers();
        s->sampleRate = 22050;
    }
    // Watched without a lock the worker takes, so nothing else orders the two.
    for (int i = 0; i < 20000 && finished.Passed() < 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(finished.Sent(), std::vector<std::string>{"rate"});
    WaitUntilReleased();
    EXPECT_EQ(s->getPitchData().size(), 20000u / 128 + 1);
    s->deleteSample();
}

// Marks, as the very last thing a thread does, that it has ended; slowly, so
// that anyone who does not wait for the thread's end sees it still running.
struct ThreadEndMark {
    std::atomic<int>* ended = nullptr;
    ~ThreadEndMark() {
        if (!ended) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ended->fetch_add(1);
    }
};

// A progress pad that marks the end of every thread it is fed from.
class ThreadEndPad : public ROCPad {
public:
    explicit ThreadEndPad(std::atomic<int>& ended) : ended_(ended) {}
    void SetValue(const ROCParam* v) override { last_.store(v->Int()); }
    void PassOn() override {
        thread_local ThreadEndMark mark;
        mark.ended = &ended_;
        sent_.fetch_add(1);
    }
    int32_t DataType() const override { return ROC_INT; }
    // Something was sent, and the last value says nothing calculates.
    bool Idle() const { return sent_.load() > 0 && last_.load() == 0; }

private:
    std::atomic<int>& ended_;
    std::atomic<int> sent_{0};
    std::atomic<int32_t> last_{-1};
};

// The library holding the workers' code may go once the manager is gone: by
// then every worker thread has ended entirely, finished ones and running ones.
TEST(EngineLifetime, EveryWorkerThreadHasEndedWhenTheManagerIsGone) {
    genericSample* shortTone = Tone("short", {5000});
    genericSample* longTone = Tone("long", {44100 * 60});
    std::atomic<int> ended{0};
    ThreadEndPad pad(ended);
    PepScriptObject owner;
    PepAttachPad(&owner, "progressUpdate", &pad);
    {
        CPitchDataManager manager;
        manager.SetProgressPad(&owner);
        manager.StartSampleCalculation(shortTone, PitchSettings{});
        for (int i = 0; i < 5000 && !pad.Idle(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(pad.Idle());  // finished, waiting to be released
        manager.StartSampleCalculation(longTone, PitchSettings{});
    }
    EXPECT_EQ(ended.load(), 2);
    PepDetachPads(&owner);
    shortTone->deleteSample();
    longTone->deleteSample();
}

TEST(EngineLifetime, UnloadWaitsForRunningWorkersAndLetsGoOfTheDispatcher) {
    genericSample* s = Tone("long", {44100 * 60});
    {
        CPitchDataManager manager;
        manager.StartSampleCalculation(s, PitchSettings{});
        manager.StartSampleCalculation(s, PitchSettings{});
    }
    EXPECT_EQ(g_pInfoDispatcher, nullptr);
    EXPECT_EQ(ThePitchDataManager(), nullptr);
    s->deleteSample();
}

}  // namespace
