// The pitch detector against aubiopitch (yin, hop 128) on one 10 s sawtooth
// of 220 Hz at 44.1 kHz, made by sox: reports aubiopitch's time over ours
// ("aubio/ours", goal above 1). Skipped without sox or aubiopitch.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/services/TempDirectory.h"
#include "platform/riff/OutsideTool.h"
#include "sampler/pitch/PitchDetector.h"

namespace {

// The steady clock does not jump when the system time is set, so the difference is a true
// duration.
double Seconds(const std::chrono::steady_clock::time_point& since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void DetectorAgainstAubiopitch(benchmark::State& state) {
    const std::string sox = outside_tool::Find("sox"), aubio = outside_tool::Find("aubiopitch");
    if (sox.empty() || aubio.empty()) {
        state.SkipWithError("sox or aubiopitch (aubio-tools) not installed");
        return;
    }
    const std::string dir = MakeTempDirectory("pitch-bench");
    const std::string wav = dir + "/saw.wav", raw = dir + "/saw.raw";
    // The raw file is converted from the WAV file, so both detectors get the same samples. The
    // tracker needs the form without a header because it takes its buffer as bare frames.
    if (std::system((sox + " -n -r 44100 -b 16 -c 1 '" + wav + "' synth 10 sawtooth 220 vol 0.5").c_str()) != 0 ||
        std::system((sox + " '" + wav + "' -t raw -e signed -b 16 '" + raw + "'").c_str()) != 0) {
        state.SkipWithError("sox failed");
        return;
    }
    const std::vector<uint8_t> bytes = outside_tool::ReadBytes(raw);
    // One channel of 16 bits, so two bytes make a frame.
    const int32_t frames = static_cast<int32_t>(bytes.size() / 2);
    std::vector<float> out(static_cast<size_t>(frames / 128 + 1));
    const std::string command = aubio + " -p yin -H 128 -i '" + wav + "' > /dev/null";
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        // Our time covers building the tracker, the run and both correction passes on samples
        // already in memory. The other time covers a whole process, with its start and the reading
        // of the WAV file.
        auto start = std::chrono::steady_clock::now();
        const void* buffers[] = {bytes.data()};
        // Built anew for each iteration, since a tracker keeps its read position and window from
        // the run before.
        CSamplePitchTracker tracker(buffers, 1, 2, frames, out.data(), static_cast<int32_t>(out.size()));
        tracker.SetMinPeriod(2000, 44100);
        tracker.SetMaxPeriod(50, 44100);
        tracker.Run(nullptr);
        CorrectOctaveErrors(out.data(), static_cast<int32_t>(out.size()), 10);
        CorrectOctaveErrors(out.data(), static_cast<int32_t>(out.size()), 10);
        ours += Seconds(start);
        start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("aubiopitch failed");
            break;
        }
        theirs += Seconds(start);
    }
    // Both sums cover the same iterations, so their ratio needs no averaging; the test avoids a
    // division by 0 when nothing was timed.
    state.counters["aubio/ours"] = ours > 0 ? theirs / ours : 0;
    std::remove(wav.c_str());
    std::remove(raw.c_str());
    rmdir(dir.c_str());
}
BENCHMARK(DetectorAgainstAubiopitch)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
