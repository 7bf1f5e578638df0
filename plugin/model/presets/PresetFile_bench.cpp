// Preset files at their full size: 128 banks of 128 presets.
// Goals: opening such a file with every preset read takes under 10 ms;
// compacting it, with a free chunk after every other preset, runs at no less
// than a quarter of the speed of a plain copy of the same bytes (the counter
// "speed_vs_copy" = copy time / compaction time, at least 0.25), both timed
// in the same iteration.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/string.h>

#include "platform/base/services/TempDirectory.h"
#include "plugin/core/files/LocalMirror.h"
#include "plugin/core/objects/ObjectTypeTable.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/performance/ModelObjectTypes.h"
#include "plugin/model/presets/CPreset.h"
#include "plugin/model/presets/CPresetBank.h"
#include "plugin/model/presets/CPresetFile.h"
#include "plugin/model/presets/CPresetList.h"
#include "plugin/model/presets/PresetChunkCompaction.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kBanks = 128;
constexpr int32_t kSlots = 128;
constexpr int32_t kValues = 8;
constexpr const char* kFull = "/IF/BANKS/Full.kpl";
constexpr const char* kHoles = "/IF/BANKS/Holes.kpl";

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

std::vector<uint32_t> ReadAll(const std::string& path) {
  std::vector<uint32_t> words;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return words;
  uint32_t chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 4, 4096, f)) > 0) words.insert(words.end(), chunk, chunk + n);
  std::fclose(f);
  return words;
}

void WriteAll(const std::string& path, const std::vector<uint32_t>& words) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(words.data(), 4, words.size(), f);
  std::fclose(f);
}

// A mirror of the program's own with a module of integer parameters, its
// preset list, and the two fixture files: a full file, and the same file
// with every other preset chunk tagged deleted. Removed at the end.
struct Fixture {
  Fixture() {
    ObjectTypeTable::Fill({KIVO_MODEL_OBJECT_TYPES});
    dir = MakeTempDirectory("kivo-preset-bench");
    std::filesystem::create_directories(dir + "/IF/BANKS");
    root = std::make_unique<ScopedMirrorRoot>(wxString(dir + "/"));
    module.Info.Name.SetCString("Bench");
    for (int32_t i = 0; i < kValues; ++i) {
      auto* parameter = static_cast<CParameter*>(CParameter::Create());
      parameter->Key.uuid[0] = 0x70000000u + static_cast<uint32_t>(i);
      parameter->Value.SetInteger(0);
      module.AddParameter(parameter);
    }
    list = AsPresetList(module.AddPresetList());
    for (int32_t i = 0; i < kValues; ++i) {
      auto* key = static_cast<CUnresolvedParameter*>(CUnresolvedParameter::Create());
      key->Key = module.ParameterAt(i)->Key;
      list->AddParameter(key);
    }
    // The memory image of every preset, exported once.
    CPresetFile image(list);
    for (int32_t b = 0; b < kBanks; ++b) {
      char name[16];
      std::snprintf(name, sizeof name, "Bank %d", b);
      uint32_t packed[5] = {};
      std::memcpy(packed, name, std::strlen(name));
      image.AddBank(packed);
      CPresetBank* bank = image.Bank(b);
      for (int32_t p = 0; p < kSlots; ++p) {
        CPreset* preset = bank->PresetAt(p);
        std::snprintf(name, sizeof name, "P%d.%d", b, p);
        std::memset(packed, 0, sizeof packed);
        std::memcpy(packed, name, std::strlen(name));
        preset->SetName(packed);
        preset->Values().SetSize(kValues);
        for (int32_t v = 0; v < kValues; ++v) preset->ValueAt(v)->SetInteger((b * 7 + p * 13 + v * 31) % 97);
        preset->Category |= CPreset::kLoaded;
      }
    }
    image.ExportFile(kFull);

    // The same chunks with holes between the presets.
    std::vector<uint32_t> words = ReadAll(Local(kFull));
    CPresetFile opened(list);
    opened.OpenFile(kFull, nullptr);
    const uint32_t start = static_cast<uint32_t>(opened.ChunkStart());
    opened.DeleteStream();
    std::vector<uint32_t> presets;
    PresetChunkCompaction::Walk(words, start, [&](uint32_t position, uint32_t tag, uint32_t) {
      if (tag == PresetFileFormat::kTagPreset || tag == PresetFileFormat::kTagRelative) presets.push_back(position);
      return true;
    });
    for (size_t i = 0; i < presets.size(); i += 2) words[presets[i]] = PresetFileFormat::kTagDeleted;
    WriteAll(Local(kHoles), words);
  }
  ~Fixture() {
    module.Clear();
    root.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string Local(const char* devicePath) const { return dir + "/" + (devicePath + 1); }

  std::string dir;
  std::unique_ptr<ScopedMirrorRoot> root;
  CModule module;
  CPresetList* list = nullptr;
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

void BM_OpenFullPresetFileReadingEveryPreset(benchmark::State& state) {
  Fixture& f = TheFixture();
  int64_t presets = 0;
  for (auto _ : state) {
    CPresetFile file(f.list);
    if (!file.OpenFile(kFull, nullptr)) {
      state.SkipWithError("the file does not open");
      return;
    }
    for (int32_t b = 0; b < file.BankCount(); ++b)
      for (int32_t p = 0; p < file.Bank(b)->PresetCount(); ++p) presets += file.Bank(b)->PresetAt(p)->IsLoaded();
    benchmark::DoNotOptimize(presets);
  }
  state.counters["presets"] = static_cast<double>(presets) / static_cast<double>(state.iterations());
  state.counters["goal_ms"] = 10;
}
BENCHMARK(BM_OpenFullPresetFileReadingEveryPreset)->Unit(benchmark::kMillisecond);

void BM_CompactionAgainstPlainCopy(benchmark::State& state) {
  Fixture& f = TheFixture();
  const std::string holes = f.Local(kHoles);
  const std::string work = f.dir + "/IF/BANKS/Work.kpl";
  const std::string copy = f.dir + "/IF/BANKS/Copy.kpl";
  double compacting = 0;
  double copying = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(holes, work, std::filesystem::copy_options::overwrite_existing);
    CPresetFile file(f.list);
    file.SetOpenOnDemand(true);
    const bool opened = file.OpenFile("/IF/BANKS/Work.kpl", nullptr);
    state.ResumeTiming();
    if (!opened) {
      state.SkipWithError("the file does not open");
      return;
    }
    Clock::time_point from = Clock::now();
    file.Compact(-1);
    compacting += Seconds(from);

    // The baseline: the same bytes read and written as a new file.
    from = Clock::now();
    WriteAll(copy, ReadAll(holes));
    copying += Seconds(from);
  }
  state.counters["speed_vs_copy"] = compacting > 0 ? copying / compacting : 0;
  state.counters["goal_at_least"] = 0.25;
}
BENCHMARK(BM_CompactionAgainstPlainCopy)->Unit(benchmark::kMillisecond);

}  // namespace
