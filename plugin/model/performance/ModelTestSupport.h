/*
 * Lets a test see which calls the model makes, by logging them as strings that can be compared in
 * order. The engine recorder puts itself in place of the installed engine for its lifetime and
 * still passes calls on to the base class, so the normal behaviour remains. The display recorder
 * only logs and answers from plain fields that a test can set. Two small helpers build the integer
 * and text values to feed in.
 */
#pragma once
// Helpers shared by the model's tests.
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/core/values/Variant.h"
#include "plugin/midi/CMidiEngine.h"
#include "plugin/model/parameters/ValueKinds.h"

// An engine that records the calls the model makes on it, in order.
class RecordingMidiEngine : public CMidiEngine {
 public:
  // Install hands back the engine it replaces, and the destructor puts that one back, so nested
  // recorders must end in reverse order. previous_ is declared after the two vectors, which
  // therefore exist before the engine is installed.
  RecordingMidiEngine() : previous_(CMidiEngine::Install(this)) {}
  ~RecordingMidiEngine() override { CMidiEngine::Install(previous_); }

  void AttachPerformance(CPerformance* performance) override {
    // The entry is written before the base class runs, so calls that it makes in turn appear after
    // this one.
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
    // Kept apart from the text log: the nth value here belongs to the nth "ControllerOut" in
    // calls.
    controllerValues.push_back(value);
    CMidiEngine::ControllerOut(parameter, value);
  }

  std::vector<std::string> calls;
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

#include "plugin/core/objects/CPersistent.h"
#include "plugin/model/displays/PerformanceDisplay.h"

// A display that records what the model asks of it; its stored body is only
// the chunk list. Every instance writes into one shared log.
class RecordingDisplay : public CPersistent, public PerformanceDisplay {
 public:
  // A log passed in must outlive the display, whose destructor still writes "deleted" to it.
  explicit RecordingDisplay(std::vector<std::string>* log = nullptr) : log_(log != nullptr ? log : &SharedLog()) {}
  ~RecordingDisplay() override { log_->push_back("deleted"); }

  static std::vector<std::string>& SharedLog() {
    // Lives until the program ends, so entries of earlier tests remain unless a test clears it.
    static std::vector<std::string> log;
    return log;
  }
  static CPersistent* Create() { return new RecordingDisplay(); }

  uint32_t GetObjectType() const override { return 7; }
  void BeginUpdate() override { log_->push_back("BeginUpdate"); }
  void EndUpdate() override { log_->push_back("EndUpdate"); }
  void NotifyPresetRestored(CPersistent*) override { log_->push_back("NotifyPresetRestored"); }
  void NotifyParameterChanged(CParameter*) override { log_->push_back("NotifyParameterChanged"); }
  void UnwatchParameter(CParameter*) override { log_->push_back("UnwatchParameter"); }
  CModule* CurrentModule() override { return currentModule; }
  void ShowStartPage() override { log_->push_back("ShowStartPage"); }
  void Attach(CPerformance*, CPersistent*) override { log_->push_back("Attach"); }
  void ResetCurrentPage() override { log_->push_back("ResetCurrentPage"); }
  void GoToPage(int32_t pageId, int32_t, uint32_t) override { log_->push_back("GoToPage " + std::to_string(pageId)); }
  int32_t SelectControllerModule(int32_t contextID) override {
    log_->push_back("SelectControllerModule " + std::to_string(contextID));
    return contextID;
  }
  void RequestRedraw() override { log_->push_back("RequestRedraw"); }
  void SetPanelEnabled(uint32_t flag) override {
    log_->push_back("SetPanelEnabled " + std::to_string(flag));
    panelEnabled = flag;
  }
  // Answers with the last flag set and leaves no log entry, as does CurrentModule.
  uint32_t IsPanelEnabled() override { return panelEnabled; }

  CModule* currentModule = nullptr;
  uint32_t panelEnabled = 1;

 private:
  std::vector<std::string>* log_;
};
