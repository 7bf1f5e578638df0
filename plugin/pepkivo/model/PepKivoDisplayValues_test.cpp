// The display value classes' rows beyond the format bits: directory
// choices, preset-list choices; and module headers.
#include <gtest/gtest.h>

#include "plugin/model/presets/CPresetList.h"
#include "plugin/pepkivo/model/ModelScriptFixture.h"

namespace {

// GoogleTest builds a new fixture object for each test, so nothing recorded in engine_ carries
// over from one test to the next.
class DisplayRows : public ModelScriptFixture {
 protected:
  RecordingMidiEngine engine_;
};

TEST_F(DisplayRows, DirectoryChoiceStrings) {
  CDisplayDirMapping dir;
  EXPECT_EQ(Text(&dir, "FileSearch"), "true");  // on from the start
  // A setter row answers the value from before the change, so switching the flag on still reads
  // false here; the stored flags are checked next.
  EXPECT_EQ(Text(&dir, "FolderSearch", {newROCParam(true)}), "false");
  EXPECT_EQ(dir.SearchFlags, CDisplayDirMapping::kFileSearch | CDisplayDirMapping::kFolderSearch);
  EXPECT_EQ(Text(&dir, "Path"), "\"\"");
  Call(&dir, "Path", {newROCParam("/IF/Samples")});
  EXPECT_EQ(Text(&dir, "Path"), "\"/IF/Samples\"");
  // The answer is the old count, 0, while the list grows to two empty entries that the following
  // lines read.
  EXPECT_EQ(Text(&dir, "AdditionalStringCount", {newROCParam(2)}), "0");
  EXPECT_EQ(Text(&dir, "AdditionalStringByIndex", {newROCParam(1)}), "\"\"");  // an empty entry
  // Index 5 lies beyond the two entries: the text is dropped, and the count below proves that the
  // list did not stretch to fit it.
  EXPECT_EQ(Text(&dir, "AdditionalStringByIndex", {newROCParam(5), newROCParam("far")}), "\"\"");
  EXPECT_EQ(dir.AdditionalStrings.GetCount(), 2);
  Call(&dir, "AdditionalStringByIndex", {newROCParam(0), newROCParam("none")});
  Call(&dir, "AddAdditionalString", {newROCParam("all")});
  EXPECT_EQ(Text(&dir, "AdditionalStringByIndex", {newROCParam(0)}), "\"none\"");
  EXPECT_EQ(Text(&dir, "AdditionalStringByIndex", {newROCParam(2)}), "\"all\"");
  // NewString is required, so a call without it answers an error text naming the class, the row
  // and the argument.
  EXPECT_EQ(Text(&dir, "AddAdditionalString"),
            "error: PepArgTypeException PepKivoDisplayDirMapping::AddAdditionalString NewString 5 1");
  // The list holds three entries by now; setting a lower count cuts it.
  Call(&dir, "AdditionalStringCount", {newROCParam(1)});
  EXPECT_EQ(dir.AdditionalStrings.GetCount(), 1);
  EXPECT_EQ(Text(&dir, "RangeMax"), "2147483647");  // the base rows reach it too
}

TEST_F(DisplayRows, PresetListChoiceByKeyAndIndex) {
  CPerformance performance;
  auto* other = static_cast<CModule*>(CModule::Create());
  other->SetContextID(4);
  other->Info.Key.uuid[0] = 0x99;
  performance.AppendModule(other);
  auto* own = static_cast<CModule*>(CModule::Create());
  performance.AppendModule(own);
  own->AttachToPerformance(&performance);
  other->AttachToPerformance(&performance);
  auto* parameter = new CParameter();
  own->AddParameter(parameter);
  // The own module gets one list and the other module two, so index 1 can only be found in the
  // other module and index 2 in neither.
  CPersistent* ownList = own->AddPresetList();
  other->AddPresetList();
  CPersistent* otherSecond = other->AddPresetList();
  auto* mapping = static_cast<CDisplayPresetListMapping*>(Call(parameter, "CreateDisplayPresetListMapping")->Object());
  ASSERT_NE(mapping, nullptr);

  EXPECT_EQ(Call(mapping, "PresetList")->Object(), ownList);  // all-zero key: the parameter's own module
  // 0x10001 has bit 16 set, which would spill into the parameter index in the upper half if the
  // setter did not mask it off.
  Call(mapping, "PresetListIndex", {newROCParam(0x10001)});
  EXPECT_EQ(mapping->IndexWord, 1u);  // low 16 bits only
  mapping->ModuleKey.contextId = 4;  // only the UUID zero: the module of that ContextID
  EXPECT_EQ(Call(mapping, "PresetList")->Object(), otherSecond);
  mapping->ModuleKey = other->Info.Key;
  EXPECT_EQ(Call(mapping, "PresetList")->Object(), otherSecond);
  Call(mapping, "PresetListIndex", {newROCParam(2)});
  EXPECT_EQ(Text(mapping, "PresetList"), "null");  // the module has fewer lists
  // 0x1FFFF is cut to 0xFFFF and moved to the upper half, while the lower half keeps the 2 set
  // before, giving 0xFFFF0002.
  Call(mapping, "PresetListParameterIndex", {newROCParam(0x1FFFF)});
  EXPECT_EQ(mapping->IndexWord, 0xFFFF0002u);
  // A module is a valid object but has the wrong wrapper class, which raises a dispatch error
  // rather than an argument type error.
  EXPECT_EQ(Text(mapping, "PresetList", {Obj(own)}),
            "error: PepArgDispatchException PepKivoDisplayPresetListMapping::PresetList RIOObject PepKivoPresetList 1");

  // Starting from 5 makes the reset visible: this row clears the ContextID, whereas the module
  // header's UUID row in the next test keeps it.
  mapping->DestinationParameterUUID.contextId = 5;
  Call(mapping, "DestinationParameterUUID", {newROCParam("{A139A11D-C316-4181-ABCC-04BA89B92875}")});
  EXPECT_EQ(mapping->DestinationParameterUUID.uuid[0], 0xA139A11Du);
  EXPECT_EQ(mapping->DestinationParameterUUID.contextId, 0u);
}

TEST_F(DisplayRows, ModuleHeaderTypeKeepsItsOtherBits) {
  CModuleInfo info;
  info.Type = 5 | CModuleInfo::kPersistent;
  // 0x103 loses its 0x100 bit and is stored as 3, next to the persistent flag; the answer is still
  // the old type, 5.
  EXPECT_EQ(Text(&info, "Type", {newROCParam(0x103)}), "5");
  EXPECT_EQ(info.Type, 3 | CModuleInfo::kPersistent);
  info.Key.contextId = 7;
  Call(&info, "UUID", {newROCParam("{A139A11D-C316-4181-ABCC-04BA89B92875}")});
  EXPECT_EQ(Text(&info, "UUID"), "\"{A139A11D-C316-4181-ABCC-04BA89B92875}\"");
  EXPECT_EQ(info.Key.contextId, 7u);  // the ContextID stays
  Call(&info, "Name", {newROCParam("Lead")});
  EXPECT_STREQ(info.Name.GetCString(), "Lead");
}

TEST_F(DisplayRows, SpecialParametersOnlyOfParameterClasses) {
  CModule module;
  RIOObject* freeze = Call(&module, "AddSpecialParameter", {newROCParam(41)})->Object();
  ASSERT_NE(freeze, nullptr);
  // The group is -1 until it is set, and the setting call answers that old value.
  EXPECT_EQ(Text(freeze, "FreezeGroup", {newROCParam(3)}), "-1");
  EXPECT_EQ(Text(freeze, "FreezeGroup"), "3");
  EXPECT_EQ(Text(&module, "AddSpecialParameter", {newROCParam(20)}), "null");  // a module is no parameter
  EXPECT_EQ(Text(&module, "AddSpecialParameter", {newROCParam(99)}), "null");
  // Only the first call added something; the two refused ids left no entry behind.
  EXPECT_EQ(module.ParameterCount(), 1);
  EXPECT_EQ(static_cast<CUnresolvedParameter*>(freeze)->Owner, &module);
}

}  // namespace
