// The preset list's script classes, called by name as scripts call them: the
// parameters a list covers, its owner, external lists, files and settings.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/base/objects/RODModule.h"
#include "platform/base/pads/ParameterPad.h"
#include "plugin/model/displays/CDisplayPresetListMapping.h"
#include "plugin/model/presets/CPresetFile.h"
#include "plugin/model/presets/PresetTestSupport.h"
#include "plugin/pepkivo/model/ModelScriptFixture.h"
#include "plugin/pepkivo/model/ModelScriptRows.h"
#include "plugin/pepkivo/presets/PepKivoPresetList.h"

namespace {

// Written with braces and capitals, as UuidText writes a UUID, so text read back can be compared
// with it directly.
constexpr const char* kUuidText = "{A139A11D-C316-4181-ABCC-04BA89B92875}";

// Gives each test a fresh performance with two modules, ContextID 1 and 2, of two parameters each.
// Most tests act on the list of module 1 and use module 2 as the other module.
class PresetListRows : public ModelScriptFixture {
 protected:
  void SetUp() override {
    ModelScriptFixture::SetUp();
    Put("IF/BANKS/");
  }
  // The argument is a ContextID, not a position: Part(1) is the first module's list.
  CPresetList* Part(int32_t contextID) { return performance_.List(contextID); }

  // A 1.3 preset file header for a module key and list version, word by word.
  void PutHeader(const std::string& relative, uint32_t uuid0, uint32_t listVersion) {
    const Words name = StringWords("Mod");
    // The second word counts the words after it: one for the version, the name twice, six in the
    // next group and four in the last, so 1 + 6 + 4 = 11 plus twice the name.
    Words w{PresetFileFormat::kMagic, static_cast<uint32_t>(11 + 2 * name.size()), PresetFileFormat::kVersion13};
    // uuid0 and listVersion are the two values the header test varies; uuid0 is followed by 1, 2,
    // 3 to complete the module key.
    w << name << name << Words{uuid0, 1, 2, 3, 1, 0} << Words{0, listVersion, 4, 4};
    PutWords(relative, w);
  }

  PresetPerformance performance_{{1, 2}, 2};
};

// Follows three parameters into one list: one of the list's own module, one of module 2 and one
// that no module knows. The first two come back as the modules' own objects and the third as a
// bare key.
TEST_F(PresetListRows, AddParameterKeepsTheModuleParameterItNamesOrTheKey) {
  CPresetList* list = Part(1);
  list->ClearParameters();
  CUnresolvedParameter* own = performance_.Module(1)->ParameterAt(1);
  CUnresolvedParameter* other = performance_.Module(2)->ParameterAt(0);
  // Without ContextID the key names the part itself; with 2 the module of
  // ContextID 2, found through the performance.
  Call(list, "AddParameter", {Obj(own)});
  Call(list, "AddParameter", {Obj(other), newROCParam(2)});
  // Created by hand and in no module, so its key cannot be resolved. The test has to delete it
  // itself at the end.
  auto* stray = static_cast<CParameter*>(CParameter::Create());
  stray->Key = ParameterKey(99, 1);
  Call(list, "AddParameter", {Obj(stray)});
  ASSERT_EQ(Text(list, "ParameterCount"), "3");
  EXPECT_EQ(Call(list, "ParameterByIndex", {newROCParam(0)})->Object(), own);
  EXPECT_EQ(Call(list, "ParameterByIndex", {newROCParam(1)})->Object(), other);
  // This is the key that AddParameter made from the stray's UUID, not the stray itself.
  auto* key = dynamic_cast<CUnresolvedParameter*>(Call(list, "ParameterByIndex", {newROCParam(2)})->Object());
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->Resolved(), nullptr);
  // Zero because the call gave no ContextID, whatever the stray's own key said.
  EXPECT_EQ(key->Key.contextId, 0u);
  EXPECT_EQ(Text(list, "ParameterByIndex", {newROCParam(3)}), "null");
  EXPECT_EQ(Text(list, "ParameterByIndex", {newROCParam(-1)}), "null");

  // Deleting the key takes it out without destroying it.
  EXPECT_EQ(Text(list, "ParameterIndex", {Obj(key)}), "2");
  Call(list, "DeleteParameter", {Obj(key)});
  EXPECT_EQ(Text(list, "ParameterIndex", {Obj(key)}), "-1");
  EXPECT_EQ(list->ParameterCount(), 2);
  // A null object is a valid argument here: it is found nowhere, and deleting it below changes
  // nothing.
  EXPECT_EQ(Text(list, "ParameterIndex", {Nothing()}), "-1");
  Call(list, "DeleteParameter", {Nothing()});
  EXPECT_EQ(list->ParameterCount(), 2);
  // The list gave the key up without destroying it, so the test now has to.
  key->Delete();
  stray->Delete();

  // ParameterByUUID ignores the ContextID.
  const std::string uuid = ModelRows::UuidText(own->Key);
  EXPECT_EQ(Call(list, "ParameterByUUID", {newROCParam(uuid.c_str())})->Object(), own);
  EXPECT_EQ(Text(list, "ParameterByUUID", {newROCParam("no uuid")}), "null");

  // AddParameterByModule takes each parameter with its own key.
  list->ClearParameters();
  Call(list, "AddParameterByModule", {Obj(performance_.Module(2))});
  ASSERT_EQ(list->ParameterCount(), 2);
  // Being the same object shows that the key kept module 2's ContextID; with 0 it would have led
  // to a parameter of module 1.
  EXPECT_EQ(list->ParameterAt(1), performance_.Module(2)->ParameterAt(1));
  // A module that deletes its parameter takes it out of other modules'
  // lists too (and so does a module that goes with the performance).
  performance_.Module(2)->DeleteParameter(performance_.Module(2)->ParameterAt(0));
  // Only module 2's second parameter is left in the list.
  EXPECT_EQ(list->ParameterCount(), 1);
  // Module 2 has just that one parameter now, and the list already holds it. It goes in a second
  // time, which makes the count of 2 checked at the end.
  Call(list, "AddParameterByModule", {Obj(performance_.Module(2))});

  // Covers a wrapper of the wrong class, a null object and a value that is no object. The expected
  // text ends with the argument's position.
  const struct {
    const char* method;
    ROCParam* arg;
    const char* error;
  } refused[] = {
      {"AddParameter", Obj(performance_.Module(2)),
       "error: PepArgDispatchException PepKivoPresetList::AddParameter RIOObject PepKivoParameter 1"},
      {"AddParameter", Nothing(), "error: PepArgValueException PepKivoPresetList::AddParameter Parameter 1"},
      {"AddParameter", newROCParam(1), "error: PepArgTypeException PepKivoPresetList::AddParameter Parameter 11 1"},
      {"AddParameterByModule", Obj(own),
       "error: PepArgDispatchException PepKivoPresetList::AddParameterByModule RIOObject PepKivoModule 1"},
      {"DeleteParameter", Obj(list),
       "error: PepArgDispatchException PepKivoPresetList::DeleteParameter RIOObject PepUnresolvedKivoParameter 1"},
  };
  // Each call is refused before the list is touched, which the unchanged count afterwards
  // confirms.
  for (const auto& r : refused) EXPECT_EQ(Text(list, r.method, {r.arg}), r.error) << r.method;
  EXPECT_EQ(list->ParameterCount(), 2);
}

// Checks how host parameters turn into keys: with a root, without one, with a held value, and with
// arguments of the wrong kind.
TEST_F(PresetListRows, HostParametersBecomeKeysWithTheContextOfTheirHostModule) {
  // Keys in UUID byte order: ParameterKey(0) and ParameterKey(1).
  uint8_t first[16] = {0x00, 0x00, 0x00, 0x50, 0x11, 0x11, 0, 0, 0x22, 0x22, 0, 0, 0x33, 0x33, 0, 0};
  uint8_t second[16];
  std::memcpy(second, first, 16);
  // The two UUIDs differ in this one byte, which is enough to name the module's second parameter
  // in place of its first.
  second[0] = 1;
  HostAlgorithm algorithm;
  RODModule part("Part");
  // The same number as the second model module, so that a parameter of this host module leads
  // there.
  part.SetContextID(2);
  ROCParameter* inRoot = algorithm.GetModule()->AddParameter(first, "A");
  ROCParameter* inPart = part.AddParameter(second, "B");

  CPresetList* list = Part(1);
  list->ClearParameters();
  Call(list, "AddPCParameter", {Obj(inRoot), Obj(&algorithm)});
  ROCParam* array = newROCParam(ROC_ARRAY);
  array->AppendElement(Obj(inPart));
  array->AppendElement(newROCParam(5));  // no host parameter: passed over
  Call(list, "AddPCParameters", {array, Obj(&algorithm)});
  // One from the single call and one from the array; the number 5 added nothing and raised no
  // error.
  ASSERT_EQ(list->ParameterCount(), 2);
  // The root's parameter keys ContextID 0: the part's own parameter; the
  // other host module carries ContextID 2: that module's parameter.
  EXPECT_EQ(list->ParameterAt(0), performance_.Module(1)->ParameterAt(0));
  // Had the ContextID been lost, this would be parameter 1 of module 1.
  EXPECT_EQ(list->ParameterAt(1), performance_.Module(2)->ParameterAt(1));

  // Without a root every parameter of a host module takes its context id;
  // a key no module knows stays, holding the host value converted.
  list->ClearParameters();
  uint8_t unknown[16] = {0x77};
  ROCParameter* loose = part.AddParameter(unknown, "C");
  // The pad supplies the value that has to travel with the key, as no module parameter exists to
  // hold it.
  ParameterPad held{ROCParam(41)};
  loose->pad = &held;
  Call(list, "AddPCParameter", {Obj(loose)});
  ASSERT_EQ(list->ParameterCount(), 1);
  CUnresolvedParameter* key = list->ParameterAt(0);
  EXPECT_EQ(key->Resolved(), nullptr);
  // No RootModule was passed, so the host module's own ContextID is used.
  EXPECT_EQ(key->Key.contextId, 2u);
  EXPECT_EQ(key->Value.GetInteger(), 41);

  EXPECT_EQ(Text(list, "AddPCParameter", {Obj(&algorithm)}),
            "error: PepArgPTypeException PepKivoPresetList::AddPCParameter ROCAlgo ROCParameter 1");
  EXPECT_EQ(Text(list, "AddPCParameter", {Nothing()}),
            "error: PepArgValueException PepKivoPresetList::AddPCParameter Parameter 1");
  // The first argument is fine and the second is not a host algorithm, so the error names position
  // 2 and nothing is added.
  EXPECT_EQ(Text(list, "AddPCParameter", {Obj(loose), Obj(loose)}),
            "error: PepArgPTypeException PepKivoPresetList::AddPCParameter ROCParameter ROCAlgo 2");
  EXPECT_EQ(Text(list, "AddPCParameters", {Obj(loose)}),
            "error: PepArgTypeException PepKivoPresetList::AddPCParameters Parameters 10 1");
  // Still the one key from before the four refused calls.
  EXPECT_EQ(list->ParameterCount(), 1);
}

TEST_F(PresetListRows, OwnerRowsActOnTheOwnerModule) {
  CPresetList* list = Part(1);
  CModule* module = performance_.Module(1);
  EXPECT_EQ(Call(list, "Owner")->Object(), module);
  // The answer is the old number, 1, while the module already has the new one, 9.
  EXPECT_EQ(Text(list, "OwnerContextID", {newROCParam(9)}), "1");
  EXPECT_EQ(module->ContextID(), 9);
  EXPECT_EQ(list->Owner(), module);
  // Taken before the write, because the call answers the former UUID; Text puts quotes around
  // strings.
  const std::string old = "\"" + ModelRows::UuidText(module->Info.Key) + "\"";
  EXPECT_EQ(Text(list, "OwnerUUID", {newROCParam(kUuidText)}), old);
  EXPECT_EQ(module->Info.Key.uuid[0], 0xA139A11Du);
  // The new UUID left the ContextID set above in place.
  EXPECT_EQ(module->Info.Key.contextId, 9u);
  // The 5 is accepted and dropped: the next read still gives 0.
  EXPECT_EQ(Text(list, "OwnerVersion", {newROCParam(5)}), "0");
  EXPECT_EQ(Text(list, "OwnerVersion"), "0");
  EXPECT_EQ(Text(list, "OwnerVersion", {newROCParam("x")}),
            "error: PepArgTypeException PepKivoPresetList::OwnerVersion NewVersion 1 1");
}

// Sets one field after another in the same Flags word and then checks the whole word, so a setter
// that spills into its neighbours is caught.
TEST_F(PresetListRows, SettingsKeepTheirBits) {
  CPresetList* list = Part(1);
  EXPECT_EQ(Text(list, "Version", {newROCParam(70000)}), "0");
  // 70000 - 65536 = 4464: only the low 16 bits are kept.
  EXPECT_EQ(list->Version(), 4464u);
  EXPECT_EQ(Text(list, "FreezeGroup", {newROCParam(17)}), "0");
  // 17 is 10001 in binary, and the lowest four bits leave 1.
  EXPECT_EQ(list->FreezeGroup(), 1);
  EXPECT_EQ(Text(list, "Public", {newROCParam(false)}), "true");
  // Version 4464 in the low bits and freeze group 1 at bit 20. The Public bit, on before, is gone.
  EXPECT_EQ(list->Flags, 4464u | (1u << 20));
  EXPECT_EQ(Text(list, "Name", {newROCParam("A name longer than nineteen letters")}), "\"Mod\"");
  EXPECT_EQ(Text(list, "Name"), "\"A name longer than nineteen letters\"");
  EXPECT_EQ(Text(list, "FixedBankCount", {newROCParam(3)}), "128");
  EXPECT_EQ(Text(list, "FixedBankPresetCount", {newROCParam(4)}), "128");
  EXPECT_EQ(list->FixedBankCount, 3);
  EXPECT_EQ(list->FixedBankPresetCount, 4);
  // Puts something other than a string into the name; the row then answers empty text and does not
  // convert the number.
  list->Name.SetInteger(5);
  EXPECT_EQ(Text(list, "Name"), "\"\"");
  EXPECT_EQ(Text(list, "Version", {newROCParam("1")}),
            "error: PepArgTypeException PepKivoPresetList::Version NewVersion 1 1");
  // A refused argument leaves the earlier version in place.
  EXPECT_EQ(list->Version(), 4464u);
}

// Takes links through their life: made by count, pointed at a list, changed bit by bit, inserted,
// deleted and cleared.
TEST_F(PresetListRows, ExternalListsGrowShrinkAndPointAtLists) {
  CPresetList* list = Part(1);
  CPresetList* target = Part(2);
  EXPECT_EQ(Text(list, "ExternalListCount", {newROCParam(2)}), "0");
  ASSERT_EQ(list->ExternalListCount(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    // The state of a link straight after it is made: these bits set and no target key.
    EXPECT_EQ(list->ExternalListAt(i)->Link, 0xC0000000u);
    EXPECT_EQ(list->ExternalListAt(i)->Target, UuidRef{});
  }
  CExternalPresetList* link = list->ExternalListAt(1);
  EXPECT_EQ(Text(list, "ExternalListIndex", {Obj(link)}), "1");
  EXPECT_EQ(Call(list, "ExternalListByIndex", {newROCParam(1)})->Object(), link);
  EXPECT_EQ(Text(list, "ExternalListByIndex", {newROCParam(2)}), "null");

  // The link's own rows.
  performance_.Module(2)->AddPresetList();
  CPresetList* second = AsPresetList(performance_.Module(2)->PresetListAt(1));
  // Sets freeze group 1 by hand, so the next check can show that PresetList leaves it alone.
  link->Link |= 1u << 24;
  Call(link, "PresetList", {Obj(second)});
  // 0xC0000000 from the start, 1 at bit 24 for the freeze group, and 1 in the low bits because the
  // list is its module's second.
  EXPECT_EQ(link->Link, 0xC1000001u);
  EXPECT_EQ(link->Target, performance_.Module(2)->Info.Key);
  EXPECT_EQ(Call(list, "ExternalPresetListByIndex", {newROCParam(1)})->Object(), second);
  // An all-zero target names the performance itself.
  EXPECT_EQ(Call(list, "ExternalPresetListByIndex", {newROCParam(0)})->Object(), performance_.ownList);
  EXPECT_EQ(Text(list, "ExternalPresetListByIndex", {newROCParam(2)}), "null");
  // Answers the old index 1. The new one does not fit into 16 bits and is stored as 0.
  EXPECT_EQ(Text(link, "PresetListIndex", {newROCParam(0x10000)}), "1");
  // Reads the group set by hand above; 17 is cut to 1, so the word does not change.
  EXPECT_EQ(Text(link, "FreezeGroup", {newROCParam(17)}), "1");
  EXPECT_EQ(Text(link, "AsReference", {newROCParam(true)}), "false");
  // Index back to 0, freeze group still 1 at bit 24, and bit 16 newly set by AsReference.
  EXPECT_EQ(link->Link, 0xC1010000u);
  // The old value 2 came with module 2's key when PresetList was called.
  EXPECT_EQ(Text(link, "OwnerContextID", {newROCParam(4)}), "2");
  Call(link, "OwnerUUID", {newROCParam(kUuidText)});
  EXPECT_EQ(Text(link, "OwnerUUID"), std::string("\"") + kUuidText + "\"");
  EXPECT_EQ(link->Target.contextId, 4u);
  EXPECT_EQ(Text(link, "PresetList", {Nothing()}),
            "error: PepArgValueException PepKivoExternalPresetList::PresetList NewKivoPresetList 1");
  EXPECT_EQ(Text(list, "ExternalListIndex", {Obj(list)}),
            "error: PepArgDispatchException PepKivoPresetList::ExternalListIndex RIOObject PepKivoExternalPresetList 1");

  // Insert at a clamped index, delete by the target's module.
  CExternalPresetList* inserted = static_cast<CExternalPresetList*>(
      Call(list, "InsertExternalList", {newROCParam(-5)})->Object());
  // -5 was clamped to 0, so the new link stands before the two older ones.
  EXPECT_EQ(list->ExternalListAt(0), inserted);
  // Points the inserted link at module 2. The older link that did so was given another UUID and
  // ContextID above, so the delete that follows matches only the inserted one.
  list->SetExternalList(0, target);
  Call(list, "DeleteExternalList", {Obj(target)});
  EXPECT_EQ(list->ExternalListCount(), 2);
  EXPECT_EQ(list->ExternalListPosition(inserted), -1);
  EXPECT_NE(Call(list, "AddExternalList")->Object(), nullptr);
  EXPECT_EQ(list->ExternalListCount(), 3);
  // A negative count changes nothing, neither clearing the links nor raising an error.
  Call(list, "ExternalListCount", {newROCParam(-1)});
  EXPECT_EQ(list->ExternalListCount(), 3);
  Call(list, "ExternalListCount", {newROCParam(0)});
  EXPECT_EQ(list->ExternalListCount(), 0);
}

// Compares the two ways to gain a file, AddFile and a higher FileCount, and then checks what a
// lower count and DeleteFile do.
TEST_F(PresetListRows, FilesAreAddedCountedAndDeleted) {
  CPresetList* list = Part(1);
  ASSERT_EQ(Text(list, "FileCount"), "1");
  auto* added = static_cast<CPresetFile*>(Call(list, "AddFile")->Object());
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Owner(), list);
  EXPECT_EQ(Call(list, "FileByIndex", {newROCParam(1)})->Object(), added);
  EXPECT_EQ(Text(list, "FileByIndex", {newROCParam(2)}), "null");

  // New slots of FileCount get files that belong to no list.
  EXPECT_EQ(Text(list, "FileCount", {newROCParam(4)}), "2");
  ASSERT_EQ(list->FileCount(), 4);
  EXPECT_EQ(list->FileAt(3)->Owner(), nullptr);
  EXPECT_EQ(list->FileAt(3)->FixedBankCount, 0);

  // Dropping the last restored file forgets it.
  list->LastRestoredFile = list->FileAt(2);
  Call(list, "FileCount", {newROCParam(2)});
  EXPECT_EQ(list->FileCount(), 2);
  EXPECT_EQ(list->LastRestoredFile, nullptr);

  // Null is allowed here and comes back as null, while an object of another class is refused
  // below.
  EXPECT_EQ(Text(list, "DeleteFile", {Nothing()}), "null");
  EXPECT_EQ(Text(list, "DeleteFile", {Obj(list)}),
            "error: PepArgDispatchException PepKivoPresetList::DeleteFile RIOObject PepKivoPresetFile 1");
}

// Runs one list against five paths, each with its own answer, and makes sure that checking leaves
// nothing open or changed.
TEST_F(PresetListRows, CheckFileHeaderAnswersTheHeadersVerdict) {
  CPresetList* list = Part(1);
  // Compared at the end to show that every file opened for a check was closed again.
  const int open = OpenFileCount();  // module key 0x60000001, 1, 2, 3; list version 0
  PutHeader("IF/BANKS/Good.kpl", 0x60000001u, 0);
  PutHeader("IF/BANKS/Other.kpl", 0x60000002u, 0);
  PutHeader("IF/BANKS/Newer.kpl", 0x60000001u, 3);
  Put("IF/BANKS/Text.kpl", "not a preset file at all");
  // Good matches in key and version, Other has a different module key, Newer has list version 3
  // against the list's 0, Text has no preset header, and None does not exist.
  const struct {
    const char* path;
    const char* answer;
  } cases[] = {
      {"/IF/BANKS/Good.kpl", "0"},   {"/IF/BANKS/Other.kpl", "2"}, {"/IF/BANKS/Newer.kpl", "4"},
      {"/IF/BANKS/Text.kpl", "1"},   {"/IF/BANKS/None.kpl", "-1"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(list, "CheckFileHeader", {newROCParam(c.path)}), c.answer) << c.path;
  // The list still has its single file, and that file was not used for reading.
  EXPECT_EQ(list->FileCount(), 1);
  EXPECT_EQ(list->FileAt(0)->Stream(), nullptr);
  EXPECT_EQ(OpenFileCount(), open);
}

// Uses the values 5 and 6 to follow the comparison: 5 is what the last restored preset holds, 6 is
// a later edit.
TEST_F(PresetListRows, CompareRowsCaptureAndPlayBack) {
  CPresetList* list = Part(1);
  CModule* module = performance_.Module(1);
  module->ParameterAt(0)->Value.SetInteger(5);
  // Fills the preset directly, standing in for a restore.
  list->LastRestoredPreset.StoreFromList(list);
  EXPECT_EQ(Text(list, "CompareCurrentValuesWithLastRestored"), "true");
  module->ParameterAt(0)->Value.SetInteger(6);
  EXPECT_EQ(Text(list, "CompareCurrentValuesWithLastRestored"), "false");
  // Keeps the edited value 6, which the next call overwrites with 5.
  Call(list, "StoreComparePreset");
  Call(list, "RestoreLastRestored");
  EXPECT_EQ(Text(list, "Comparing"), "true");
  EXPECT_EQ(module->ParameterAt(0)->Value.GetInteger(), 5);
  Call(list, "RestoreCompare");
  EXPECT_EQ(Text(list, "Comparing"), "false");
  // The edit is back, which shows that StoreComparePreset had kept it.
  EXPECT_EQ(module->ParameterAt(0)->Value.GetInteger(), 6);
  EXPECT_EQ(Call(list, "LastRestoredPreset")->Object(), &list->LastRestoredPreset);
}

// The rows of other classes that take a preset list accept one now.
TEST_F(PresetListRows, ModuleAndDisplayRowsTakeAPresetList) {
  CModule* module = performance_.Module(2);
  CPersistent* second = module->AddPresetList();
  EXPECT_EQ(Text(module, "PresetListIndex", {Obj(second)}), "1");
  // A list of another module has no position in this one.
  EXPECT_EQ(Text(module, "PresetListIndex", {Obj(Part(1))}), "-1");

  auto* parameter = static_cast<CParameter*>(performance_.Module(1)->ParameterAt(0));
  auto* mapping =
      static_cast<CDisplayPresetListMapping*>(Call(parameter, "CreateDisplayPresetListMapping")->Object());
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(Call(mapping, "PresetList", {Obj(second)})->Object(), Part(1));  // the old: its own module's list 0
  EXPECT_EQ(mapping->ModuleKey, module->Info.Key);
  // The list was added second, so its index is 1; together with the key it is enough to find the
  // list again.
  EXPECT_EQ(mapping->PresetListIndex(), 1u);
  EXPECT_EQ(Call(mapping, "PresetList")->Object(), second);
  Call(mapping, "PresetList", {Obj(Part(1))});
  EXPECT_EQ(mapping->ModuleKey, UuidRef{});  // the parameter's own module
  EXPECT_EQ(Call(mapping, "PresetList")->Object(), Part(1));
}

}  // namespace
