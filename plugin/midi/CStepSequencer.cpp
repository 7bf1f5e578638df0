/*
 * Plays a pattern of up to 16 steps, transposed by the key that is held. Parameter handlers bound
 * through BindingTable write the settings, and Recompute derives the cycle length from them. KeyIn
 * counts held keys and calls Start on a press and Stop when the last key goes. NoteOn and NoteOff
 * build the MIDI words, which leave through Send and the part's output ring. Each step remembers
 * its sounding key and channel, so its release matches its start even after the transposition has
 * changed.
 */
#include "plugin/midi/CStepSequencer.h"

#include <cmath>
#include <utility>

#include "plugin/midi/CMidiPart.h"
#include "plugin/midi/MidiUuid.h"
#include "plugin/midi/ParameterValues.h"
#include "plugin/model/parameters/BindingTable.h"

using MidiUuid::Parse;

namespace {

// The rates come in groups of three: a value, two thirds of it and one and a half times it, as in
// 768, 512, 1152. The next group starts at half the value. The index comes from a parameter, so
// reordering would change what a stored setting means.
constexpr double kRates[30] = {768, 512, 1152, 384, 256, 576, 192, 128, 288, 96, 64, 144, 48, 32, 72,
                               24,  16,  36,   12,  8,   18,  6,   4,   9,   3,  2,  4.5, 1.5, 1.0, 2.25};
constexpr double kCycleUnits[6] = {48, 24, 12, 6, 3, 1.5};
// Distances from the base note, so the first step plays the pressed key itself and the second
// seven semitones above it.
constexpr int32_t kDefaultIntervals[CStepSequencer::kSteps] = {0, 7, 12, 3, 10, 17, -2, 5, 12, -7, 0, 7, 5, 3, 2, -2};
constexpr int32_t kReleaseVelocity = 100;

int32_t Limit(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

constexpr BindingRow Row(MidiUuid::Words u, ControllerHandler handler) {
  return BindingRow{{u.w[0], u.w[1], u.w[2], u.w[3]}, handler};
}

// Position is the step number here and in the three tables below: FillSteps pairs entry 5 with the
// handler compiled for step 5. Swapping two entries would make a parameter drive the wrong step.
constexpr MidiUuid::Words kLengthUuids[CStepSequencer::kSteps] = {
    Parse("2BD23B86-5D15-41EA-A771-ABD7AF5A89CE"),
    Parse("3D05D1F9-6A6A-4F44-9273-B106434A7FD4"),
    Parse("E0BD8995-22B7-4BF4-B27E-00FCA4B8A104"),
    Parse("979182A5-6259-4899-BC30-B5A235B85B9B"),
    Parse("CD8E4E9A-8FFD-4612-96FD-5098954E7BB2"),
    Parse("5F1DFE48-AD5A-48E1-81A5-E48B8A946E0F"),
    Parse("786376C0-3416-443F-A227-9DA79457A05E"),
    Parse("A62FAE6A-E821-4427-8722-81793D48D39A"),
    Parse("5588C70D-830F-499F-8605-970A6CC891A8"),
    Parse("434FCD7C-6CFA-4011-8ABF-32F7ADEB05BD"),
    Parse("831D112B-8103-4643-901E-97F0ABB500A7"),
    Parse("F4138865-D469-48E1-A126-EBE3839FC0BB"),
    Parse("3FBAB686-CBD5-4058-ABA8-49B12B973D44"),
    Parse("277CFC99-EB18-4884-B6E4-56A3F1A0BA58"),
    Parse("5DB9955E-CA77-44C7-A07E-F00476EDCFDF"),
    Parse("726E3A7B-7169-48C3-9BD7-D2C7C2F04AEB")
};
constexpr MidiUuid::Words kGateUuids[CStepSequencer::kSteps] = {
    Parse("C33D4F48-203E-4C3C-8DE4-7FF9914B81D9"),
    Parse("59B74A06-87B7-44BC-86A1-970AF9EF4990"),
    Parse("EB5397AA-8879-4061-9C1D-0C0E27C3A5F4"),
    Parse("B2EC6884-1DA4-47F7-A4F7-055EE64FB882"),
    Parse("C60792C6-266A-49EA-BBE8-0BAA2E5BBF26"),
    Parse("C6892121-2F42-46E0-8F17-C0AAE5102BB4"),
    Parse("591888E6-5E56-4985-82A8-C56F8BD5F8C2"),
    Parse("C29F5F66-4EA0-4DD1-8D9E-C9DB65917876"),
    Parse("4B802FCF-8468-4862-8AB1-5CE0AFBBEF1E"),
    Parse("0EFBD12B-7D75-4219-859C-7F8D5E4B7FC0"),
    Parse("9C8FC950-2059-4BB0-A1BA-B339B2544B76"),
    Parse("50ABF756-D417-4155-B190-3AF3C68238F7"),
    Parse("C269DB98-48E4-464E-956E-92EF4FCFBD20"),
    Parse("6AA535AC-F71E-4AF4-B717-F98AC01AB3DA"),
    Parse("E0C2CDC9-9B15-466B-A8EE-C301B61A1011"),
    Parse("DB1932E9-6921-49C0-92CF-48A2C571CB18")
};
constexpr MidiUuid::Words kNoteUuids[CStepSequencer::kSteps] = {
    Parse("9333A20D-6418-44E5-9E3E-6BDE50069923"),
    Parse("DD1853A3-5CAF-4C17-8B56-9EB9ACD6E3A6"),
    Parse("1E4EBE24-1DC3-49C6-9078-1A07E0C3E80F"),
    Parse("66242063-8502-4E29-9785-8F162760A31B"),
    Parse("865FE068-953E-4752-B9BB-B3D81D2FD859"),
    Parse("C50F8D04-2D91-42DF-BC70-49D4CEE7304A"),
    Parse("E6839093-4A48-4CAC-A1E6-AA5F34A36871"),
    Parse("76608272-2109-4F63-AADE-7EA08407DA43"),
    Parse("FEFE81FF-3316-4028-83EF-50D91B2F7022"),
    Parse("206C1CB5-3F39-417E-AEB2-09CFBE7D0A2F"),
    Parse("3AB0B498-D6AF-4657-8262-40D6CF899971"),
    Parse("FBE27AD9-AFD8-4242-8496-61E686D15E31"),
    Parse("A6621F6F-FBC8-4FC5-89EB-0616BF7A00B6"),
    Parse("D87D1E00-DB34-4A00-8420-92A4316CEC57"),
    Parse("4A46F2A6-1DA0-4F7D-919C-382E27FE2CF8"),
    Parse("1BF2ADC0-542D-4345-9477-3DE75249B3F4")
};
constexpr MidiUuid::Words kVelocityUuids[CStepSequencer::kSteps] = {
    Parse("507C94C1-A134-452B-8F9C-EF1653388481"),
    Parse("82F07A6A-063F-4180-A0FA-2F63AF76FF7F"),
    Parse("851073DC-4CA3-48F2-B1AE-670303AFC803"),
    Parse("D700C48B-21A1-4F45-8A41-CBFC21637031"),
    Parse("327E34BB-DA04-4B25-B265-CD1AD7D6D7BF"),
    Parse("6D93E1E6-728C-49F8-825E-A6464859238D"),
    Parse("15477979-FE57-48BF-88F5-EEE1837BDB20"),
    Parse("37FD1874-E23A-469F-B55A-32F336ACCC82"),
    Parse("8713173E-BD0C-428A-A81F-29F30850ED33"),
    Parse("564A610D-08DB-4897-8CCD-B0EF3FBF02A8"),
    Parse("CE0E8B97-E487-4996-911A-17B4AAA3AD59"),
    Parse("E7E4D3FB-1A5F-4468-920E-7090120E84EB"),
    Parse("54E3EA32-0F64-4EE3-8355-DBDABD3B2E85"),
    Parse("C8F9C2D6-80E5-47CD-96D2-E51D11F08F9D"),
    Parse("522803B1-2C25-4322-943F-FA1E82333BDB"),
    Parse("434853A2-9253-4B31-9FCB-F1E13466FDA2")
};

}  // namespace

CStepSequencer::CStepSequencer(CMidiPart* part) : part_(part) {
  // Notes are stored as absolute keys, base note included. NoteOn adds the transposition, which
  // has the base note taken off, so the interval remains.
  for (int i = 0; i < kSteps; ++i) steps[i].note = baseNote + kDefaultIntervals[i];
  Recompute();
}

// Clamping keeps the lookup inside the table: -3 reads 768 and 40 reads 2.25.
double CStepSequencer::Rate(int32_t index) { return kRates[Limit(index, 0, 29)]; }

template <int S>
int CStepSequencer::OnLength(CParameter* parameter) {
  // The step number is a template argument because a handler receives nothing but the parameter.
  // The lower limit of 1 keeps each step from having no duration, and the length enters the cycle
  // sum, hence the recompute.
  steps[S].length = Limit(ParameterValues::Int(parameter), 1, 96);
  Recompute();
  return 0;
}

template <int S>
int CStepSequencer::OnGate(CParameter* parameter) {
  // A percentage of the step's duration. Start reads it when it computes gateTime, so no recompute
  // is needed.
  steps[S].gate = Limit(ParameterValues::Int(parameter), 0, 100);
  return 0;
}

template <int S>
int CStepSequencer::OnNote(CParameter* parameter) {
  // Stored without a limit; NoteOn checks the key after transposition and leaves the step silent
  // if it falls outside 0 to 127.
  steps[S].note = ParameterValues::Int(parameter);
  return 0;
}

template <int S>
int CStepSequencer::OnVelocity(CParameter* parameter) {
  // Also stored without a limit; NoteOn sends the low seven bits.
  steps[S].velocity = ParameterValues::Int(parameter);
  return 0;
}

int CStepSequencer::OnCycleCount(CParameter* parameter) {
  cycleCount = ParameterValues::Int(parameter);
  Recompute();
  return 0;
}

int CStepSequencer::OnCycleUnit(CParameter* parameter) {
  cycleUnitIndex = ParameterValues::Int(parameter);
  Recompute();
  return 0;
}

int CStepSequencer::OnCycleMode(CParameter* parameter) {
  cycleMode = ParameterValues::Int(parameter);
  Recompute();
  return 0;
}

int CStepSequencer::OnStoredSetting(CParameter* parameter) {
  storedSetting = ParameterValues::Int(parameter);
  return 0;
}

int CStepSequencer::OnActiveSteps(CParameter* parameter) {
  // At least one step stays active, so KeyIn's test for 0 does not trip on a value set here.
  activeSteps = Limit(ParameterValues::Int(parameter), 1, kSteps);
  Recompute();
  return 0;
}

int CStepSequencer::OnRate(CParameter* parameter) {
  rateIndex = Limit(ParameterValues::Int(parameter), 0, 29);
  Recompute();
  return 0;
}

int CStepSequencer::OnBaseNote(CParameter* parameter) {
  // The steps keep their notes. The new base counts from the next key press, when KeyIn computes
  // the transposition.
  baseNote = Limit(ParameterValues::Int(parameter), 0, 127);
  return 0;
}

int CStepSequencer::OnRetrigger(CParameter* parameter) {
  retrigger = ParameterValues::Int(parameter) != 0;
  return 0;
}

int CStepSequencer::OnLatch(CParameter* parameter) {
  // Stop is where the flag is read, so a change takes effect at the next stop and does not end
  // notes now sounding.
  latch = ParameterValues::Int(parameter) != 0;
  return 0;
}

namespace {

// The four rows of one step kind, steps 0 to 15, as one run of the table.
template <typename F, size_t... I>
void FillSteps(BindingRow* out, const MidiUuid::Words* uuids, F handlerOf, std::index_sequence<I...>) {
  ((out[I] = Row(uuids[I], handlerOf(std::integral_constant<int, static_cast<int>(I)>{}))), ...);
}

}  // namespace

const BindingRow* CStepSequencer::BindingTable() {
  using S = CStepSequencer;
  // The table is a function-local static, so it is built once, on the first call, and the returned
  // pointer stays valid afterwards.
  struct Table {
    // Seven general rows, 4 x 16 step rows, two switches and the closing row with a null handler
    // make 74. A new parameter needs a larger size as well as its row.
    BindingRow rows[74];
    Table() {
      auto h = [](int (S::*f)(CParameter*)) { return static_cast<ControllerHandler>(f); };
      BindingRow* r = rows;
      *r++ = Row(Parse("0490CCCC-7832-4316-A546-93977020CC2A"), h(&S::OnCycleCount));
      *r++ = Row(Parse("58BDD1C7-08FA-4462-95B1-7528E4F31F0A"), h(&S::OnCycleUnit));
      *r++ = Row(Parse("AB9EEA00-B124-45E7-BBCA-B0231DF86F7A"), h(&S::OnCycleMode));
      *r++ = Row(Parse("A339792D-DB99-4F36-A8B8-F99A87717821"), h(&S::OnStoredSetting));
      *r++ = Row(Parse("C674D5D3-98D7-4ED1-90A5-29BDB06F098C"), h(&S::OnActiveSteps));
      *r++ = Row(Parse("EB3E8065-06E5-4644-A14A-CF64EBAEA373"), h(&S::OnRate));
      *r++ = Row(Parse("3D0DC0D2-4665-448A-9C8D-C9CDB67F4F6B"), h(&S::OnBaseNote));
      // The sequence turns 0 to 15 into compile-time constants, which the lambdas need to name
      // handlers such as OnLength<3>.
      const auto steps = std::make_index_sequence<kSteps>{};
      FillSteps(r, kLengthUuids, [&](auto i) { return h(&S::OnLength<decltype(i)::value>); }, steps);
      r += kSteps;
      FillSteps(r, kGateUuids, [&](auto i) { return h(&S::OnGate<decltype(i)::value>); }, steps);
      r += kSteps;
      FillSteps(r, kNoteUuids, [&](auto i) { return h(&S::OnNote<decltype(i)::value>); }, steps);
      r += kSteps;
      FillSteps(r, kVelocityUuids, [&](auto i) { return h(&S::OnVelocity<decltype(i)::value>); }, steps);
      r += kSteps;
      *r++ = Row(Parse("F6E119B1-76B1-4DA4-8F39-C219BF15AECE"), h(&S::OnRetrigger));
      *r++ = Row(Parse("18E475EA-791F-4126-A381-2640376CF3DF"), h(&S::OnLatch));
      *r = BindingRow{{0, 0, 0, 0}, nullptr};
    }
  };
  static const Table table;
  return table.rows;
}

// A null module is stored and nothing else changes, so the settings keep their last values.
// Otherwise the flag holds back Recompute while parameters are being bound, and one call
// afterwards works from the complete set instead of a half-loaded one.
int CStepSequencer::Attach(CModule* module) {
  module_ = module;
  if (module == nullptr) return 0;
  bindingInProgress = true;
  BindCallbackParameters(module, BindingTable(), true);
  bindingInProgress = false;
  Recompute();
  return 0;
}

void CStepSequencer::Recompute() {
  if (bindingInProgress) return;
  const double rate = Rate(rateIndex);
  // With a cycle mode set, the length is count times unit, so 4 units of 48 give 192 whatever the
  // steps hold.
  if (cycleMode != 0) {
    // Indexes outside the setting's range take the nearest unit.
    cycleLength = cycleCount * kCycleUnits[Limit(cycleUnitIndex, 0, 5)];
  } else {
    // Otherwise the active steps decide: four steps of length 2 at rate 24 give 8 x 24 = 192.
    int64_t sum = 0;
    for (int i = 0; i < Limit(activeSteps, 1, kSteps); ++i) sum += steps[i].length;
    cycleLength = static_cast<double>(sum) * rate;
  }
  // The rest adjusts a running pattern, so it is left out when no key is held or the latch waits
  // at -1.
  if (heldKeys > 0) {
    if (position > 0.0) {
      // Whole rate units are taken off and the remainder is kept: position 50 at rate 24 becomes
      // 2. The pattern returns to its first step without losing its place inside the unit.
      const double n = std::trunc(position / rate);
      currentStep = 0;
      position = position - n * rate;
    } else {
      // At the very start the end mark is set one rate unit before the cycle's end, at 168 for a
      // length of 192 and rate 24.
      cycleEndMark = cycleLength - rate;
      cycleEndPending = 1;
    }
  }
}

void CStepSequencer::Start() {
  cycleEndMark = 0.0;
  currentStep = 0;
  position = 0.0;
  // The step time must come first because the gate is a share of it: length 2 at rate 24 gives 48,
  // and a gate of 50 gives 24.
  stepTime = steps[0].length * Rate(rateIndex);
  gateTime = steps[0].gate * stepTime * 0.01;
  NoteOn(0);
}

void CStepSequencer::NoteOn(int step) {
  Step& s = steps[step & (kSteps - 1)];
  // With base note 60, pressing 64 gives transposition 4, and a step note of 67 sounds as 71. The
  // sum is taken in 64 bits because step notes have no limit.
  const int64_t key = static_cast<int64_t>(transposition) + s.note;
  if (key < 0 || key > 127) return;
  // The channel is saved with the step, since lastKeyChannel may change before the release.
  s.channel = lastKeyChannel;
  Send(static_cast<uint32_t>(0x90 | (s.channel & 15)) << 16 | static_cast<uint32_t>(key) << 8 |
       (static_cast<uint32_t>(s.velocity) & 0x7F));
  s.soundingKey = static_cast<int32_t>(key);
}

void CStepSequencer::NoteOff(int step) {
  Step& s = steps[step & (kSteps - 1)];
  // A negative soundingKey means nothing to release, so repeated calls send one note off and no
  // more.
  if (s.soundingKey < 0) return;
  Send(static_cast<uint32_t>(0x80 | (s.channel & 15)) << 16 | static_cast<uint32_t>(s.soundingKey & 0x7F) << 8 |
       kReleaseVelocity);
  s.soundingKey = -1;
}

void CStepSequencer::Send(uint32_t word) {
  if (part_ != nullptr) part_->Output(word, true);
}

void CStepSequencer::Stop() {
  stepTime = gateTime = cycleEndMark = position = 0.0;
  currentStep = 0;
  cycleEndPending = 0;
  // With the latch on, -1 marks that the next press starts a pattern which outlives its key.
  heldKeys = latch ? -1 : 0;
  // Every step is checked, not just the current one, so no step is left sounding. Silent steps
  // send nothing.
  for (int i = 0; i < kSteps; ++i) NoteOff(i);
}

void CStepSequencer::KeyIn(uint32_t word) {
  if (activeSteps == 0) return;
  // The channel is noted before the kind is tested, so other messages arriving here update it too.
  lastKeyChannel = static_cast<int32_t>((word >> 16) & 15);
  const uint32_t kind = (word >> 20) & 7;
  if (kind >= 2) return;
  const int32_t key = static_cast<int32_t>((word >> 8) & 0x7F);
  const bool noteOn = kind == 1 && (word & 0x7F) != 0;
  if (noteOn) {
    const bool latched = heldKeys == -1;
    // The marker is cleared before counting, so the first press counts as 1 and starts the
    // pattern.
    if (latched) heldKeys = 0;
    transposition = key - baseNote;
    ++heldKeys;
    if (retrigger) {
      // The sounding step is released before Start moves currentStep back to 0. Without retrigger,
      // a further key changes the transposition and the pattern runs on.
      if (heldKeys > 1) NoteOff(currentStep);
      Start();
    } else if (heldKeys == 1) {
      Start();
    }
    // The extra count stands for the latch: one press makes 2 and its release leaves 1, so the
    // pattern goes on until Stop is called from elsewhere.
    if (latched) ++heldKeys;
    return;
  }
  // A release that arrives with the count at 0 or -1 gives 0 instead of going lower, and the Stop
  // below restores -1 if the latch is on.
  heldKeys = heldKeys > 0 ? heldKeys - 1 : 0;
  if (heldKeys == 0) {
    NoteOff(currentStep);
    Stop();
  }
}
