#pragma once
// A counted array of variants. Elements are constructed empty and destroyed
// by clearing.

#include <cstdint>

#include "plugin/core/values/Variant.h"

class VariantArray {
 public:
  VariantArray() = default;
  ~VariantArray() { delete[] elements_; }
  VariantArray(const VariantArray&) = delete;
  VariantArray& operator=(const VariantArray&) = delete;

  int32_t GetCount() const { return count_; }
  Variant* GetAt(int32_t index) const {
    return index >= 0 && index < count_ ? &elements_[index] : nullptr;
  }

  // Appends a copy of value. When memory runs out the array stays as it was.
  bool Add(const Variant& value);
  // Sets the count, keeping the first elements. A count of 0 or less leaves an
  // empty array. When memory runs out nothing changes. Answers the count.
  int32_t SetSize(int32_t n);

  // The count, then each element.
  void Write(WordStream& stream) const;
  int Read(WordStream& stream) { return ReadAtDepth(stream, 0, 0); }
  int32_t GetStreamSize() const;

 private:
  friend class Variant;
  int ReadAtDepth(WordStream& stream, int depth, uint32_t reserve);

  Variant* elements_ = nullptr;
  int32_t count_ = 0;
};
