#pragma once
// A stored variant: the persistent form of one value. Its body is the
// variant in stream form alone, without a chunk list.

#include "plugin/core/objects/CPersistent.h"
#include "plugin/core/values/Variant.h"

class CValueHolder : public CPersistent {
 public:
  uint32_t GetObjectType() const override;
  // Reads the variant; answers what the variant's read answers (0 when
  // memory ran out).
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;

  const Variant& GetValue() const { return value_; }
  Variant& GetValue() { return value_; }

  static CPersistent* Create();

 private:
  Variant value_;
};
