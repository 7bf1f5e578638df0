#pragma once
#include <cstdint>

#include "plugin/core/Variant.h"
#include "plugin/model/CModuleController.h"

class CModule;
class CPerformance;
class CParameter;

// The one global MIDI engine. The data model and the menus reach it only
// through the operations below; none of them answers anything that a caller
// uses and none can fail in a way that a caller sees. The engine holds the
// attached performance's MIDI module (ContextID 124) and owns nothing of the
// performance. The operations are virtual so that a test can put a recording
// engine in its place.
class CMidiEngine : public CModuleController {
 public:
  static constexpr int32_t kMidiModuleContextID = 124;
  static constexpr int kBusyCounterCount = 5;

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

  CModule* MidiModule() const { return midiModule_; }
  // The MIDI file that PlayMidiFile was given last, and its flag byte.
  const Variant& MidiFilePath() const { return filePath_; }
  uint8_t MidiFileFlags() const { return fileFlags_; }
  int32_t BusyCounter(int index) const;
  void SetControllerOutputEnabled(bool on) { controllerOutput_ = on; }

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
  // Raised by the engine's parts while they must not be fed; every attach
  // lowers each by one.
  int32_t busy_[kBusyCounterCount] = {};

 private:
  void LowerBusyCounters();
  static bool IsPartOrMasterSlot(int32_t contextID);

  CModule* midiModule_ = nullptr;
  bool controllerOutput_ = true;
  Variant filePath_;
  uint8_t fileFlags_ = 0;
};
