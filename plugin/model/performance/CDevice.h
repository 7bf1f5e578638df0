#pragma once
#include "plugin/model/performance/CModule.h"

// A module that occupies a hardware DSP slot and loads its program there.
class CDevice : public CModule {
 public:
  static constexpr uint32_t kObjectType = 30;

  ~CDevice() override;

  uint32_t GetObjectType() const override { return kObjectType; }
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;
  const char* GetTempDispatchName() const override { return "PepKivoDevice"; }
  bool IsDevice() const override { return true; }
  void LoadDsp() override;

  bool LoadDspToSlot(int32_t slot);
  bool ReleaseSlot();

  static CPersistent* Create();

  // Index of the slot entry the device occupies; 0 for none.
  int32_t Slot = 0;
};
