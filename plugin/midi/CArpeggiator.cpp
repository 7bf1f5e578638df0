/*
 * Turns the parameter changes of one bound module into words of a state block. BindingTable pairs
 * parameter UUIDs with handlers, and each handler reads the changed value and passes it, converted
 * where needed, to Store, which drops it while no block is set. NoteIn and Stop write to the same
 * block from the playing side. Attach runs the binding first and then refreshes the cached
 * parameter pointers through which OnBaseNote and Release write back to the module. Those pointers
 * are not owned, so Forget and ForgetModule must run before their targets are destroyed.
 */
#include "plugin/midi/CArpeggiator.h"

#include "plugin/midi/MidiUuid.h"
#include "plugin/midi/ParameterValues.h"
#include "plugin/model/parameters/BindingTable.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/UuidKeys.h"

using MidiUuid::Parse;

namespace {

constexpr BindingRow Row(MidiUuid::Words u, ControllerHandler handler) {
  return BindingRow{{u.w[0], u.w[1], u.w[2], u.w[3]}, handler};
}

// The zero first word is a placeholder that WithFirst replaces; the other three words are shared
// by the whole group of UUIDs.
constexpr MidiUuid::Words Group2700(uint32_t first) {
  return MidiUuid::WithFirst(Parse("00000000-2700-11D6-96E3-00A02442E774"), first);
}
constexpr MidiUuid::Words Group2788(uint32_t first) {
  return MidiUuid::WithFirst(Parse("00000000-2788-11D6-96E3-00A02442E774"), first);
}
constexpr MidiUuid::Words Group31D7(uint32_t first) {
  return MidiUuid::WithFirst(Parse("00000000-31D7-11D7-8778-90E2D55F0B23"), first);
}

constexpr MidiUuid::Words kOwnParameters[6] = {
    Parse("A6EA0BA3-4366-11D7-96E3-00A02442E774"), Parse("A6EA0BA4-4366-11D7-96E3-00A02442E774"),
    Parse("5C6F198E-320C-11D7-96E3-00A02442E774"), Parse("5C6F198F-320C-11D7-96E3-00A02442E774"),
    Parse("5C6F1990-320C-11D7-96E3-00A02442E774"), Parse("E696F1B2-31D7-11D7-8778-90E2D55F0B23"),
};
// These two are positions in kOwnParameters, so reordering that array means changing them as well.
constexpr int kClearedOnRelease = 2;  // 5C6F198E
constexpr int kZeroedOnRelease = 5;   // E696F1B2

// The order is significant: the entry at index i receives the base note plus i.
constexpr MidiUuid::Words kNoteUuids[CArpeggiator::kNoteParameters] = {
    Parse("76D702EF-F756-4FB6-9BF0-B5073206C7AC"), Parse("77BE040B-FD8C-48EE-9B76-F75960A19FC5"),
    Parse("C4BA433D-AC24-4980-9667-2384C74BB3DF"), Parse("F313D65A-B350-4FDE-AAC8-4E88133D06D7"),
    Parse("71AFA653-ADF9-41C8-AE31-447886E3C52C"), Parse("7CE0C59C-E145-4D12-ACB1-A4ABE931E58B"),
    Parse("A342C004-070A-469B-BE4E-922FA6C17AE1"), Parse("C54A2C45-F93D-4D13-95E7-C5C2BAD09707"),
};

// Indexed by the rate setting. The values do not fall steadily (index 5 gives 32, index 6 gives
// 36), so the order must stay as it is.
constexpr uint32_t kRateTicks[17] = {384, 192, 96, 72, 48, 32, 36, 24, 16, 18, 12, 8, 9, 6, 4, 3, 2};

// State block words of the settings.
constexpr int kStopWord = 1;
constexpr int kBaseNoteWord = 7;
// Words 7, 8, 11 and 21 have no OnWord row in the table, while word 1 is written both by Stop and
// by the row of E696F1B3.
constexpr int kNoteWord = 8;
constexpr int kRateWord = 11;
constexpr int kSwingWord = 21;

}  // namespace

// Stores the value word unconverted. Store does not check its index, so W must stay below
// kStateWords; the highest in the table is 44.
template <int W>
int CArpeggiator::OnWord(CParameter* parameter) {
  Store(W, ParameterValues::Word(parameter));
  return 0;
}

const BindingRow* CArpeggiator::BindingTable() {
  using A = CArpeggiator;
  // Casts a CArpeggiator member pointer to the common handler type, which makes the resulting
  // handler valid on CArpeggiator objects alone.
  auto h = [](int (A::*f)(CParameter*)) { return static_cast<ControllerHandler>(f); };
  // Built at the first call and shared by all instances, so binding and unbinding see the same
  // rows. The row with the null handler ends the table.
  static const BindingRow table[] = {
      Row(Group2700(0xBC99FD7B), h(&A::OnRate)),
      Row(Group2700(0xBC99FD7C), h(&A::OnWord<36>)),
      Row(Group2700(0xBC99FD7D), h(&A::OnWord<39>)),
      Row(Group2700(0xBC99FD7E), h(&A::OnWord<40>)),
      Row(Group2700(0xBC99FD7F), h(&A::OnWord<41>)),
      Row(Group2700(0xBC99FD80), h(&A::OnWord<13>)),
      Row(Group2700(0xBC99FD81), h(&A::OnWord<12>)),
      Row(Group2700(0xBC99FD82), h(&A::OnWord<14>)),
      Row(Group2700(0xBC99FD83), h(&A::OnWord<42>)),
      Row(Group2700(0xBC99FD84), h(&A::OnWord<43>)),
      Row(Group2700(0xBC99FD85), h(&A::OnWord<38>)),
      Row(Group2700(0xBC99FD86), h(&A::OnWord<37>)),
      Row(Group2700(0xBC99FD87), h(&A::OnWord<17>)),
      Row(Group2700(0xBC99FD88), h(&A::OnWord<44>)),
      Row(Group2700(0xBC99FD89), h(&A::OnWord<29>)),
      Row(Group2700(0xBC99FD8A), h(&A::OnWord<30>)),
      Row(Group2700(0xBC99FD8B), h(&A::OnWord<24>)),
      Row(Group2700(0xBC99FD8C), h(&A::OnWord<25>)),
      Row(Group2700(0xBC99FD8D), h(&A::OnWord<26>)),
      Row(Group2700(0xBC99FD8E), h(&A::OnWord<15>)),
      Row(Group2700(0xBC99FD8F), h(&A::OnWord<16>)),
      Row(Group2700(0xBC99FD94), h(&A::OnWord<22>)),
      Row(Group2700(0xBC99FD95), h(&A::OnWord<23>)),
      Row(Group2700(0xBC99FD96), h(&A::OnWord<18>)),
      Row(Group2700(0xBC99FD97), h(&A::OnWord<19>)),
      Row(Group2700(0xBC99FD98), h(&A::OnWord<20>)),
      Row(Group2700(0xBC99FD99), h(&A::OnSwing)),
      Row(Group2700(0xBC99FD9A), h(&A::OnWord<31>)),
      Row(Group2700(0xBC99FD9B), h(&A::OnWord<32>)),
      Row(Group2700(0xBC99FD9C), h(&A::OnWord<33>)),
      Row(Group2700(0xBC99FD9D), h(&A::OnWord<34>)),
      Row(Group2700(0xBC99FD9E), h(&A::OnWord<35>)),
      Row(Group2788(0x60C7082F), h(&A::OnWord<10>)),
      Row(Group2788(0x60C70830), h(&A::OnWord<28>)),
      Row(Group2788(0x60C70831), h(&A::OnWord<6>)),
      Row(Group2788(0x60C70835), h(&A::OnNothing)),
      Row(Group31D7(0xE696F1AC), h(&A::OnNothing)),
      Row(Group31D7(0xE696F1AD), h(&A::OnWord<9>)),
      Row(Group31D7(0xE696F1AE), h(&A::OnNothing)),
      Row(Group31D7(0xE696F1B2), h(&A::OnWord<0>)),
      Row(Group31D7(0xE696F1B3), h(&A::OnWord<1>)),
      Row(Group31D7(0xE696F1B4), h(&A::OnWord<4>)),
      Row(Group31D7(0xE696F1B5), h(&A::OnWord<5>)),
      Row(Group31D7(0xE696F1B6), h(&A::OnWord<2>)),
      Row(Group31D7(0xE696F1B7), h(&A::OnWord<3>)),
      Row(Parse("5C6F198E-320C-11D7-96E3-00A02442E774"), h(&A::OnNothing)),
      Row(Parse("5C6F198F-320C-11D7-96E3-00A02442E774"), h(&A::OnNothing)),
      Row(Parse("5C6F1990-320C-11D7-96E3-00A02442E774"), h(&A::OnNothing)),
      Row(Parse("A6EA0BA3-4366-11D7-96E3-00A02442E774"), h(&A::OnNothing)),
      Row(Parse("A6EA0BA4-4366-11D7-96E3-00A02442E774"), h(&A::OnNothing)),
      Row(Parse("60C70832-2788-11D6-96E3-00A02442E774"), h(&A::OnBaseNote)),
      Row(Parse("BEFE7425-3B12-4249-A815-3B4DB45D295E"), h(&A::OnWord<27>)),
      BindingRow{{0, 0, 0, 0}, nullptr},
  };
  return table;
}

// The range test guards the table read, and the fallback of 1 means that no input gives 0 ticks.
uint32_t CArpeggiator::RateTicks(int32_t value) {
  return value >= 0 && value <= 16 ? kRateTicks[value] : 1;
}

// Answers the ticks where the other handlers answer 0: a value of 3 stores 72 in word 11 and
// returns 72.
int CArpeggiator::OnRate(CParameter* parameter) {
  const uint32_t ticks = RateTicks(ParameterValues::Int(parameter));
  Store(kRateWord, ticks);
  return static_cast<int>(ticks);
}

int CArpeggiator::OnSwing(CParameter* parameter) {
  // In 64 bits: a large setting must not wrap before the division.
  const int64_t v = ParameterValues::Int(parameter);
  // Scales by 480/441 and drops the fraction: 441 becomes 480, and 100 becomes 108 (48000 / 441 =
  // 108.8).
  Store(kSwingWord, static_cast<uint32_t>(v * 480 / 441));
  return 0;
}

// Spreads one value over eight parameters: 60 gives them 60 to 67.
int CArpeggiator::OnBaseNote(CParameter* parameter) {
  const int32_t v = ParameterValues::Int(parameter);
  Store(kBaseNoteWord, static_cast<uint32_t>(v));
  for (int i = 0; i < kNoteParameters; ++i) {
    // A module may lack some of the note parameters, so each is tested. The sum is made in 64 bits
    // because v + i could overflow an int32_t near its upper end.
    if (notes_[i] != nullptr) ParameterValues::SetAndSend(notes_[i], static_cast<int32_t>(static_cast<int64_t>(v) + i));
  }
  return 0;
}

// A null module clears the cached pointers and returns without calling the binding functions.
int CArpeggiator::Attach(CModule* module) {
  module_ = module;
  if (module == nullptr) {
    for (CParameter*& p : parameters_) p = nullptr;
    for (CParameter*& p : notes_) p = nullptr;
    return 0;
  }
  // The base-note handler runs during the binding with the references of the
  // previous binding; only then are this module's looked up.
  BindCallbackParameters(module, BindingTable(), true);
  // Reads module_, so it depends on the assignment at the top of this method.
  LookUpParameters();
  return 0;
}

void CArpeggiator::LookUpParameters() {
  for (int i = 0; i < 6; ++i) parameters_[i] = ParameterValues::Own(module_, kOwnParameters[i].w);
  for (int i = 0; i < kNoteParameters; ++i) notes_[i] = ParameterValues::Find(module_, kNoteUuids[i].w);
}

void CArpeggiator::NoteIn(uint32_t word) {
  if (stateBlock_ == nullptr) return;
  // Bit 31 alternates from note to note, so the same word sent twice still changes the block:
  // 0x903C64 is followed by 0x80903C64. This needs words whose own bit 31 is clear.
  stateBlock_[kNoteWord] = word | noteToggle_;
  noteToggle_ ^= 0x80000000u;
}

void CArpeggiator::Stop() {
  if (stateBlock_ == nullptr) return;
  stateBlock_[kStopWord] = 1;
  stopCountdown_ = kStopCountdown;
}

// The write to E696F1B2 goes through its bound handler and so also puts 0 in state word 0; the
// other parameter's value is stored directly.
void CArpeggiator::Release() {
  if (parameters_[kZeroedOnRelease] != nullptr) ParameterValues::SetAndSend(parameters_[kZeroedOnRelease], 0);
  if (parameters_[kClearedOnRelease] != nullptr) ParameterValues::StoreDirectly(parameters_[kClearedOnRelease], 0);
}

// Clears the matching slots but keeps the binding to the module; later writes skip the empty
// slots.
void CArpeggiator::Forget(const CParameter* parameter) {
  for (CParameter*& p : parameters_)
    if (p == parameter) p = nullptr;
  for (CParameter*& p : notes_)
    if (p == parameter) p = nullptr;
}

void CArpeggiator::ForgetModule(const CModule* module) {
  if (module_ == module) Attach(nullptr);
}
