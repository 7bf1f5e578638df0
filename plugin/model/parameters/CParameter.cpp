/*
 * Keeps a parameter's value in step with its DSP links, the script, the MIDI engine and its
 * display object, and stores it in a word stream. Setting a value refreshes the display, while
 * Send passes the value outwards to DSP, script and MIDI in that order. Input from MIDI takes its
 * own path through taper and range and does not go back to the MIDI engine. Write puts out the
 * fields in the order in which Read takes them, so the two must change together.
 */
#include "plugin/model/parameters/CParameter.h"

#include <algorithm>

#include <new>

#include "plugin/core/objects/CoreError.h"
#include "plugin/core/objects/ObjectStream.h"
#include "plugin/core/streams/WordStream.h"
#include "plugin/core/values/WordString.h"
#include "plugin/midi/CMidiEngine.h"
#include "plugin/model/displays/CDisplayBase.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/parameters/CallbackInstrument.h"
#include "plugin/model/parameters/ParameterChangeQueue.h"
#include "plugin/model/displays/PerformanceDisplay.h"
#include "plugin/core/objects/ChunkList.h"
#include "plugin/model/performance/StreamBounds.h"
#include "plugin/model/parameters/ValueKinds.h"

using namespace ValueKinds;

namespace {

// Integer values of units 1 and 2 are scaled on their way to the DSP.
constexpr float kUnit1DspFactor = 1.088435f;
constexpr float kUnit2DspFactor = 0.91875f;

// Copies a stored name into a fixed word-packed field; a value that is not a
// string leaves the field empty, a longer text is cut.
void ReadNameField(WordStream& stream, uint32_t* field, int chars) {
  Variant text;
  text.Read(stream);
  // Four characters share a word, so 16 characters clear 4 words. Clearing comes first because
  // nothing is copied for a value that is not a string.
  for (int i = 0; i < chars / 4; ++i) field[i] = 0;
  if (IsString(text)) WordStrCopy(field, text.GetPayload(), 0, chars);
}

void WriteNameField(WordStream& stream, const uint32_t* field, int chars) {
  Variant text;
  text.SetString(field, chars);
  text.Write(stream);
}

}  // namespace

CParameter::CParameter() = default;

CParameter::~CParameter() {
  // PostValue hands the queue a bare pointer to this object, so its entries must go before the
  // object does.
  ParameterChangeQueue::Purge(this);
  // Also when deleted without its module's detach (a script's DeleteParameter).
  if (CMidiEngine* engine = CMidiEngine::Global()) engine->ForgetParameter(this);
  if (DisplayObject != nullptr) {
    DisplayObject->Delete();
    DisplayObject = nullptr;
  }
  // The performance is reached through Owner, so a watched parameter must be deleted while its
  // module still exists or after Owner was set to null.
  if ((Flags & kWatched) != 0) {
    if (CPerformance* performance = OwnerPerformance()) {
      if (PerformanceDisplay* display = performance->MenuDisplay()) display->UnwatchParameter(this);
    }
  }
}

CPersistent* CParameter::Create() { return new (std::nothrow) CParameter(); }

// Both MIDI directions take this shape through ParameterTaper, so a curve bit changed here affects
// input and output alike.
TaperShape CParameter::Taper() const {
  TaperShape shape;
  shape.curve = Flags & kRangedCurveMask;
  shape.invertInput = (Flags & kInvertInput) != 0;
  shape.invertOutput = (Flags & kInvertOutput) != 0;
  shape.intensity = Intensity;
  return shape;
}

double ParameterTaper(const CParameter& parameter, float x, int inverse) {
  return TaperCurve(parameter.Taper(), x, inverse);
}

CPerformance* CParameter::OwnerPerformance() const {
  return Owner != nullptr ? Owner->OwnerPerformance() : nullptr;
}

// The parameter owns its display object. Passing the one already held must not delete it, hence
// the comparison.
void CParameter::SetDisplayObject(CDisplayBase* display) {
  if (DisplayObject != nullptr && DisplayObject != display) DisplayObject->Delete();
  DisplayObject = display;
}

int CParameter::Read(WordStream& stream) {
  CUnresolvedParameter::Read(stream);
  uint32_t words[5] = {};
  stream.ReadWords(words, 5);
  Flags = words[0];
  RangeMin = static_cast<int32_t>(words[1]);
  RangeMax = static_cast<int32_t>(words[2]);
  Intensity = FloatFromBits(words[3]);
  MIDIController = words[4];
  // A controller word with bit 31 set announces words that this reader passes
  // over; they are kept so that a save writes them back where they were.
  ControllerWords.clear();
  if ((MIDIController & 0x80000000u) != 0) {
    // The announced count is held to the words left: 0x80000005 with 3 words left keeps 3. The
    // second resize then cuts the list to what was really read.
    const uint32_t left = static_cast<uint32_t>(std::max(stream.GetWordsLeft(), 0));
    ControllerWords.resize(std::min(MIDIController & 0x7FFFFFFFu, left));
    if (!ControllerWords.empty())
      ControllerWords.resize(static_cast<size_t>(
          std::max(stream.ReadWords(ControllerWords.data(), static_cast<int32_t>(ControllerWords.size())), 0)));
  }
  MIDIController2 = 0;
  stream.ReadWord(&MIDIController2);
  // Stored links are dropped: a performance's links come from its DSP mapping file.
  uint32_t linkCount = 0;
  // The pairs still have to be passed over, or the names behind them would be read from link
  // words.
  if (stream.ReadWord(&linkCount) == 1) SkipWordPairs(stream, linkCount);
  ReadNameField(stream, Name, kNameChars);
  ReadNameField(stream, ShortName, kShortNameChars);
  // Deletes the old display object before its successor is read. The new one is only stored here;
  // SyncDisplay ties it to the parameter.
  SetDisplayObject(nullptr);
  DisplayObject = ReadDisplayObject(stream);
  return 1;
}

void CParameter::Write(WordStream& stream) {
  CUnresolvedParameter::Write(stream);
  // A controller word with bit 31 set announces the words kept behind it.
  const bool announces = (MIDIController & 0x80000000u) != 0;
  // The count comes from the words kept, not from the one read, so that the two agree in the file:
  // 0x80000005 with 3 words kept is written as 0x80000003.
  const uint32_t controller = announces ? 0x80000000u | static_cast<uint32_t>(ControllerWords.size()) : MIDIController;
  const uint32_t words[5] = {Flags, static_cast<uint32_t>(RangeMin), static_cast<uint32_t>(RangeMax),
                             FloatBits(Intensity), controller};
  stream.WriteWords(words, 5);
  if (announces && !ControllerWords.empty())
    stream.WriteWords(ControllerWords.data(), static_cast<int32_t>(ControllerWords.size()));
  stream.WriteWord(&MIDIController2);
  DspLinks.Write(stream);
  WriteNameField(stream, Name, kNameChars);
  WriteNameField(stream, ShortName, kShortNameChars);
  WriteObject(stream, DisplayObject);
}

// Refreshes the display but sends nothing; callers that want the DSP, script and MIDI to follow
// use SetValueAndSend.
void CParameter::SetValue(const Variant& value) {
  CUnresolvedParameter::SetValue(value);
  RefreshDisplay();
}

int CParameter::SetValueAndSend(const Variant& value) {
  SetValue(value);
  return Send();
}

bool CParameter::IsEqual(const Variant& value) {
  // With a preset list as display, an integer means a position in that list, so it is compared
  // with the display's position and not with Value. SetFromUser reads integers in the same way.
  if (DisplayObject != nullptr && DisplayObject->GetObjectType() == kPresetListMappingType &&
      IsIntegerScalar(value)) {
    return static_cast<int32_t>(ValueWord(value)) == DisplayObject->RangedValue;
  }
  return CUnresolvedParameter::IsEqual(value);
}

void CParameter::OnChanged() {
  if ((Flags & kWatched) == 0) return;
  if (CPerformance* performance = OwnerPerformance()) {
    if (PerformanceDisplay* display = performance->MenuDisplay()) display->NotifyParameterChanged(this);
  }
}

void CParameter::SetFromUser(const Variant& value) {
  if ((Flags & kFrozen) != 0) return;
  if (DisplayObject != nullptr && DisplayObject->GetObjectType() == kPresetListMappingType) {
    if (IsIntegerScalar(value)) {
      DisplayObject->RangedValue = static_cast<int32_t>(ValueWord(value));
      // Here the display derives Value from the position, the reverse of RefreshDisplay, which
      // derives the position from Value.
      DisplayObject->UpdateParameterValueFromRanged(-1);
    }
    Send();
    return;
  }
  // The base method is followed by Send, so the value reaches DSP, script and MIDI after the
  // display shows it.
  CUnresolvedParameter::SetFromUser(value);
  RefreshDisplay();
  Send();
}

void CParameter::SyncDisplay() {
  if (DisplayObject != nullptr) DisplayObject->SetParameter(this);
}

void CParameter::SetWatched(void*) { Flags |= kWatched; }

int CParameter::Send() {
  SendToDsp();
  NotifyScript();
  SendToMidi();
  return 1;
}

void CParameter::RefreshDisplay() {
  if (DisplayObject != nullptr) DisplayObject->UpdateRangedValueFromParameter(-1);
}

// The scaled number exists only in out; Value keeps the unscaled one. An integer 100 of unit 2
// becomes 91.875 before its conversion back to an integer. Values that are not integers pass
// unscaled even with unit 1 or 2.
void CParameter::ValueForDsp(Variant& out) const {
  const uint32_t unit = Unit();
  if (IsIntegerScalar(Value) && (unit == 1 || unit == 2)) {
    const float factor = unit == 1 ? kUnit1DspFactor : kUnit2DspFactor;
    const float product = static_cast<float>(static_cast<int32_t>(ValueWord(Value))) * factor;
    SetInteger(out, SaturateToInt32(product));
    return;
  }
  out.Assign(Value);
}

void CParameter::SendToDsp() {
  Variant value;
  ValueForDsp(value);
  DspLinks.SendValue(value);
}

void CParameter::NotifyScript() {
  if ((Flags & kDisableSend2PC) != 0) return;
  CallSetParameterOnCallbackInstrument(this, Owner);
}

void CParameter::SendToMidi() {
  if (MIDIController == 0) return;
  // The differences are taken in double because a range such as -1 to 0x7FFFFFFF does not fit into
  // an int32_t.
  const double span = static_cast<double>(RangeMax) - static_cast<double>(RangeMin);
  const double offset = static_cast<double>(static_cast<int32_t>(ValueWord(Value))) - RangeMin;
  // An empty range gives 0/0 or x/0; the taper clamps either to an end.
  const float x = static_cast<float>(offset / span);
  // The last argument asks for the inverse taper, undoing the forward one that SetFromMidi applies
  // with 0.
  const float y = static_cast<float>(ParameterTaper(*this, x, 1));
  if (CMidiEngine* engine = CMidiEngine::Global()) engine->ControllerOut(this, y);
}

// Assigns Value directly, so neither the display nor OnChanged is run here. The DSP gets the value
// at once, while the queue is given the parameter and its value word.
int CParameter::PostValue(const Variant& value) {
  Value.Assign(value);
  SendToDsp();
  ParameterChangeQueue::Push(this, ValueWord(Value));
  return 1;
}

void CParameter::SetFromMidi(int32_t value, bool fourteenBit) {
  // Controllers drive integer parameters only; other values are left alone.
  if (!IsIntegerScalar(Value)) return;
  float x;
  // The two halves are scaled apart so that the middle and the top are both met exactly: 64 gives
  // 0.5 and 127 gives 63/126 + 0.5 = 1, likewise 8192 and 16383 with fourteen bits. The taper is
  // not applied in this mode.
  if ((Flags & kSymetric) != 0) {
    const float v = static_cast<float>(value);
    if (fourteenBit)
      x = value < 8192 ? v / 16384.0f : (v - 8192.0f) / 16382.0f + 0.5f;
    else
      x = value < 64 ? v / 128.0f : (v - 64.0f) / 126.0f + 0.5f;
  } else {
    const float scale = fourteenBit ? 1.0f / 16383.0f : 1.0f / 127.0f;
    x = static_cast<float>(ParameterTaper(*this, static_cast<float>(value) * scale, 0));
  }
  const float min = static_cast<float>(RangeMin);
  const float max = static_cast<float>(RangeMax);
  int32_t result;
  // Stretches x over one step more than the range, so that the top value gets its share of the
  // controller's travel. In a range of 0 to 3, y is 4x, and any x above 0.75 gives 3.
  if ((Flags & kMIDIEqualize) != 0) {
    const float y = x * (max - min + 1.0f) + min;
    if (y > max) result = RangeMax;
    else if (y < min) result = RangeMin;
    else result = SaturateToInt32(y);
  } else {
    // Rounds to the nearest value by moving y half a step away from zero before the conversion. In
    // a range of 0 to 10, a y below 0.5 gives 0 and one above 9.5 gives 10.
    const float y = x * (max - min) + min;
    if (y - 0.5f < min) result = RangeMin;
    else if (y + 0.5f > max) result = RangeMax;
    else result = SaturateToInt32(y < 0.0f ? y - 0.5f : y + 0.5f);
  }
  // Neighbouring controller positions often land on the same value; stopping here spares the DSP
  // and the script the repeats.
  if (static_cast<uint32_t>(result) == ValueWord(Value)) return;
  SetValueWord(Value, static_cast<uint32_t>(result));
  // These steps stand in place of Send, which would also run SendToMidi and hand the incoming
  // change back to the MIDI engine.
  SendToDsp();
  NotifyScript();
  RefreshDisplay();
  OnChanged();
}

bool CParameter::HasLinkKind15() const {
  for (uint32_t i = 0; i < DspLinks.GetCount(); ++i) {
    if (DspLinks.GetLinks()[i].dsp == 15) return true;
  }
  return false;
}
