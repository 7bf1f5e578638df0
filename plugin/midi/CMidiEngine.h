#pragma once
#include <cstdint>

#include "plugin/core/values/Variant.h"
#include "plugin/midi/CMidiFilePlayer.h"
#include "plugin/midi/CMidiPart.h"
#include "plugin/midi/ControllerMap.h"
#include "plugin/model/parameters/CModuleController.h"

class CModule;
class CPerformance;
class CParameter;
struct BindingRow;

// The one global MIDI engine: four MIDI parts and a master, bound to the
// current performance's MIDI module (ContextID 124), whose parameters are its
// settings. It routes MIDI words to the parts' rings, arpeggiators and step
// sequencers, to the controller maps that set module parameters, to the clock
// follower that sets the tempo, and program changes to the ControllerEventRing.
// It reads time but schedules nothing, and owns nothing of the performance.
// The operations that the model calls are virtual so that a test can put a
// recording engine in its place.
class CMidiEngine : public CModuleController {
 public:
  static constexpr int32_t kMidiModuleContextID = 124;
  static constexpr int kParts = 4;
  static constexpr int kMasterSlot = 4;
  static constexpr int kBusyCounterCount = 5;
  static constexpr int kHistory = 32;
  static constexpr int kTempoReceivers = 16;
  static constexpr int kPerPartKinds = 6;

  CMidiEngine();
  ~CMidiEngine() override;

  virtual void AttachPerformance(CPerformance* performance);
  virtual void Clear();
  virtual void AttachModule(CPerformance* performance, int32_t contextID);
  virtual void DetachModule(int32_t contextID);
  virtual void ControllerOut(CParameter* parameter, float value);
  virtual void DispatchMidiEvent(uint32_t eventWord, int port);
  virtual void PlayMidiFile(const Variant& path, int32_t contextID, uint8_t flags);
  virtual void StopMidiFile();
  virtual void AllNotesOff(int32_t part, int32_t soundOff, uint32_t unused);

  void Reset();
  // Slot of a module: 0 to 3 a part, 4 the master, 5 an unassigned 110 or
  // 111, -1 a ContextID that the engine does not serve.
  int32_t PartOfContextID(int32_t contextID) const;

  // Controller map (ControllerMap.cpp).
  int RegisterController(CParameter* parameter, int32_t slot);
  int RebuildControllerMap(CPerformance* performance, int32_t contextID, int32_t slot);
  void ControllerIn(uint32_t word, int32_t slot);
  bool IsPerPartMasterParameter(const CParameter* parameter) const;

  // Settings (MidiEngineSettings.cpp).
  void SetPartSetting(int32_t part, int32_t setting, int32_t value);
  void SetPartMode(int32_t part, int32_t mode);
  void AssignModuleToPart(int32_t k, int32_t value);
  static const BindingRow* BindingTable();

  // Clock and tempo (MidiClock.cpp).
  void TrackMidiClock();
  void RestartInternalClock();
  void PushTempo(bool fromClock);
  void AddTempoParameters(CModule* module);
  void RemoveTempoParameters(CModule* module);
  static uint32_t TempoIncrement44100(double tempo);
  static uint32_t TempoIncrement48000(double tempo);
  // The timer's millisecond count in samples at 44100 Hz, modulo 2^32.
  static uint32_t TimeInSamples();

  // A parameter or module is being destroyed: every reference goes.
  void ForgetParameter(const CParameter* parameter);
  void ForgetModule(const CModule* module);

  CModule* MidiModule() const { return midiModule_; }
  // The MIDI file that PlayMidiFile was given last, and its flag byte.
  const Variant& MidiFilePath() const { return filePath_; }
  uint8_t MidiFileFlags() const { return fileFlags_; }
  int32_t MidiFileChannel() const { return fileChannel_; }
  const CMidiFilePlayer& FilePlayer() const { return player_; }
  int32_t BusyCounter(int index) const;
  CMidiPart& Part(int index) { return *parts_[index & 3]; }
  const ControllerMap& Map(int slot) const { return maps_[slot]; }
  double Tempo() const { return tempo_; }
  int32_t TempoReceiverCount() const { return tempoReceiverCount_; }
  CParameter* TempoReceiver(int i) const { return tempoReceivers_[i]; }
  int32_t MasterChannel() const { return masterChannel_; }
  int32_t MasterPort() const { return masterPort_; }
  int32_t ClockSyncMode() const { return clockSyncMode_; }
  int32_t Assignment(int k) const { return assignment_[k & 1]; }
  CParameter* PerPartMasterParameter(int kind, int part) const { return perPart_[kind][part]; }

  // Non-zero while a MIDI file plays; the display's play/stop command reads it.
  uint32_t playing = 0;

  // The engine of the running plug-in; null before set-up and after unload.
  static CMidiEngine* Global();
  // Built by the plug-in's set-up, destroyed by its exit handler.
  static void CreateGlobal();
  static void DestroyGlobal();
  // Puts another engine in place (tests); answers the one that was there.
  static CMidiEngine* Install(CMidiEngine* engine);

 protected:
  // While a part's counter is above 0 (the master's not 0) the dispatch
  // skips it; rebuilds and setting changes raise their slot's counter.
  int32_t busy_[kBusyCounterCount] = {};

 private:
  void LowerBusyCounters();
  void EmptyMaps();
  CModule* ModuleOfMidiPerformance(int32_t contextID) const;
  CPerformance* MidiPerformance() const;
  void SendControllerWord(int32_t slot, uint32_t word);

  // Handlers of the engine's binding table.
  int OnMasterPort(CParameter* parameter);
  template <int N>
  int OnStoredSetting(CParameter* parameter);
  template <int N>
  int OnStoredFlag(CParameter* parameter);
  int OnMasterChannel(CParameter* parameter);
  int OnNothing(CParameter*) { return 0; }
  int OnInputFlags(CParameter* parameter);
  int OnControllerOutput(CParameter* parameter);
  int OnClockSync(CParameter* parameter);
  int OnTempoWhole(CParameter* parameter);
  int OnTempoHundredths(CParameter* parameter);
  template <int P>
  int OnPartStoredSetting(CParameter* parameter);
  template <int P>
  int OnPartStoredFlag(CParameter* parameter);
  template <int P, int F>
  int OnPartSetting(CParameter* parameter);
  template <int K>
  int OnAssignment(CParameter* parameter);

  CModule* midiModule_ = nullptr;
  Variant filePath_;
  CMidiFilePlayer player_;
  double history_[kHistory] = {};
  double historySum_ = 0.0;
  double tempo_ = 120.0;
  int32_t historyIndex_ = 0;
  uint32_t lastClockTime_ = 0;
  ControllerMap maps_[kBusyCounterCount];
  CMidiPart* parts_[kParts] = {};
  int32_t masterChannel_ = 15;
  int32_t masterPort_ = 0;
  int32_t storedSettings_[6] = {};
  uint8_t storedFlags_[2] = {};
  uint32_t inputFlags_ = 1;
  int32_t controllerOutput_ = 1;
  int32_t clockSyncMode_ = 0;
  int32_t fileChannel_ = 16;
  uint8_t fileFlags_ = 0;
  CParameter* tempoReceivers_[kTempoReceivers] = {};
  int32_t tempoReceiverCount_ = 0;
  CParameter* perPart_[kPerPartKinds][kParts] = {};
  // Clock settle state: survives Reset.
  double referenceTempo_ = 120.0;
  double candidateTempo_ = 0.0;
  int32_t candidateCount_ = 0;
  int32_t averaging_ = 0;
  int32_t settled_ = 0;
  CParameter* tempoWhole_ = nullptr;
  CParameter* tempoHundredths_ = nullptr;
  int32_t assignment_[2] = {-1, -1};
};
