#pragma once
// A stored set of values, one per parameter of a preset list, in the list's
// parameter order. Its stored forms are the value array and the value array
// as a difference against a reference preset; presets reach files only
// through these, never through the object stream's Read and Write.

#include <cstdint>

#include "plugin/core/objects/CPersistent.h"
#include "plugin/core/values/VariantArray.h"

class CPresetList;
class WordStream;

class CBasicPreset : public CPersistent {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeBasicPreset;

  CBasicPreset() = default;
  ~CBasicPreset() override = default;

  uint32_t GetObjectType() const override { return kObjectType; }
  const char* GetTempDispatchName() const override { return "PepKivoBasicPreset"; }

  virtual bool CompareWithList(CPresetList* list);
  virtual void StoreFromList(CPresetList* list);
  virtual void RestoreToList(CPresetList* list);
  // Each answers the value count read or written.
  virtual int32_t ReadValues(WordStream& stream);
  virtual int32_t WriteValues(WordStream& stream);
  virtual int32_t ReadValuesDelta(WordStream& stream);
  virtual int32_t WriteValuesDelta(WordStream& stream, const CBasicPreset* reference);
  virtual void Clear();

  // The values become deep copies of the other's.
  void Assign(const CBasicPreset& other);

  // Words of the value array form, and of the difference form against a
  // reference (null: against nothing).
  int32_t GetStreamSize() const;
  int32_t GetDeltaStreamSize(const CBasicPreset* reference) const;

  int32_t ValueCount() const { return values_.GetCount(); }
  Variant* ValueAt(int32_t index) const { return values_.GetAt(index); }
  VariantArray& Values() { return values_; }

  static CPersistent* Create();

  // Words of mask for a difference of n values.
  static int32_t MaskWords(int32_t n) { return n > 0 ? (n + 31) / 32 : 0; }

 protected:
  // Whether value i stands in the reference (its mask bit in a difference).
  bool SameAsReference(int32_t index, const CBasicPreset* reference) const;

  VariantArray values_;
};

// A preset's values for one external list of its preset list.
class CExternalPreset : public CBasicPreset {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeExternalPreset;

  uint32_t GetObjectType() const override { return kObjectType; }
  const char* GetTempDispatchName() const override { return "PepKivoExternalPreset"; }

  static CPersistent* Create();
};
