#pragma once
#include <cstdint>
#include <vector>

#include "plugin/core/objects/CDspLinkList.h"
#include "plugin/model/parameters/CUnresolvedParameter.h"
#include "plugin/model/parameters/ParameterTaper.h"

class CDisplayBase;
class CPerformance;

// One value of a module with everything that moves it between the DSP (its
// links), the driving script (the "CBSetParameter" callback), the MIDI engine
// (controller words, taper and range) and the front-panel menus (its display
// value object and the display's watch list).
class CParameter : public CUnresolvedParameter {
 public:
  static constexpr uint32_t kObjectType = 28;

  // Bits of Flags.
  static constexpr uint32_t kRangedCurveMask = 0x1F;
  static constexpr uint32_t kInvertInput = 1u << 5;
  static constexpr uint32_t kInvertOutput = 1u << 6;
  static constexpr uint32_t kSync = 1u << 7;
  static constexpr uint32_t kUnitShift = 8;
  static constexpr uint32_t kUnitMask = 0xFFu << kUnitShift;
  static constexpr uint32_t kDisableSend2PC = 1u << 16;
  static constexpr uint32_t kQueueDuplicates = 1u << 17;
  static constexpr uint32_t kPurged = 1u << 18;
  static constexpr uint32_t kMIDIEqualize = 1u << 20;
  static constexpr uint32_t kSymetric = 1u << 21;
  static constexpr uint32_t kNotComparable = 1u << 22;
  static constexpr uint32_t kWatched = 1u << 29;
  static constexpr uint32_t kFrozen = 1u << 30;

  static constexpr int kNameChars = 16;
  static constexpr int kShortNameChars = 8;

  CParameter();
  ~CParameter() override;

  uint32_t GetObjectType() const override { return kObjectType; }
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;
  const char* GetTempDispatchName() const override { return "PepKivoParameter"; }

  CParameter* Resolved() override { return this; }
  void SetValue(const Variant& value) override;
  int SetValueAndSend(const Variant& value) override;
  bool IsEqual(const Variant& value) override;
  void OnChanged() override;
  void SetFromUser(const Variant& value) override;
  void SyncDisplay() override;
  virtual void SetWatched(void* menuItem);
  virtual int Send();

  void RefreshDisplay();
  void SendToDsp();
  // The value as it goes to the DSP: integers of units 1 and 2 scaled.
  void ValueForDsp(Variant& out) const;
  void NotifyScript();
  void SendToMidi();
  int PostValue(const Variant& value);
  void SetFromMidi(int32_t value, bool fourteenBit);
  bool HasLinkKind15() const;

  uint32_t Unit() const { return (Flags & kUnitMask) >> kUnitShift; }
  TaperShape Taper() const;
  // The performance that owns this parameter's module, or null.
  CPerformance* OwnerPerformance() const;
  // Replaces the display object (deleting the old one) without binding it.
  void SetDisplayObject(CDisplayBase* display);

  static CPersistent* Create();

  uint32_t Flags = 0;
  int32_t RangeMin = 0;
  int32_t RangeMax = 0x7FFFFFFF;
  float Intensity = 100.0f;
  uint32_t MIDIController = 0;
  // The words that a controller word with bit 31 set announces, kept as read
  // (no more than the stream held) and written back after it.
  std::vector<uint32_t> ControllerWords;
  uint32_t MIDIController2 = 0;
  CDspLinkList DspLinks;
  uint32_t Name[kNameChars / 4] = {};
  uint32_t ShortName[kShortNameChars / 4] = {};
  CDisplayBase* DisplayObject = nullptr;
};

// The parameter's own taper curve (its curve, mirrors and intensity).
double ParameterTaper(const CParameter& parameter, float x, int inverse);
