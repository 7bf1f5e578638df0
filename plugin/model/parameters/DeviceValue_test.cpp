/*
 * Checks the byte layout that Build and BuildNameOnly produce, and that Parse copes with blocks
 * cut short at different fields. Bytes and Block convert between a Variant's payload and a byte
 * vector, so the expected blocks can be written out by hand.
 */
#include "plugin/model/parameters/DeviceValue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plugin/core/values/Variant.h"

namespace {

std::vector<uint8_t> Bytes(const Variant& block) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(block.GetPayload());
  return std::vector<uint8_t>(bytes, bytes + block.GetSize());
}

// The bytes must not be empty here, and the payload pointer is used without a null test.
Variant Block(const std::vector<uint8_t>& bytes) {
  Variant block;
  std::memcpy(block.SetPayload(Variant::kTypeEmpty, static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
  return block;
}

}  // namespace

TEST(DeviceValue, BytesOfTheBlock) {
  DeviceValue value;
  value.moduleName = "D";
  value.path = "P";
  value.presetName = "N";
  value.position = (2u << 16) | 3u;
  value.category = 1;
  Variant block;
  ASSERT_TRUE(value.Build(block, false));
  EXPECT_EQ(block.GetType(), Variant::kTypeEmpty);
  // Three one-letter names plus 12 give 15 bytes. Position 0x00020003 is stored low byte first as
  // 3, 0, 2, 0, so the preset index comes ahead of the bank.
  EXPECT_EQ(Bytes(block), (std::vector<uint8_t>{0x44, 0, 0, 0x50, 0, 0x4E, 0, 0x03, 0, 0x02, 0, 0x01, 0, 0, 0}));
  ASSERT_TRUE(value.Build(block, true));
  EXPECT_EQ(block.GetSize(), 16u);
  Variant nameOnly;
  ASSERT_TRUE(DeviceValue::BuildNameOnly(nameOnly, "Synth"));
  EXPECT_EQ(Bytes(nameOnly), (std::vector<uint8_t>{'S', 'y', 'n', 't', 'h', 0, 0}));
}

TEST(DeviceValue, ParsedWithinItsBlock) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string name, path, preset;
    int32_t bank, index;
    uint32_t category;
    bool presetPart;
  };
  // In "short position" the two bytes left fill the low half of the word, giving index 3 and bank
  // 0. In "name only" the block ends inside the name, so there is no preset part.
  const std::vector<Case> cases{
      {"whole", {'D', 0, 0, 'P', 0, 'N', 0, 3, 0, 2, 0, 1, 0, 0, 0, 0}, "D", "P", "N", 2, 3, 1, true},
      {"no category", {'D', 0, 0, 'P', 0, 'N', 0, 3, 0, 2, 0}, "D", "P", "N", 2, 3, 0, true},
      {"short position", {'D', 0, 0, 'P', 0, 'N', 0, 3, 0}, "D", "P", "N", 0, 3, 0, true},
      {"name only", {'D', 'x'}, "Dx", "", "", 0, 0, 0, false},
      {"path without its zero", {'D', 0, 0, 'P', 'Q'}, "D", "PQ", "", 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    DeviceValue value;
    ASSERT_TRUE(DeviceValue::Parse(Block(c.bytes), value)) << c.what;
    EXPECT_EQ(value.moduleName, c.name) << c.what;
    EXPECT_EQ(value.path, c.path) << c.what;
    EXPECT_EQ(value.presetName, c.preset) << c.what;
    EXPECT_EQ(value.Bank(), c.bank) << c.what;
    EXPECT_EQ(value.PresetIndex(), c.index) << c.what;
    EXPECT_EQ(value.category, c.category) << c.what;
    EXPECT_EQ(value.hasPresetPart, c.presetPart) << c.what;
  }
  DeviceValue value;
  // A text value is not a raw block, so Parse refuses it.
  Variant text;
  text.SetCString("Synth");
  EXPECT_FALSE(DeviceValue::Parse(text, value));
  EXPECT_EQ(FirstStringOfBlock(Block({'A', 'b'})), "Ab");
}
