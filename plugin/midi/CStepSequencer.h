#pragma once
#include <cstdint>

#include "plugin/model/parameters/CModuleController.h"

class CMidiPart;
class CModule;
class CParameter;

// A part's 16-step sequencer: a pattern set by a step-sequencer module's
// parameters, started by the first held key (transposed by the key's
// distance from the base note) and stopped by the release of the last.
// Starting sounds step 0 and prepares the run's timing; nothing here
// advances a running pattern over time.
class CStepSequencer : public CModuleController {
 public:
  static constexpr int kSteps = 16;

  struct Step {
    int32_t note;
    int32_t velocity = 127;
    int32_t channel = 0;
    int32_t length = 1;
    int32_t gate = 75;
    int32_t soundingKey = -1;
  };

  explicit CStepSequencer(CMidiPart* part);

  // Binds to a module, or with none unbinds (answers 0).
  int Attach(CModule* module) override;
  void KeyIn(uint32_t word);
  void Start();
  void Stop();
  void Recompute();
  void NoteOn(int step);
  void NoteOff(int step);
  void Send(uint32_t word);

  static const struct BindingRow* BindingTable();
  static double Rate(int32_t index);

  CModule* Module() const { return module_; }
  void ForgetModule(const CModule* module) {
    if (module_ == module) module_ = nullptr;
  }

  Step steps[kSteps];
  int32_t heldKeys = 0;
  int32_t storedSetting = 1;
  int32_t activeSteps = 12;
  int32_t baseNote = 80;
  int32_t transposition = 0;
  double cycleEndMark = 0.0;
  double cycleLength = 0.0;
  double stepTime = 0.0;
  double gateTime = 0.0;
  double position = 0.0;
  int32_t rateIndex = 19;
  int32_t currentStep = 0;
  int32_t lastKeyChannel = 0;
  int32_t partIndex = 0;
  int32_t cycleMode = 0;
  int32_t cycleUnitIndex = 0;
  int32_t cycleCount = 1;
  int32_t cycleEndPending = 0;
  bool bindingInProgress = false;
  bool retrigger = false;
  bool latch = false;

 private:
  int32_t ClampedStep(int32_t index) const;
  template <int S>
  int OnLength(CParameter* parameter);
  template <int S>
  int OnGate(CParameter* parameter);
  template <int S>
  int OnNote(CParameter* parameter);
  template <int S>
  int OnVelocity(CParameter* parameter);
  int OnCycleCount(CParameter* parameter);
  int OnCycleUnit(CParameter* parameter);
  int OnCycleMode(CParameter* parameter);
  int OnStoredSetting(CParameter* parameter);
  int OnActiveSteps(CParameter* parameter);
  int OnRate(CParameter* parameter);
  int OnBaseNote(CParameter* parameter);
  int OnRetrigger(CParameter* parameter);
  int OnLatch(CParameter* parameter);

  CMidiPart* part_;
  CModule* module_ = nullptr;
};
