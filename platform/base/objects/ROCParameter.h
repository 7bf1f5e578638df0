// A host parameter: one value of a host module, its presentation (name,
// label, range, decimals, taper) and the pad that holds its current value.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/objects/RIOObject.h"

class RODModule;

class ROCParameter : public RIOObject {
 public:
  // Bits 10 to 13 of the format word: the decimal places shown.
  static constexpr uint32_t kDecimalsShift = 10;
  static constexpr uint32_t kDecimalsMask = 0xFu << kDecimalsShift;

  const char* GetTypeName() const override { return "ROCParameter"; }
  bool isROCParameter() const override { return true; }

  const char* GetName() const { return name.c_str(); }
  uint32_t DecimalPlaces() const { return (format & kDecimalsMask) >> kDecimalsShift; }

  std::string name;
  std::string label;           // may be empty
  uint8_t keyUuid[16] = {};    // the parameter's key, in UUID byte order
  RODModule* module = nullptr;  // the host module that holds it, or none
  uint32_t format = 0;
  double minimum = 0.0;
  double maximum = 127.0;
  double intensity = 100.0;
  uint8_t taper = 0;
  uint8_t invert = 0;
  ROCPad* pad = nullptr;  // not owned; null: a parameter without pad
};
