#pragma once
#include "plugin/core/values/Variant.h"
#include "plugin/core/values/VariantArray.h"
#include "plugin/model/displays/CDisplayValue.h"

// A display that chooses a file or folder name of a mirror directory; the
// additional strings are shown before the scanned entries.
class CDisplayDirMapping : public CDisplayValue {
 public:
  static constexpr uint32_t kObjectType = kDirMappingType;
  static constexpr uint32_t kFileSearch = 1u << 0;
  static constexpr uint32_t kFolderSearch = 1u << 1;
  static constexpr uint32_t kAdditionalStrings = 1u << 12;

  CDisplayDirMapping();

  uint32_t GetObjectType() const override { return kObjectType; }
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;
  const char* GetTempDispatchName() const override { return "PepKivoDisplayDirMapping"; }

  bool Step(int32_t ticks, float speed, int32_t cursor) override;
  int FormatDisplayValue(char* buffer, int size) override;
  void SetParameter(CParameter* parameter) override;
  bool UpdateRangedValueFromParameter(int32_t index) override;
  bool UpdateParameterValueFromRanged(int32_t index) override;

  // Refills the scanned entries from the mirror directory Path.
  void Rescan();
  int32_t ChoiceCount() const;
  // The additional string or scanned entry at a position, or null.
  const Variant* Choice(int32_t position) const;

  static CPersistent* Create();

  Variant Path;
  uint32_t SearchFlags = kFileSearch;
  VariantArray Entries;  // run time, not stored
  Variant ExtensionFilter;
  VariantArray AdditionalStrings;
};
