#pragma once
// A bank of preset slots in a preset file. An emptied slot holds a preset
// after ClearAll, never a missing element.

#include <cstdint>

#include "plugin/core/objects/CPersistent.h"
#include "plugin/core/values/PtrArray.h"
#include "plugin/model/presets/PresetName.h"

class CPreset;
class WordStream;

class CPresetBank : public CPersistent {
 public:
  static constexpr uint32_t kObjectType = kObjectTypePresetBank;
  static constexpr uint32_t kWriteProtected = 0x80000000u;
  static constexpr int32_t kTocRowWords = 7;

  CPresetBank() = default;
  ~CPresetBank() override;

  uint32_t GetObjectType() const override { return kObjectType; }
  const char* GetTempDispatchName() const override { return "PepKivoPresetBank"; }

  void SetName(const uint32_t* text);
  const uint32_t* GetName() const { return name_; }
  void CopyNameFrom(const CPresetBank& other);

  int32_t PresetCount() const { return presets_.GetCount(); }
  CPreset* PresetAt(int32_t index) const;
  // Resizes the slots: new slots hold new empty presets, dropped ones are
  // deleted. Answers the count reached.
  int32_t SetPresetCount(int32_t n);
  // Appends a preset that the bank then owns; false when memory ran out.
  bool AddPreset(CPreset* preset);
  void ClearPresets();

  // Table-of-contents row: file position, 5 name words, flags word.
  void WriteTocEntry(WordStream& stream) const;
  static void WriteEmptyTocEntry(WordStream& stream);
  void ReadTocEntry(WordStream& stream);
  // The bank header of files without a table of contents: name as a string
  // variant, flags word.
  void ReadHeader(WordStream& stream);

  static CPersistent* Create();

  uint32_t Flags = 0;
  int32_t FilePosition = -1;

 private:
  PtrArray presets_{1};
  uint32_t name_[kPresetNameWords] = {};
};
