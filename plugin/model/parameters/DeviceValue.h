#pragma once
// The raw-block value that names a module and one preset of one of its
// preset files: module name, an empty string, preset file path and preset
// name (each zero-terminated), the position word (bank in the high 16 bits,
// preset in the low 16 bits) and the category word, least significant byte
// first, one field right after the other without alignment.

#include <cstdint>
#include <string>

class Variant;

struct DeviceValue {
  std::string moduleName;
  std::string path;
  std::string presetName;
  uint32_t position = 0;
  uint32_t category = 0;
  // Whether the block went on past the module name's zero byte, and whether
  // it still did where the path and where the preset name start.
  bool hasPresetPart = false;
  bool hasPath = false;
  bool hasPresetName = false;
  // The byte offset of the position word in the block (0 without a preset part).
  uint32_t positionOffset = 0;

  int32_t Bank() const { return static_cast<int32_t>(position >> 16); }
  int32_t PresetIndex() const { return static_cast<int32_t>(position & 0xFFFF); }

  // The block: d + f + p + 12 bytes, and one zero byte more with the
  // trailing zero (the form a device parameter answers).
  bool Build(Variant& out, bool trailingZero) const;
  // The block ending after the name's zero byte and one zero byte (a module
  // without preset list).
  static bool BuildNameOnly(Variant& out, const std::string& moduleName);
  // Reads a raw block within its size: a string without its terminator ends
  // at the block's end, and missing position or category bytes read as 0.
  // False for a value that is not a raw block.
  static bool Parse(const Variant& block, DeviceValue& out);
};

// The first zero-terminated string of a raw block, bounded by the block.
std::string FirstStringOfBlock(const Variant& block);
// The raw block's bytes.
bool IsRawBlock(const Variant& value);
