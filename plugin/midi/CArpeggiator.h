#pragma once
#include <cstdint>

#include "plugin/model/parameters/CModuleController.h"

class CModule;
class CParameter;

// A part's arpeggiator: binds itself to an arpeggiator module and hands its
// settings, notes and stops to the note generator's state block. The note
// generator lies outside this system, so without a state block only the
// binding, the base-note handler's note parameters and the release act.
class CArpeggiator : public CModuleController {
 public:
  static constexpr int kStateWords = 45;
  static constexpr int kNoteParameters = 8;
  static constexpr int32_t kStopCountdown = 50;

  // Binds to a module, or with none unbinds (answers 0).
  int Attach(CModule* module) override;
  void NoteIn(uint32_t word);
  void Stop();
  void Release();
  // Clock ticks of a rate value (1 outside 0 to 16).
  static uint32_t RateTicks(int32_t value);
  // Puts a note generator's state block in place (none in this system).
  void SetStateBlock(uint32_t* block) { stateBlock_ = block; }

  CModule* Module() const { return module_; }
  int32_t partIndex = 0;
  // Drops every reference to a parameter or module about to be destroyed.
  void Forget(const CParameter* parameter);
  void ForgetModule(const CModule* module);

  static const struct BindingRow* BindingTable();

 private:
  void Store(int index, uint32_t value) {
    if (stateBlock_ != nullptr) stateBlock_[index] = value;
  }
  void LookUpParameters();
  template <int W>
  int OnWord(CParameter* parameter);
  int OnNothing(CParameter*) { return 0; }
  int OnRate(CParameter* parameter);
  int OnSwing(CParameter* parameter);
  int OnBaseNote(CParameter* parameter);

  uint32_t* stateBlock_ = nullptr;
  CModule* module_ = nullptr;
  uint32_t noteToggle_ = 0;
  // A6EA0BA3, A6EA0BA4, 5C6F198E, 5C6F198F, 5C6F1990, E696F1B2.
  CParameter* parameters_[6] = {};
  CParameter* notes_[kNoteParameters] = {};
  int32_t stopCountdown_ = 0;
};
