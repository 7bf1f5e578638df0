// Sample data operations against plain baselines: each benchmark times the
// subject and its baseline in the same iteration and reports the ratio
// (subject time / baseline time) as the counter "ratio".
// Goals: CopyFrom, the width conversion 16 to 32 bits and back, and merging
// two mono samples into a stereo image each at no less than half the speed of
// memcpy of the same bytes (ratio at most 2); the loop start search over every
// candidate of a 10 s mono sample at 44.1 kHz within 100 times a plain scan
// that reads each frame once through the same get routine (ratio at most 100).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/akai/akaiProgram.h"
#include "platform/riff/WavSample.h"
#include "sampler/samples/CSample.h"
#include "sampler/samples/LoopQuality.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kFrames = 441000;  // 10 s at 44.1 kHz

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

void Report(benchmark::State& state, double subject, double baseline, int64_t bytes) {
    state.counters["ratio"] = baseline > 0 ? subject / baseline : 0;
    state.SetBytesProcessed(bytes);
}

// A mono 16-bit sample of frames frames of a slow wave with some noise.
genericSample* MonoSample(int32_t frames) {
    genericSample* s = newSample();
    s->create(kSampleTypeWav, 1);
    auto* buf = static_cast<int16_t*>(std::malloc(static_cast<size_t>(frames) * 2));
    uint32_t noise = 1;
    for (int32_t i = 0; i < frames; ++i) {
        noise = noise * 1664525u + 1013904223u;
        buf[i] = static_cast<int16_t>(((i * 37) % 20000) - 10000 + static_cast<int32_t>(noise >> 28));
    }
    s->setBuffer(buf, 2, frames);
    return s;
}

// memcpy of bytes into a new buffer, as the subjects put their results into
// new buffers; timed once per iteration.
double MemcpySeconds(size_t bytes) {
    std::vector<char> from(bytes, 1);
    Clock::time_point start = Clock::now();
    void* to = std::malloc(bytes);
    std::memcpy(to, from.data(), bytes);
    benchmark::DoNotOptimize(to);
    benchmark::ClobberMemory();
    std::free(to);
    return Seconds(start);
}

void BM_CopyFrom(benchmark::State& state) {
    CSample source(nullptr, MonoSample(4 * kFrames));
    CSample target(nullptr);
    double subject = 0, baseline = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        target.CopyFrom(&source, 0, 4 * kFrames - 1);
        subject += Seconds(start);
        baseline += MemcpySeconds(static_cast<size_t>(4 * kFrames) * 2);
    }
    Report(state, subject, baseline, int64_t(state.iterations()) * 8 * kFrames);
}

void BM_WidthConversion(benchmark::State& state) {
    genericSample* s = MonoSample(4 * kFrames);
    double subject = 0, baseline = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        s->setBitsPerSample(32);
        s->setBitsPerSample(16);
        subject += Seconds(start);
        // Both ways write 4 + 2 bytes a frame.
        baseline += MemcpySeconds(static_cast<size_t>(4 * kFrames) * 6);
    }
    Report(state, subject, baseline, int64_t(state.iterations()) * 24 * kFrames);
    s->deleteSample();
}

void BM_MergeTwoMonoIntoStereo(benchmark::State& state) {
    genericSample* left = MonoSample(4 * kFrames);
    genericSample* right = MonoSample(4 * kFrames);
    double subject = 0, baseline = 0;
    for (auto _ : state) {
        WavSample image;
        left->writeValuesToWav(image);
        image.SetChannelCount(2);
        Clock::time_point start = Clock::now();
        image.SetLinBuffer(left->getChannelBuffer(-1), 2, 4 * kFrames, 0);
        image.SetLinBuffer(right->getChannelBuffer(-1), 2, 4 * kFrames, 1);
        image.CreateInterleavedBuffer();
        subject += Seconds(start);
        benchmark::DoNotOptimize(image.Interleaved().data());
        image.DetachLinBuffers();
        baseline += MemcpySeconds(static_cast<size_t>(4 * kFrames) * 4);
    }
    Report(state, subject, baseline, int64_t(state.iterations()) * 16 * kFrames);
    left->deleteSample();
    right->deleteSample();
}

void BM_LoopFindStart(benchmark::State& state) {
    genericSample* s = MonoSample(kFrames);
    s->loopCount = 1;
    double subject = 0, baseline = 0;
    for (auto _ : state) {
        s->loops[0] = genericLoop{kFrames / 2, kFrames - 2, 0, 0};
        Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(SearchLoopPoint(*s, 0, true, 0, kFrames - 1, 0));
        subject += Seconds(start);
        start = Clock::now();
        auto get = s->GetBufferGetMethod();
        int64_t sum = 0;
        for (int32_t i = 0; i < kFrames; ++i) sum += (s->*get)(i);
        benchmark::DoNotOptimize(sum);
        baseline += Seconds(start);
    }
    Report(state, subject, baseline, int64_t(state.iterations()) * 2 * kFrames);
    s->deleteSample();
}

BENCHMARK(BM_CopyFrom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WidthConversion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeTwoMonoIntoStereo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopFindStart)->Unit(benchmark::kMillisecond);

}  // namespace
