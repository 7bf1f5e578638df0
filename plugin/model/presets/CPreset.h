#pragma once
// A preset as banks and preset files hold it: values for the parameters of
// its preset list, one external preset per external list of that list, a
// name, a category word and the position of its chunk in its preset file.

#include <cstdint>

#include "plugin/core/values/PtrArray.h"
#include "plugin/model/presets/CBasicPreset.h"
#include "plugin/model/presets/PresetName.h"

class CExternalPreset;

class CPreset : public CBasicPreset {
 public:
  static constexpr uint32_t kObjectType = kObjectTypePreset;
  static constexpr uint32_t kCategoryMask = 0xFFFF;
  // The values and external presets are in memory.
  static constexpr uint32_t kLoaded = 0x10000;
  static constexpr int32_t kEntryWords = 7;

  CPreset();
  ~CPreset() override;

  uint32_t GetObjectType() const override { return kObjectType; }
  const char* GetTempDispatchName() const override { return "PepKivoPreset"; }

  bool CompareWithList(CPresetList* list) override;
  void StoreFromList(CPresetList* list) override;
  void RestoreToList(CPresetList* list) override;
  int32_t ReadValues(WordStream& stream) override;
  int32_t ReadValuesDelta(WordStream& stream) override;
  void Clear() override;
  virtual void ReadHeader(WordStream& stream);

  void SetName(const uint32_t* text);
  const uint32_t* GetName() const { return name_; }
  int32_t NameLength() const { return PresetNameLength(name_); }
  CPreset& Assign(const CPreset& other);
  // An emptied slot: no file position, no name, no values, category 0.
  void ClearAll();

  void WriteHeader(WordStream& stream) const;
  static void SkipHeader(WordStream& stream);
  // The full form: header, values, external presets. (The object stream's
  // Write of CPersistent stays as it is, so this has a name of its own.)
  void WriteFull(WordStream& stream);
  // Reads the full form whatever Loaded says; answers the new category word.
  uint32_t ReadWithHeader(WordStream& stream);
  // The relative form against a reference preset.
  void WriteDelta(WordStream& stream, const CPreset* reference);
  void ReadDeltaWithHeader(WordStream& stream);

  using CBasicPreset::GetStreamSize;
  using CBasicPreset::GetDeltaStreamSize;
  // Words of WriteFull; 0 when the name is required and empty.
  int32_t GetStreamSize(bool nameRequired) const;
  // Words of WriteDelta plus the reference index word of a relative chunk; 0
  // when the name is required and empty.
  int32_t GetDeltaStreamSize(bool nameRequired, const CPreset* reference) const;
  // The candidate whose difference form is strictly shorter than the full
  // form (the shortest, the earliest of equals), or null.
  const CPreset* FindBestReference(const CPreset* const* candidates, int32_t count) const;

  // Slot entry of a bank chunk: file position, 5 name words, category word.
  void WriteEntry(WordStream& stream) const;
  static void WriteEmptyEntry(WordStream& stream);
  void ReadEntry(WordStream& stream);

  int32_t ExternalPresetCount() const { return externals_.GetCount(); }
  CExternalPreset* ExternalPresetAt(int32_t index) const;
  // Resizes the external presets (new ones empty, dropped ones deleted).
  int32_t SetExternalPresetCount(int32_t n);

  bool IsLoaded() const { return (Category & kLoaded) != 0; }
  uint32_t CategoryNumber() const { return Category & kCategoryMask; }

  static CPersistent* Create();

  int32_t FilePosition = -1;
  uint32_t Category = 0;

 private:
  void ReadExternalValues(WordStream& stream);

  PtrArray externals_{1};
  uint32_t name_[kPresetNameWords] = {};
};
