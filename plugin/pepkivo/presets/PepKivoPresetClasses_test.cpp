// The script classes of banks and presets, called as a script calls them.
#include <gtest/gtest.h>

#include <cstring>

#include "plugin/core/values/Variant.h"
#include "plugin/model/parameters/DeviceValue.h"
#include "plugin/model/presets/CPreset.h"
#include "plugin/model/presets/CPresetBank.h"
#include "plugin/model/presets/PresetTestSupport.h"
#include "plugin/pepkivo/model/ModelScriptFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A value without a payload gives an empty vector, so it can be compared without a null test.
Bytes BlockBytes(const Variant& v) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(v.GetPayload());
  return bytes ? Bytes(bytes, bytes + v.GetSize()) : Bytes();
}

// Makes a raw block: bytes stored under kTypeEmpty. Such a value has type 0 like an unset one, but
// differs from it by having a payload.
void SetBlock(Variant& v, const Bytes& bytes) {
  uint32_t* payload = v.SetPayload(Variant::kTypeEmpty, static_cast<uint32_t>(bytes.size()));
  std::memcpy(payload, bytes.data(), bytes.size());
}

// Each test starts with a new preset of three values in three kinds: integer 5, float 2.5 and text
// "abc". Several tests overwrite them on the way, so the order of the lines within a test matters.
class PresetClasses : public ModelScriptFixture {
 protected:
  void SetUp() override {
    // This override replaces the base's SetUp, so the script surroundings have to be prepared by
    // calling it here.
    ModelScriptFixture::SetUp();
    preset_.Values().SetSize(3);
    preset_.ValueAt(0)->SetInteger(5);
    preset_.ValueAt(1)->SetFloat(2.5f);
    preset_.ValueAt(2)->SetCString("abc");
  }
  // The seven arguments of GetDeviceValueByIndex with placeholders for the
  // six it writes; answers what it answered.
  std::string ReadDevice(int32_t index, std::vector<std::string>& out) {
    // The list stays in this function because the method writes into its arguments, which are read
    // back after the call.
    ROCParams list;
    list.AddTail(newROCParam(index));
    for (const char* text : {"-", "-", "-"}) list.AddTail(newROCParam(text));
    // -7 tells an argument that was never written from one written as 0.
    for (int i = 0; i < 3; ++i) list.AddTail(newROCParam(-7));
    std::string answer = ValueText(CallWith(&preset_, "GetDeviceValueByIndex", list));
    out.clear();
    for (uint32_t p = 2; p <= 7; ++p) out.push_back(ValueText(list.Arg(p)));
    return answer;
  }

  CPreset preset_;
};

TEST_F(PresetClasses, ADeviceValueIsBuiltWithoutTrailingZeroAndReadInEitherLength) {
  EXPECT_EQ(Text(&preset_, "SetDeviceValueByIndex",
                 {newROCParam(0), newROCParam("D"), newROCParam("P"), newROCParam("N"), newROCParam(2),
                  newROCParam(3), newROCParam(1)}),
            "true");
  // Bank 2 and Preset 3 are packed as 2 << 16 | 3 = 0x00020003, which lies low byte first as 3, 0,
  // 2, 0; Flags 1 follows as 1, 0, 0, 0. The block ends there, at 15 bytes.
  const Bytes built{0x44, 0, 0, 0x50, 0, 0x4E, 0, 3, 0, 2, 0, 1, 0, 0, 0};
  EXPECT_EQ(preset_.ValueAt(0)->GetType(), 0u);
  EXPECT_EQ(BlockBytes(*preset_.ValueAt(0)), built);

  const std::vector<std::string> fields{"\"D\"", "\"P\"", "\"N\"", "2", "3", "1"};
  std::vector<std::string> out;
  EXPECT_EQ(ReadDevice(0, out), "true");
  EXPECT_EQ(out, fields);
  // The form a device parameter answers, one zero byte longer, reads alike.
  Bytes withZero = built;
  withZero.push_back(0);
  SetBlock(*preset_.ValueAt(1), withZero);
  EXPECT_EQ(ReadDevice(1, out), "true");
  EXPECT_EQ(out, fields);

  // A block beyond what a value's size field holds is refused; the value stays.
  const std::string huge(Variant::kMaxSize, 'd');
  // The device name alone fills the whole limit, so whatever follows it is too much.
  EXPECT_EQ(Text(&preset_, "SetDeviceValueByIndex",
                 {newROCParam(0), newROCParam(huge.c_str()), newROCParam("P"), newROCParam("N"), newROCParam(2),
                  newROCParam(3), newROCParam(1)}),
            "false");
  // The block is built apart and assigned only on success, so the value from the first call is
  // still there.
  EXPECT_EQ(BlockBytes(*preset_.ValueAt(0)), built);
}

TEST_F(PresetClasses, ADeviceValueIsReadNoFurtherThanItsBlock) {
  std::vector<std::string> out;
  // Not a device value: nothing is written.
  EXPECT_EQ(ReadDevice(2, out), "false");
  // False comes before the first write, so all six placeholders survive.
  EXPECT_EQ(out, (std::vector<std::string>{"\"-\"", "\"-\"", "\"-\"", "-7", "-7", "-7"}));
  // A cleared value has no payload, which is refused before any parsing.
  preset_.ValueAt(2)->Clear();
  EXPECT_EQ(ReadDevice(2, out), "false");

  // Ends inside the path: no terminator, no name, the words count as 0.
  SetBlock(*preset_.ValueAt(0), {'D', 'e', 'v', 0, 0, 'p', 'a'});
  EXPECT_EQ(ReadDevice(0, out), "true");
  // The path runs to the end of the block. The missing preset name keeps its placeholder, while
  // the three numbers are written in any case, here as 0.
  EXPECT_EQ(out, (std::vector<std::string>{"\"Dev\"", "\"pa\"", "\"-\"", "0", "0", "0"}));
  // The position word cut short reads as 0, and so does the missing category.
  SetBlock(*preset_.ValueAt(0), {'D', 0, 0, 'P', 0, 'N', 0, 3, 0, 2});
  // The position word starts at offset 7 and needs 11 bytes; the block has 10.
  EXPECT_EQ(ReadDevice(0, out), "true");
  EXPECT_EQ(out, (std::vector<std::string>{"\"D\"", "\"P\"", "\"N\"", "0", "0", "0"}));
  SetBlock(*preset_.ValueAt(0), {'D', 0, 0, 'P', 0, 'N', 0, 3, 0, 2, 0, 1, 0});
  // With 13 bytes the position fits, but the category would need 7 + 8 = 15.
  EXPECT_EQ(ReadDevice(0, out), "true");
  EXPECT_EQ(out, (std::vector<std::string>{"\"D\"", "\"P\"", "\"N\"", "2", "3", "0"}));
  // A name alone without any terminator.
  SetBlock(*preset_.ValueAt(0), {'X', 'Y'});
  EXPECT_EQ(ReadDevice(0, out), "true");
  EXPECT_EQ(out, (std::vector<std::string>{"\"XY\"", "\"-\"", "\"-\"", "0", "0", "0"}));

  // Three values, so index 3 is the first one past the end.
  EXPECT_EQ(ReadDevice(3, out),
            "error: PepArgUserException PepKivoBasicPreset::GetDeviceValueByIndex \"Index out of Range\" 7");
  EXPECT_EQ(Text(&preset_, "SetDeviceValueByIndex",
                 {newROCParam(-1), newROCParam("D"), newROCParam("P"), newROCParam("N"), newROCParam(2),
                  newROCParam(3), newROCParam(1)}),
            "error: PepArgUserException PepKivoBasicPreset::SetDeviceValueByIndex \"Index out of Range\" 7");
  // The arguments are checked before the value is looked up, so the first missing one is reported
  // although index 0 exists.
  EXPECT_EQ(Text(&preset_, "SetDeviceValueByIndex", {newROCParam(0), newROCParam("D")}),
            "error: PepArgTypeException PepKivoBasicPreset::SetDeviceValueByIndex PresetFilePath 5 3");
}

// The two methods answer differently on a write: ValueByIndex gives the value after it,
// StringValueByIndex the text from before it.
TEST_F(PresetClasses, ValuesByIndexAnswerTheNewValueOrTheOldText) {
  EXPECT_EQ(Text(&preset_, "ValueByIndex", {newROCParam(0)}), "5");
  EXPECT_EQ(Text(&preset_, "ValueByIndex", {newROCParam(0), newROCParam(9)}), "9");
  EXPECT_EQ(Text(&preset_, "ValueByIndex", {newROCParam(0), newROCParam("x")}), "\"x\"");  // converted
  EXPECT_EQ(Text(&preset_, "ValueByIndex", {newROCParam(3)}),
            "error: PepArgUserException PepKivoBasicPreset::ValueByIndex \"Index out of Range\" 2");

  // The text is parsed in the kind the value already has, so "7.25" is stored as a float, not as a
  // string.
  EXPECT_EQ(Text(&preset_, "StringValueByIndex", {newROCParam(1), newROCParam("7.25")}), "\"2.5\"");
  EXPECT_EQ(preset_.ValueAt(1)->GetFloat(), 7.25f);
  EXPECT_EQ(Text(&preset_, "StringValueByIndex", {newROCParam(2), newROCParam("def")}), "\"abc\"");
  EXPECT_EQ(Text(&preset_, "StringValueByIndex", {newROCParam(2)}), "\"def\"");
  // The write of "x" above turned this value into a string; it must be an integer again for the
  // parse of "12" to be tested.
  preset_.ValueAt(0)->SetInteger(-4);
  EXPECT_EQ(Text(&preset_, "StringValueByIndex", {newROCParam(0), newROCParam("12")}), "\"-4\"");
  EXPECT_EQ(preset_.ValueAt(0)->GetInteger(), 12);
  EXPECT_TRUE(preset_.ValueAt(0)->IsInteger());
  // A raw block has no script value: its text is empty and stays unset by text.
  SetBlock(*preset_.ValueAt(0), {1, 2, 3});
  EXPECT_EQ(Text(&preset_, "StringValueByIndex", {newROCParam(0)}), "\"\"");
  // The block converts to no script value and does not count as unset, so the new text is dropped.
  EXPECT_EQ(Text(&preset_, "StringValueByIndex", {newROCParam(0), newROCParam("x")}), "\"\"");
  EXPECT_EQ(preset_.ValueAt(0)->GetType(), 0u);
  EXPECT_EQ(BlockBytes(*preset_.ValueAt(0)), (Bytes{1, 2, 3}));
  // An unset value has no type either: it takes the text as a string.
  preset_.ValueAt(1)->Clear();
  EXPECT_EQ(Text(&preset_, "StringValueByIndex", {newROCParam(1), newROCParam("y")}), "\"\"");
  EXPECT_EQ(Text(&preset_, "StringValueByIndex", {newROCParam(1)}), "\"y\"");
  // The same mistake that gives ValueByIndex a user exception gives a value exception naming Index
  // here.
  EXPECT_EQ(Text(&preset_, "StringValueByIndex", {newROCParam(-1)}),
            "error: PepArgValueException PepKivoBasicPreset::StringValueByIndex Index 2");
  EXPECT_EQ(Text(&preset_, "StringValueByIndex", {newROCParam(0), newROCParam(1)}),
            "error: PepArgTypeException PepKivoBasicPreset::StringValueByIndex NewValue 5 2");

  // Answers the old count, 3, while the list grows to 5 with the added values unset.
  EXPECT_EQ(Text(&preset_, "ValueCount", {newROCParam(5)}), "3");
  EXPECT_EQ(preset_.ValueCount(), 5);
  EXPECT_TRUE(preset_.ValueAt(4)->IsEmpty());
  EXPECT_EQ(Text(&preset_, "ValueCount", {newROCParam(1)}), "5");
  // Shrinking kept value 0, which is still the raw block from above, hence the empty text.
  EXPECT_EQ(Text(&preset_, "StringValueByIndex", {newROCParam(0)}), "\"\"");
}

TEST_F(PresetClasses, APresetsNameCategoryAndExternalPresets) {
  preset_.Category = CPreset::kLoaded | 4;
  EXPECT_EQ(Text(&preset_, "Name", {newROCParam("Lead")}), "\"\"");
  EXPECT_EQ(Text(&preset_, "Name", {newROCParam("abcdefghijklmnopqrstuvwxy")}), "\"Lead\"");
  // Of the 25 letters given, 19 are kept, "a" to "s".
  EXPECT_EQ(Text(&preset_, "Name"), "\"abcdefghijklmnopqrs\"");

  EXPECT_EQ(Text(&preset_, "Category", {newROCParam(0x12345)}), "4");
  // 0x12345 loses everything above its low 16 bits, and Loaded is untouched.
  EXPECT_EQ(preset_.Category, CPreset::kLoaded | 0x2345);
  EXPECT_TRUE(preset_.IsLoaded());

  EXPECT_EQ(Text(&preset_, "ExternalPresetCount", {newROCParam(2)}), "0");
  // Index 1 is the last of two; -1 and 2 lie just outside on either side.
  EXPECT_EQ(Text(&preset_, "ExternalPresetByIndex", {newROCParam(1)}), "<PepKivoExternalPreset>");
  EXPECT_EQ(Text(&preset_, "ExternalPresetByIndex", {newROCParam(-1)}), "null");
  EXPECT_EQ(Text(&preset_, "ExternalPresetByIndex", {newROCParam(2)}), "null");
  // An external preset answers its base's value rows.
  CExternalPreset* external = preset_.ExternalPresetAt(0);
  // A new external preset has no values, so the count is raised to 1 before index 0 can be
  // written.
  EXPECT_EQ(Text(external, "ValueCount", {newROCParam(1)}), "0");
  EXPECT_EQ(Text(external, "ValueByIndex", {newROCParam(0), newROCParam(3)}), "3");

  Call(&preset_, "Delete");
  // Unlike a change of category, Delete clears the Loaded bit as well.
  EXPECT_EQ(preset_.Category, 0u);
  EXPECT_EQ(preset_.ValueCount(), 0);
  EXPECT_EQ(preset_.ExternalPresetCount(), 0);
  EXPECT_EQ(Text(&preset_, "Name"), "\"\"");

  // An empty object reference is an error here, whereas PresetIndex of a bank answers -1 for it.
  EXPECT_EQ(Text(&preset_, "Restore", {Nothing()}),
            "error: PepArgValueException PepKivoPreset::Restore PresetList 1");
  EXPECT_EQ(Text(&preset_, "Restore", {Obj(&preset_)}),
            "error: PepArgDispatchException PepKivoPreset::Restore RIOObject PepKivoPresetList 1");
}

TEST_F(PresetClasses, RestoreSetsTheValuesOfThePresetList) {
  PresetModule module(3);
  // Two values against the three read back from the module, so the recall runs out of values
  // before the last one.
  preset_.Values().SetSize(2);
  preset_.ValueAt(0)->SetInteger(11);
  preset_.ValueAt(1)->SetInteger(12);
  EXPECT_EQ(Text(&preset_, "Restore", {Obj(module.list)}), "null");
  EXPECT_EQ(module.ValueOf(0), 11);
  EXPECT_EQ(module.ValueOf(1), 12);
  EXPECT_EQ(module.ValueOf(2), 0);  // beyond the preset's values
}

TEST_F(PresetClasses, ABanksSlotsNameAndWriteProtection) {
  CPresetBank bank;
  bank.SetPresetCount(3);
  EXPECT_EQ(Text(&bank, "PresetCount"), "3");
  EXPECT_EQ(Text(&bank, "PresetByIndex", {newROCParam(2)}), "<PepKivoPreset>");
  EXPECT_EQ(Text(&bank, "PresetByIndex", {newROCParam(3)}), "null");
  EXPECT_EQ(Text(&bank, "PresetByIndex", {newROCParam(-1)}), "null");

  EXPECT_EQ(Text(&bank, "PresetIndex", {Obj(bank.PresetAt(1))}), "1");
  // A real preset that is not in this bank is merely not found; an object of another class, as
  // below, is an error.
  EXPECT_EQ(Text(&bank, "PresetIndex", {Obj(&preset_)}), "-1");
  EXPECT_EQ(Text(&bank, "PresetIndex", {Nothing()}), "-1");
  EXPECT_EQ(Text(&bank, "PresetIndex", {Obj(&bank)}),
            "error: PepArgDispatchException PepKivoPresetBank::PresetIndex RIOObject PepKivoPreset 1");

  EXPECT_EQ(Text(&bank, "Name", {newROCParam("Bass")}), "\"\"");
  EXPECT_EQ(Text(&bank, "Name"), "\"Bass\"");
  // Other bits are set beforehand to show that switching the protection on and off leaves them
  // alone.
  bank.Flags = 5;
  EXPECT_EQ(Text(&bank, "WriteProtected", {newROCParam(true)}), "false");
  EXPECT_EQ(bank.Flags, 0x80000005u);
  EXPECT_EQ(Text(&bank, "WriteProtected", {newROCParam(false)}), "true");
  EXPECT_EQ(bank.Flags, 5u);
}

}  // namespace
