#pragma once
// Fixtures of the engine's tests: an engine installed as the global one, a
// performance to attach it to, and modules with parameters made by UUID.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/win32/mmtimer/MultimediaTimer.h"
#include "plugin/midi/CMidiEngine.h"
#include "plugin/midi/ControllerEventRing.h"
#include "plugin/midi/MidiDirectSink.h"
#include "plugin/midi/MidiUuid.h"
#include "plugin/model/parameters/CCallbackParameter.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/parameters/ParameterChangeQueue.h"
#include "plugin/model/parameters/ValueKinds.h"

// A parameter of range 0..127 keyed by UUID, added to a module: a callback
// parameter (the kind a controller binds) unless plain is set.
inline CParameter* AddUuidParameter(CModule* module, const char* uuid, int32_t value, uint32_t controller = 0,
                                    uint32_t controller2 = 0, bool plain = false) {
  CParameter* parameter = static_cast<CParameter*>(plain ? CParameter::Create() : CCallbackParameter::Create());
  const MidiUuid::Words words = MidiUuid::Parse(uuid);
  for (int i = 0; i < 4; ++i) parameter->Key.uuid[i] = words.w[i];
  ValueKinds::SetInteger(parameter->Value, value);
  parameter->RangeMin = 0;
  parameter->RangeMax = 127;
  parameter->MIDIController = controller;
  parameter->MIDIController2 = controller2;
  module->AddParameter(parameter);
  return parameter;
}

class MidiEngineTest : public ::testing::Test {
 protected:
  MidiEngineTest() : previous_(CMidiEngine::Install(&engine)) {
    ControllerEventRing::Reset();
    ParameterChangeQueue::Reset();
    MultimediaTimer::Set(0);
    MidiDirectSink::Set(&RecordDirect, this);
    performance = new CPerformance();
    midi = AddModule(CMidiEngine::kMidiModuleContextID);
  }
  ~MidiEngineTest() override {
    delete performance;
    MidiDirectSink::Set(nullptr, nullptr);
    CMidiEngine::Install(previous_);
  }

  CModule* AddModule(int32_t contextID) {
    auto* module = new CModule();
    module->SetContextID(contextID);
    performance->AppendModule(module);
    module->AttachToPerformance(performance);
    return module;
  }

  static CParameter* AddParameter(CModule* module, const char* uuid, int32_t value, uint32_t controller = 0,
                                  uint32_t controller2 = 0, bool plain = false) {
    return AddUuidParameter(module, uuid, value, controller, controller2, plain);
  }

  // The MIDI module's setting f of part p.
  CParameter* PartSetting(int p, int f, int32_t value) {
    char uuid[40];
    std::snprintf(uuid, sizeof uuid, "%08X-01F8-11D7-96E3-00A02442E774", 0xC733D920u + 8 * p + f);
    return AddParameter(midi, uuid, value);
  }

  static void Set(CParameter* parameter, int32_t value) {
    Variant v;
    ValueKinds::SetInteger(v, value);
    parameter->SetValue(v);  // runs the change handling, as a menu or MIDI does
  }

  std::vector<uint32_t> Ring(int part) {
    std::vector<uint32_t> words;
    uint32_t word;
    while (engine.Part(part).PopEvent(&word)) words.push_back(word);
    return words;
  }

  static void RecordDirect(void* context, int32_t part, uint32_t word) {
    static_cast<MidiEngineTest*>(context)->direct.push_back(static_cast<uint32_t>(part) << 24 | word);
  }

  CMidiEngine engine;
  CPerformance* performance = nullptr;
  CModule* midi = nullptr;
  // Direct words, with the part index in bits 24 to 31.
  std::vector<uint32_t> direct;

 private:
  CMidiEngine* previous_;
};
