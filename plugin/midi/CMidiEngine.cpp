#include "plugin/midi/CMidiEngine.h"

#include <new>

#include "plugin/model/CPerformance.h"

namespace {
CMidiEngine* g_engine = nullptr;
}

CMidiEngine::CMidiEngine() = default;
CMidiEngine::~CMidiEngine() = default;

CMidiEngine* CMidiEngine::Global() { return g_engine; }

void CMidiEngine::CreateGlobal() {
  if (g_engine == nullptr) g_engine = new (std::nothrow) CMidiEngine();
}

void CMidiEngine::DestroyGlobal() {
  delete g_engine;
  g_engine = nullptr;
}

CMidiEngine* CMidiEngine::Install(CMidiEngine* engine) {
  CMidiEngine* old = g_engine;
  g_engine = engine;
  return old;
}

int32_t CMidiEngine::BusyCounter(int index) const {
  return index >= 0 && index < kBusyCounterCount ? busy_[index] : 0;
}

void CMidiEngine::LowerBusyCounters() {
  for (int32_t& counter : busy_) {
    if (counter > 0) --counter;
  }
}

bool CMidiEngine::IsPartOrMasterSlot(int32_t id) {
  return (id >= 1 && id <= 4) || (id >= 91 && id <= 98) || (id >= 100 && id <= 102) ||
         id == 110 || id == 111 || id == 120;
}

void CMidiEngine::AttachPerformance(CPerformance* performance) {
  // Without a performance the engine forgets its module; with one it takes the
  // performance's MIDI module, or none when the performance has none.
  midiModule_ = performance != nullptr ? performance->ModuleByContextID(kMidiModuleContextID)
                                       : nullptr;
  LowerBusyCounters();
}

void CMidiEngine::Clear() {}

void CMidiEngine::AttachModule(CPerformance*, int32_t contextID) {
  if (!IsPartOrMasterSlot(contextID)) LowerBusyCounters();
}

void CMidiEngine::DetachModule(int32_t) {}

void CMidiEngine::ControllerOut(CParameter*, float) {}

void CMidiEngine::DispatchMidiEvent(uint32_t, int) {}

void CMidiEngine::PlayMidiFile(const Variant& path, int32_t, uint8_t flags) {
  filePath_.Assign(path);
  fileFlags_ = flags;
  playing = 1;
}

void CMidiEngine::StopMidiFile() { playing = 0; }

void CMidiEngine::AllNotesOff(int32_t, int32_t, uint32_t) {}
