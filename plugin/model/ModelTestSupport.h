/*
 * Supplies an engine that notes each overridden call before passing it on to the base engine, and
 * short builders for integer and text values. The recorder installs itself when constructed and
 * puts the previous engine back when destroyed, so nested recorders must end in the reverse order
 * of their creation.
 */
#pragma once
// Helpers shared by the model's tests.
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/core/Variant.h"
#include "plugin/midi/CMidiEngine.h"
#include "plugin/model/ValueKinds.h"

// An engine that records the calls the model makes on it, in order.
class RecordingMidiEngine : public CMidiEngine {
 public:
  RecordingMidiEngine() : previous_(CMidiEngine::Install(this)) {}
  ~RecordingMidiEngine() override { CMidiEngine::Install(previous_); }

  void AttachPerformance(CPerformance* performance) override {
    // A detach by null gets a text of its own, so a test can tell it from a real attach.
    calls.push_back(performance != nullptr ? "AttachPerformance" : "AttachPerformance(none)");
    CMidiEngine::AttachPerformance(performance);
  }
  void Clear() override {
    calls.push_back("Clear");
    CMidiEngine::Clear();
  }
  void AttachModule(CPerformance* performance, int32_t contextID) override {
    calls.push_back("AttachModule " + std::to_string(contextID));
    CMidiEngine::AttachModule(performance, contextID);
  }
  void DetachModule(int32_t contextID) override {
    calls.push_back("DetachModule " + std::to_string(contextID));
    CMidiEngine::DetachModule(contextID);
  }
  void ControllerOut(CParameter* parameter, float value) override {
    calls.push_back("ControllerOut");
    controllerValues.push_back(value);
    CMidiEngine::ControllerOut(parameter, value);
  }

  std::vector<std::string> calls;
  // The entries in calls carry no value; the nth "ControllerOut" there belongs to the nth value
  // here.
  std::vector<float> controllerValues;

 private:
  CMidiEngine* previous_;
};

inline Variant IntValue(int32_t value) {
  Variant v;
  ValueKinds::SetInteger(v, value);
  return v;
}

inline Variant TextValue(const char* text) {
  Variant v;
  v.SetCString(text);
  return v;
}
