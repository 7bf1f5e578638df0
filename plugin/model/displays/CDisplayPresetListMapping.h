#pragma once
#include "plugin/core/values/UuidRef.h"
#include "plugin/model/displays/CDisplayValue.h"

// A display that chooses a preset of a preset list: the parameter's value is
// a preset index in bank 0 of the list's first file.
class CDisplayPresetListMapping : public CDisplayValue {
 public:
  static constexpr uint32_t kObjectType = kPresetListMappingType;
  static constexpr uint32_t kWholePreset = 0xFFFF;

  uint32_t GetObjectType() const override { return kObjectType; }
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;
  const char* GetTempDispatchName() const override { return "PepKivoDisplayPresetListMapping"; }

  bool Step(int32_t ticks, float speed, int32_t cursor) override;
  int FormatDisplayValue(char* buffer, int size) override;
  void SetParameter(CParameter* parameter) override;
  bool UpdateRangedValueFromParameter(int32_t index) override;
  bool UpdateParameterValueFromRanged(int32_t index) override;

  uint32_t PresetListIndex() const { return IndexWord & 0xFFFF; }
  uint32_t PresetListParameterIndex() const { return IndexWord >> 16; }

  static CPersistent* Create();

  CPersistent* PresetList = nullptr;  // found at run time, not stored
  UuidRef ModuleKey;                  // all zero: the parameter's own module
  UuidRef DestinationParameterUUID;
  uint32_t IndexWord = 0;  // PresetListIndex low, PresetListParameterIndex high
};
