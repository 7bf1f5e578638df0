/*
 * Packs a module name and a preset's place into one raw byte block and takes such a block apart
 * again. Build and BuildNameOnly gather the bytes in a vector and copy them into the Variant in
 * one go. Parse walks the payload with a single offset that TakeString and TakeWord move forward,
 * so fields must be taken in the order they were put.
 */
#include "plugin/model/parameters/DeviceValue.h"

#include "plugin/core/values/Variant.h"

#include <cstring>
#include <vector>

namespace {

const uint8_t* BlockBytes(const Variant& block) { return reinterpret_cast<const uint8_t*>(block.GetPayload()); }

// Reads a zero-terminated string from at, never past size; at moves past
// its zero byte (or to size).
std::string TakeString(const uint8_t* bytes, uint32_t size, uint32_t& at) {
  std::string text;
  while (at < size && bytes[at] != 0) text += static_cast<char>(bytes[at++]);
  if (at < size) ++at;
  return text;
}

// The offset moves on by four even past the end, so later tests against size stay false. With only
// the bytes 3, 0 left the word is 3.
uint32_t TakeWord(const uint8_t* bytes, uint32_t size, uint32_t& at) {
  uint32_t word = 0;
  for (int i = 0; i < 4; ++i, ++at)
    if (at < size) word |= static_cast<uint32_t>(bytes[at]) << (8 * i);
  return word;
}

bool StoreBlock(Variant& out, const std::vector<uint8_t>& bytes) {
  uint32_t* payload = out.SetPayload(Variant::kTypeEmpty, static_cast<uint32_t>(bytes.size()));
  if (payload == nullptr) return false;
  std::memcpy(payload, bytes.data(), bytes.size());
  return true;
}

void PutString(std::vector<uint8_t>& bytes, const std::string& text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back(0);
}

void PutWord(std::vector<uint8_t>& bytes, uint32_t word) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

}  // namespace

// The type alone also fits a plain empty value; the payload tells the two apart.
bool IsRawBlock(const Variant& value) { return value.GetType() == Variant::kTypeEmpty && value.HasPayload(); }

std::string FirstStringOfBlock(const Variant& block) {
  if (!IsRawBlock(block)) return std::string();
  uint32_t at = 0;
  return TakeString(BlockBytes(block), block.GetSize(), at);
}

bool DeviceValue::Build(Variant& out, bool trailingZero) const {
  std::vector<uint8_t> bytes;
  PutString(bytes, moduleName);
  // This is the empty string's terminator, which Parse steps over before it reads the path.
  bytes.push_back(0);
  PutString(bytes, path);
  PutString(bytes, presetName);
  PutWord(bytes, position);
  PutWord(bytes, category);
  if (trailingZero) bytes.push_back(0);
  return StoreBlock(out, bytes);
}

bool DeviceValue::BuildNameOnly(Variant& out, const std::string& moduleName) {
  std::vector<uint8_t> bytes;
  PutString(bytes, moduleName);
  bytes.push_back(0);
  return StoreBlock(out, bytes);
}

bool DeviceValue::Parse(const Variant& block, DeviceValue& out) {
  out = DeviceValue();
  if (!IsRawBlock(block)) return false;
  const uint8_t* bytes = BlockBytes(block);
  const uint32_t size = block.GetSize();
  uint32_t at = 0;
  out.moduleName = TakeString(bytes, size, at);
  out.hasPresetPart = at < size;
  if (!out.hasPresetPart) return true;
  TakeString(bytes, size, at);
  out.hasPath = at < size;
  out.path = TakeString(bytes, size, at);
  out.hasPresetName = at < size;
  out.presetName = TakeString(bytes, size, at);
  // For the names D, P and N this is 7: two bytes, one, two and two.
  out.positionOffset = at;
  out.position = TakeWord(bytes, size, at);
  out.category = TakeWord(bytes, size, at);
  return true;
}
