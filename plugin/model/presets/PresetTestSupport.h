#pragma once
// Helpers shared by the preset tests: a module with integer parameters and a
// preset list over them, and word-level views of memory streams.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "plugin/core/streams/MemoryWordStream.h"
#include "plugin/core/values/WordString.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/presets/CPresetList.h"
#include "plugin/model/performance/ModelTestSupport.h"
#include "plugin/model/performance/UuidKeys.h"

// The words a memory stream holds.
inline std::vector<uint32_t> StreamWords(const MemoryWordStream& stream) {
  return std::vector<uint32_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

// A memory stream holding the given words, positioned at 0.
inline std::unique_ptr<MemoryWordStream> StreamOf(const std::vector<uint32_t>& words) {
  auto stream = std::make_unique<MemoryWordStream>();
  stream->WriteWords(words.data(), static_cast<int32_t>(words.size()));
  stream->Seek(0, 0);
  return stream;
}

// A word-packed copy of a text, as names are handed to SetName.
inline std::vector<uint32_t> Packed(const std::string& text) {
  std::vector<uint32_t> words(text.size() / 4 + 1, 0);
  for (size_t i = 0; i < text.size(); ++i)
    words[i / 4] |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * (i % 4));
  return words;
}

inline std::string NameOf(const uint32_t* name) {
  std::string text;
  for (int32_t i = 0; i < 20 && WordStrChar(name, i) != 0; ++i) text += static_cast<char>(WordStrChar(name, i));
  return text;
}

inline UuidRef ParameterKey(uint32_t n, int32_t contextID = 0) {
  const uint32_t uuid[4] = {0x50000000u + n, 0x1111, 0x2222, 0x3333};
  return MakeKey(uuid, contextID);
}

// Gives a module a ContextID, a key, count integer parameters valued 0 and a
// preset list over all of them; answers the list.
inline CPresetList* FillPresetModule(CModule& module, int32_t count, int32_t contextID) {
  module.SetContextID(contextID);
  const uint32_t uuid[4] = {0x60000000u + static_cast<uint32_t>(contextID), 1, 2, 3};
  module.Info.Key = MakeKey(uuid, contextID);
  module.Info.Name.SetCString("Mod");
  for (int32_t i = 0; i < count; ++i) {
    auto* parameter = static_cast<CParameter*>(CParameter::Create());
    parameter->Key = ParameterKey(static_cast<uint32_t>(i), contextID);
    parameter->Value.Assign(IntValue(0));
    parameter->Flags |= CParameter::kDisableSend2PC;
    module.AddParameter(parameter);
  }
  CPresetList* list = AsPresetList(module.AddPresetList());
  for (int32_t i = 0; i < count; ++i) {
    auto* key = static_cast<CUnresolvedParameter*>(CUnresolvedParameter::Create());
    key->Key = ParameterKey(static_cast<uint32_t>(i), contextID);
    list->AddParameter(key);
  }
  return list;
}

inline int32_t IntegerOf(CModule& module, int32_t i) { return module.ParameterAt(i)->Value.GetInteger(); }

// A module outside any performance with its preset list.
class PresetModule {
 public:
  explicit PresetModule(int32_t count, int32_t contextID = 7) : list(FillPresetModule(module, count, contextID)) {}

  CParameter* Parameter(int32_t i) const { return module.ParameterAt(i)->Resolved(); }
  int32_t ValueOf(int32_t i) { return IntegerOf(module, i); }
  void Set(int32_t i, const Variant& value) { Parameter(i)->Value.Assign(value); }

  CModule module;
  CPresetList* list;
};

// A performance with one module at each given ContextID, each with count
// parameters and one preset list; the performance has a list of its own.
class PresetPerformance {
 public:
  PresetPerformance(std::initializer_list<int32_t> contextIDs, int32_t count) {
    ownList = FillPresetModule(performance, count, 0);
    for (int32_t id : contextIDs) {
      auto* module = static_cast<CModule*>(CModule::Create());
      FillPresetModule(*module, count, id);
      performance.AppendModule(module);
      module->AttachToPerformance(&performance);
    }
  }
  CModule* Module(int32_t contextID) { return performance.ModuleByContextID(contextID); }
  CPresetList* List(int32_t contextID) { return AsPresetList(Module(contextID)->PresetListAt(0)); }

  CPerformance performance;
  CPresetList* ownList;
};

// Runs work in a child process whose files cannot grow beyond limit bytes;
// its exit status is work's answer (3: it threw; -1: no child or no exit).
inline int RunWithFileSizeLimit(rlim_t limit, const std::function<bool()>& work) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit cap{limit, limit};
    setrlimit(RLIMIT_FSIZE, &cap);
    // The child never returns into the test run, whatever work throws.
    try {
      _exit(work() ? 1 : 0);
    } catch (...) {
      _exit(3);
    }
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// File size limits below a new file of the given bytes that its writes run
// into: none at all, some 32 word boundaries through it, its last word and
// its last byte.
inline std::vector<rlim_t> FileSizeLimitsBelow(rlim_t bytes) {
  std::vector<rlim_t> limits;
  const rlim_t step = std::max<rlim_t>(4, bytes / 32 / 4 * 4);
  for (rlim_t limit = 0; limit + 4 < bytes; limit += step) limits.push_back(limit);
  if (bytes >= 4) limits.push_back(bytes - 4);
  if (bytes >= 1) limits.push_back(bytes - 1);
  return limits;
}
