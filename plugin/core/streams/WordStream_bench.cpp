// Word streams and the variant codec against their plain baselines: each
// benchmark times the subject and its baseline in the same iteration and
// reports the ratio (subject time / baseline time) as the counter "ratio".
// Goals: file word streams within 1.5x of stdio; the variant codec at no less
// than a quarter of memcpy speed (ratio at most 4).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/base/services/TempDirectory.h"
#include "plugin/core/streams/FileWordStream.h"
#include "plugin/core/streams/MemoryWordStream.h"
#include "plugin/core/values/Variant.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kFileWords = 64 * 1024 * 1024 / 4;  // 64 MiB
constexpr int32_t kChunkWords = 4096;
constexpr uint32_t kArrayWords = 1024 * 1024 / 4 - 1;  // the largest payload, ~1 MiB

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// A file in a temporary directory of the program's own, removed at its end.
std::string TempPath(const char* tag) {
  struct Dir {
    std::string path = MakeTempDirectory("kivo-bench");
    ~Dir() {
      std::error_code ignored;
      if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
  };
  static const Dir dir;
  return dir.path + "/" + tag + ".bin";
}

std::vector<uint32_t> Chunk() {
  std::vector<uint32_t> words(kChunkWords);
  for (int32_t i = 0; i < kChunkWords; ++i) words[static_cast<size_t>(i)] = static_cast<uint32_t>(i * 2654435761u);
  return words;
}

void Report(benchmark::State& state, double subject, double baseline, int64_t bytes) {
  state.counters["ratio"] = baseline > 0 ? subject / baseline : 0;
  state.SetBytesProcessed(bytes);
}

void BM_FileWordStreamWrite(benchmark::State& state) {
  const std::vector<uint32_t> chunk = Chunk();
  const std::string path = TempPath("write");
  double subject = 0, baseline = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    {
      FileWordStream stream(path, "wb");
      for (int32_t done = 0; done < kFileWords; done += kChunkWords)
        stream.WriteWords(chunk.data(), kChunkWords);
      stream.Close();
    }
    const double s = Seconds(start);
    start = Clock::now();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    for (int32_t done = 0; done < kFileWords; done += kChunkWords)
      std::fwrite(chunk.data(), 4, kChunkWords, f);
    std::fclose(f);
    const double b = Seconds(start);
    subject += s;
    baseline += b;
    state.SetIterationTime(s);
  }
  std::remove(path.c_str());
  Report(state, subject, baseline, state.iterations() * int64_t{kFileWords} * 4);
}
BENCHMARK(BM_FileWordStreamWrite)->UseManualTime()->Unit(benchmark::kMillisecond);

// Reads the file as the model's readers do: mostly one word at a time.
void BM_FileWordStreamRead(benchmark::State& state) {
  const std::vector<uint32_t> chunk = Chunk();
  const std::string path = TempPath("read");
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    for (int32_t done = 0; done < kFileWords; done += kChunkWords)
      std::fwrite(chunk.data(), 4, kChunkWords, f);
    std::fclose(f);
  }
  const bool wordByWord = state.range(0) != 0;
  std::vector<uint32_t> buffer(kChunkWords);
  double subject = 0, baseline = 0;
  for (auto _ : state) {
    uint32_t sum = 0;
    Clock::time_point start = Clock::now();
    {
      FileWordStream stream(path, "rb");
      if (wordByWord) {
        uint32_t w;
        while (stream.ReadWord(&w)) sum += w;
      } else {
        while (stream.ReadWords(buffer.data(), kChunkWords) == kChunkWords) sum += buffer[7];
      }
    }
    const double s = Seconds(start);
    start = Clock::now();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (wordByWord) {
      uint32_t w;
      while (std::fread(&w, 4, 1, f) == 1) sum += w;
    } else {
      while (std::fread(buffer.data(), 4, kChunkWords, f) == static_cast<size_t>(kChunkWords))
        sum += buffer[7];
    }
    std::fclose(f);
    const double b = Seconds(start);
    benchmark::DoNotOptimize(sum);
    subject += s;
    baseline += b;
    state.SetIterationTime(s);
  }
  std::remove(path.c_str());
  Report(state, subject, baseline, state.iterations() * int64_t{kFileWords} * 4);
}
BENCHMARK(BM_FileWordStreamRead)->Arg(0)->Arg(1)->ArgNames({"wordByWord"})
    ->UseManualTime()->Unit(benchmark::kMillisecond);

// An integer array of about 1 MiB: arg 1 in runs (packed), arg 0 all
// different (unpacked).
Variant BigArray(bool packed) {
  Variant value;
  uint32_t* words = value.SetPayload(Variant::kTypeInteger, kArrayWords * 4);
  for (uint32_t i = 0; i < kArrayWords; ++i) words[i] = packed ? i / 64 : i * 2654435761u;
  return value;
}

// Arg 0: 1 reads the stream form back, 0 writes it; arg 1: packed.
void BM_VariantCodec(benchmark::State& state) {
  const bool reading = state.range(0) != 0;
  const Variant value = BigArray(state.range(1) != 0);
  MemoryWordStream stream;
  value.Write(stream);  // the stream's buffer grows once, here
  Variant back;
  std::vector<uint32_t> copy(kArrayWords + 2);
  double subject = 0, baseline = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    stream.Seek(0, 0);
    if (reading)
      back.Read(stream);
    else
      value.Write(stream);
    const double s = Seconds(start);
    start = Clock::now();
    std::memcpy(copy.data(), value.GetPayload(), kArrayWords * 4);
    benchmark::ClobberMemory();
    const double b = Seconds(start);
    subject += s;
    baseline += b;
    state.SetIterationTime(s);
  }
  if (reading && !back.Equals(value)) state.SkipWithError("read back differs");
  Report(state, subject, baseline, state.iterations() * int64_t{kArrayWords} * 4);
}
BENCHMARK(BM_VariantCodec)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"read", "packed"})
    ->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
