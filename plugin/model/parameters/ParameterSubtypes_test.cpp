// The switchboard of a performance: slots, multi mode, part setup, part
// choices and part modes, over modules saved into a fixture mirror.
#include <gtest/gtest.h>

#include "plugin/core/objects/ObjectTypeTable.h"
#include "plugin/model/displays/CDisplayDirMapping.h"
#include "plugin/model/presets/CExternalPresetList.h"
#include "plugin/model/parameters/CParameterDevice.h"
#include "plugin/model/parameters/CParameterEditMode.h"
#include "plugin/model/parameters/CParameterFreeze.h"
#include "plugin/model/parameters/CParameterMasterPart.h"
#include "plugin/model/parameters/CParameterMultiMode.h"
#include "plugin/model/parameters/CParameterPartCount.h"
#include "plugin/model/parameters/CParameterPartMode.h"
#include "plugin/model/presets/CurrentPresetList.h"
#include "plugin/model/parameters/DeviceValue.h"
#include "plugin/model/parameters/EditModeWord.h"
#include "plugin/model/performance/ModelFileFixture.h"
#include "plugin/model/performance/PartSetup.h"
#include "plugin/model/presets/PresetTestSupport.h"

namespace {

// The key comes from 100 + n, so parameters that live together need different numbers: the slots
// take 0 to 3, slot 50 takes 10, multi mode 11, the part count 12, and the tests use 20 and 30.
template <class T>
T* NewParameter(uint32_t n) {
  T* parameter = static_cast<T*>(T::Create());
  parameter->Key = ParameterKey(100 + n, 0);
  parameter->Flags |= CParameter::kDisableSend2PC;
  return parameter;
}

// A performance with four device slots for ContextIDs 1 to 4, a slot for 50, and the multi-mode
// and part-count parameters. devices[i] belongs to ContextID i + 1, so devices[2] fills the module
// that ModuleByContextID(3) finds.
class Switchboard : public ModelFileFixture {
 protected:
  void SetUp() override {
    ModelFileFixture::SetUp();
    // Each module is saved with one preset list, which the tests later fetch through
    // PartSetup::FirstPresetListAt.
    for (const char* name : {"Synth", "Organ"}) SaveModule(std::string("DEVICES/") + name, name, 1);
    SaveModule("TOOLS/Multi", "Multi", 1);
    for (int32_t i = 0; i < 4; ++i) {
      auto* device = NewParameter<CParameterDevice>(static_cast<uint32_t>(i));
      device->DeviceContextID = i + 1;
      auto* display = static_cast<CDisplayDirMapping*>(CDisplayDirMapping::Create());
      display->Path.SetCString("DEVICES/");
      display->SearchFlags = CDisplayDirMapping::kFolderSearch;
      display->AdditionalStrings.Add(TextValue("None"));
      // The range starts past the added "None" entry at 0, so the folder's first module, Organ, is
      // entry 1. Multi mode is expected to lower this limit to 0 and to put it back when it ends.
      display->RangeMin = 1;
      device->SetDisplayObject(display);
      performance.AddParameter(device);
      display->SetParameter(device);
      devices[i] = device;
    }
    slot50 = NewParameter<CParameterDevice>(10);
    slot50->DeviceContextID = 50;
    performance.AddParameter(slot50);
    multi = NewParameter<CParameterMultiMode>(11);
    performance.AddParameter(multi);
    partCount = NewParameter<CParameterPartCount>(12);
    performance.AddParameter(partCount);
    performance.SetDisplay(new RecordingDisplay(&log));
  }

  // A module file with a preset list when lists is 1.
  void SaveModule(const std::string& folder, const char* name, int lists) {
    // The module gets a folder of its own: "DEVICES/Synth" with the name "Synth" ends up as
    // /IF/DEVICES/Synth/Synth.KML.
    Put("IF/" + folder + "/");
    CModule module;
    module.Info.Name.SetCString(name);
    // The first word is hashed from the name to give the modules different keys. Its value depends
    // on the standard library, so a test must not expect a fixed number here.
    const uint32_t uuid[4] = {static_cast<uint32_t>(std::hash<std::string>()(name)), 5, 6, 7};
    module.Info.Key = MakeKey(uuid, 0);
    for (int i = 0; i < lists; ++i) module.AddPresetList();
    ASSERT_TRUE(module.SaveToFile(("/IF/" + folder + "/" + name + ".KML").c_str()));
  }

  // Goes through SetFromUser, the entry for a user's choice, because the tests are about what a
  // choice sets off and not just about the stored value.
  void Choose(CParameterDevice* device, const char* name) { device->SetFromUser(TextValue(name)); }

  // Declared before performance, so it is destroyed after it and the recording display never
  // outlasts its log while the performance is alive.
  std::vector<std::string> log;
  CPerformance performance;
  CParameterDevice* devices[4] = {};
  CParameterDevice* slot50 = nullptr;
  CParameterMultiMode* multi = nullptr;
  CParameterPartCount* partCount = nullptr;
};

}  // namespace

TEST_F(Switchboard, SlotsLoadTheirModulesOnce) {
  // Set up before the first choice, so that it records the calls which that choice makes.
  RecordingMidiEngine engine;
  Choose(devices[0], "Synth");
  CModule* synth = performance.ModuleByContextID(1);
  ASSERT_NE(synth, nullptr);
  EXPECT_STREQ(synth->Info.Name.GetCString(), "Synth");
  EXPECT_EQ(engine.calls.front(), "DetachModule 1");
  EXPECT_EQ(engine.calls.back(), "AttachModule 1");
  // The same name in other letters reloads nothing.
  engine.calls.clear();
  Choose(devices[0], "SYNTH");
  // The same pointer alone could also be a new module at the old address; the empty call list on
  // the next line rules out a reload.
  EXPECT_EQ(performance.ModuleByContextID(1), synth);
  EXPECT_TRUE(engine.calls.empty());
  // Another name replaces the module; a name that is no module empties the
  // slot, and a name that would leave its folder loads nothing.
  Choose(devices[0], "Organ");
  EXPECT_STREQ(performance.ModuleByContextID(1)->Info.Name.GetCString(), "Organ");
  // This module does exist in the mirror, under TOOLS/, so the empty slot shows that the name was
  // refused and not that a file was missing.
  Choose(devices[0], "../TOOLS/Multi");
  EXPECT_EQ(performance.ModuleByContextID(1), nullptr);
  // The multi slot never loads a module.
  Choose(slot50, "Multi");
  EXPECT_EQ(performance.ModuleByContextID(50), nullptr);
}

TEST_F(Switchboard, SlotValuesAsPresetsStoreThem) {
  Variant value;
  devices[1]->GetValue(value);
  EXPECT_TRUE(value.Equals(TextValue("")));

  Choose(devices[0], "Synth");
  CPresetList* list = PartSetup::FirstPresetListAt(&performance, 1);
  ASSERT_NE(list, nullptr);
  // The slot's answer is put together from what the list last restored, so these fields are filled
  // by hand in place of applying a preset.
  list->LastRestoredPreset.SetName(Packed("Warm").data());
  list->LastRestoredPreset.Category = 4;
  list->LastRestoredBank = 2;
  list->LastRestoredPresetIndex = 3;
  devices[0]->GetValue(value);
  DeviceValue parsed;
  ASSERT_TRUE(DeviceValue::Parse(value, parsed));
  // The terms are "Synth" with its zero, the empty string, the empty path, "Warm" with its zero,
  // the two words and the trailing zero, 22 bytes in all.
  EXPECT_EQ(value.GetSize(), 6u + 1 + 1 + 5 + 8 + 1);  // no file: an empty path
  EXPECT_EQ(parsed.moduleName, "Synth");
  EXPECT_EQ(parsed.presetName, "Warm");
  EXPECT_EQ(parsed.Bank(), 2);
  EXPECT_EQ(parsed.PresetIndex(), 3);
  EXPECT_EQ(parsed.category, 4u);

  // Equality: by the block's first string, in any letter case.
  DeviceValue other;
  // Only the name is set. Equality has to hold although path, preset name, position and category
  // differ from what the slot answers.
  other.moduleName = "SYNTH";
  Variant block;
  other.Build(block, false);
  EXPECT_TRUE(devices[0]->IsEqual(block));
  other.moduleName = "Organ";
  other.Build(block, false);
  EXPECT_FALSE(devices[0]->IsEqual(block));
  EXPECT_TRUE(devices[1]->IsEqual(IntValue(5)));  // both below four bytes

  // A module without preset list answers its name and two zero bytes.
  list->Owner()->PresetLists.RemoveAll();
  list->Delete();
  devices[0]->GetValue(value);
  EXPECT_EQ(value.GetSize(), 7u);
  EXPECT_EQ(FirstStringOfBlock(value), "Synth");

  // Setting a block loads the module it names.
  other.moduleName = "Organ";
  other.Build(block, false);
  // devices[2] was empty until now, so the module found under ContextID 3 must come from the
  // block.
  devices[2]->SetFromUser(block);
  ASSERT_NE(performance.ModuleByContextID(3), nullptr);
  EXPECT_STREQ(performance.ModuleByContextID(3)->Info.Name.GetCString(), "Organ");
}

// Parts 1, 2 and 4 are filled and part 3 stays empty, which gives the part count of 3 below.
// Turning multi mode on loads module 50 and makes its preset list the current one; turning it off
// empties every slot but the first.
TEST_F(Switchboard, MultiModeOnAndOff) {
  Choose(devices[0], "Synth");
  Choose(devices[1], "Organ");
  Choose(devices[3], "Synth");
  // Drops what loading the three parts logged, leaving the log to the mode switch.
  log.clear();
  multi->SetFromUser(IntValue(1));
  ASSERT_NE(performance.ModuleByContextID(50), nullptr);
  EXPECT_EQ(static_cast<CDisplayValue*>(devices[0]->DisplayObject)->RangeMin, 0);
  EXPECT_EQ(log.back(), "GoToPage 10");
  EXPECT_EQ(partCount->Value.GetInteger(), 3);
  EXPECT_EQ(CurrentPresetList::Get(), PartSetup::FirstPresetListAt(&performance, 50));

  // Part 1 emptied in multi mode comes back when multi mode goes.
  Choose(devices[0], "None");
  EXPECT_EQ(performance.ModuleByContextID(1), nullptr);
  multi->SetFromUser(IntValue(0));
  for (int32_t id : {2, 3, 4, 50}) EXPECT_EQ(performance.ModuleByContextID(id), nullptr) << id;
  EXPECT_EQ(static_cast<CDisplayValue*>(devices[0]->DisplayObject)->RangeMin, 1);
  ASSERT_NE(performance.ModuleByContextID(1), nullptr);
  // Organ comes back and not the earlier Synth: the slot lands on the lowest entry allowed and
  // does not remember its former module.
  EXPECT_STREQ(performance.ModuleByContextID(1)->Info.Name.GetCString(), "Organ");  // entry 1 of the folder
  EXPECT_EQ(devices[1]->DisplayObject->RangedValue, 0);
  EXPECT_EQ(log.back(), "GoToPage 0");
  EXPECT_EQ(partCount->Value.GetInteger(), 0);
  EXPECT_EQ(CurrentPresetList::Get(), PartSetup::FirstPresetListAt(&performance, 1));
  // The current list is a global that still points into this test's performance, so it is cleared
  // before the fixture goes away.
  CurrentPresetList::Set(nullptr);
}

TEST_F(Switchboard, PartSetupInMultiModeCountsPartsAndEmptiesTheirDisplays) {
  // Assign changes the stored value alone. The switch to multi mode that SetFromUser would bring
  // about does not run, so the test sees the work of UpdatePartSetup by itself.
  multi->Value.Assign(IntValue(1));
  Choose(devices[0], "Synth");
  Choose(devices[2], "Organ");
  // Parts 2 and 4 have no module; their displays get a value other than 0 so that the reset to 0
  // can be seen.
  devices[1]->DisplayObject->RangedValue = 2;
  devices[3]->DisplayObject->RangedValue = 2;
  // A part's links to tools and to the MIDI module's list 7 are active, the
  // others not.
  CPresetList* part1 = PartSetup::FirstPresetListAt(&performance, 1);
  CExternalPresetList* tool = part1->InsertExternalList(0, nullptr);
  tool->Target.contextId = 92;
  // Turned off first, so that finding it active later proves the update switched it on.
  tool->SetActive(false);
  CExternalPresetList* other = part1->InsertExternalList(1, nullptr);
  other->Target.contextId = 100;
  devices[0]->UpdatePartSetup();
  // Parts 1 and 3 hold modules, hence 2.
  EXPECT_EQ(partCount->Value.GetInteger(), 2);
  EXPECT_EQ(devices[1]->DisplayObject->RangedValue, 0);
  EXPECT_EQ(devices[3]->DisplayObject->RangedValue, 0);
  EXPECT_TRUE(tool->IsActive());
  EXPECT_FALSE(other->IsActive());
  CurrentPresetList::Set(nullptr);
}

TEST_F(Switchboard, MasterPartChoosesWhichPartCarriesTheMasterLists) {
  Choose(devices[0], "Synth");
  Choose(devices[1], "Organ");
  auto* master = NewParameter<CParameterMasterPart>(20);
  performance.AddParameter(master);
  // Filled with three links for part 1 and then three for part 2, so links[0] to links[2] belong
  // to part 1 and links[3] to links[5] to part 2.
  std::vector<CExternalPresetList*> links;
  for (int32_t id : {1, 2}) {
    CPresetList* list = PartSetup::FirstPresetListAt(&performance, id);
    CExternalPresetList* toMaster = list->InsertExternalList(0, nullptr);
    toMaster->Target.contextId = 120;
    toMaster->SetPresetListIndex(7);
    CExternalPresetList* toOther = list->InsertExternalList(1, nullptr);
    toOther->Target.contextId = 110;
    // Same target module as the first link but list 1 in place of 7: it shows that the list index
    // counts too, and that such a link stays active in a part that was not chosen.
    CExternalPresetList* unrelated = list->InsertExternalList(2, nullptr);
    unrelated->Target.contextId = 120;
    unrelated->SetPresetListIndex(1);
    links.insert(links.end(), {toMaster, toOther, unrelated});
  }
  multi->Value.Assign(IntValue(1));
  // Choosing part 2 switches off part 1's links to list 7 of module 120 and to module 110, while
  // part 2 keeps its own.
  master->SetValue(IntValue(2));
  EXPECT_FALSE(links[0]->IsActive());
  EXPECT_FALSE(links[1]->IsActive());
  EXPECT_TRUE(links[2]->IsActive());
  EXPECT_TRUE(links[3]->IsActive());
  EXPECT_TRUE(links[4]->IsActive());
  multi->Value.Assign(IntValue(0));
  // Neither part with links is chosen, yet all six must be active, because outside multi mode the
  // choice holds nothing back.
  master->SetValue(IntValue(3));
  for (CExternalPresetList* link : links) EXPECT_TRUE(link->IsActive());
  CurrentPresetList::Set(nullptr);
}

TEST_F(Switchboard, PartModeTravelsWithAPartsPresets) {
  // The MIDI module with the part-mode parameter of part 2, and part 2 with
  // a part-mode parameter in its preset list and a link to its tool.
  auto* midi = static_cast<CModule*>(CModule::Create());
  // PartSetup::PartModeParameter has to find the parameter in this module by its UUID, which the
  // check further down confirms before the preset is applied.
  midi->SetContextID(124);
  auto* partMode2 = static_cast<CParameter*>(CParameter::Create());
  UuidRef key;
  hvUuid uuid;
  ASSERT_TRUE(hvStringToUuid("{C733D92F-01F8-11D7-96E3-00A02442E774}", uuid));
  key.SetUuid(uuid);
  partMode2->Key = key;
  partMode2->Value.Assign(IntValue(0));
  partMode2->Flags |= CParameter::kDisableSend2PC;
  midi->AddParameter(partMode2);
  performance.AppendModule(midi);
  midi->AttachToPerformance(&performance);
  EXPECT_EQ(PartSetup::PartModeParameter(&performance, 2), partMode2);

  Choose(devices[1], "Organ");
  CModule* part = performance.ModuleByContextID(2);
  auto* mode = NewParameter<CParameterPartMode>(30);
  // Set before the key is copied into the list's entry, so that the entry names the parameter in
  // module 2.
  mode->Key.contextId = 2;
  part->AddParameter(mode);
  CPresetList* list = PartSetup::FirstPresetList(part);
  auto* modeKey = static_cast<CUnresolvedParameter*>(CUnresolvedParameter::Create());
  modeKey->Key = mode->Key;
  list->AddParameter(modeKey);
  // The list has to hand out the loaded parameter itself and not the unresolved entry just added;
  // otherwise the preset's value would never reach the part mode.
  ASSERT_EQ(list->ParameterAt(0), mode);
  CExternalPresetList* tool = list->InsertExternalList(0, nullptr);
  // Starts at a different tool, so the 92 expected below must come from applying the preset.
  tool->Target.contextId = 96;

  CPreset preset;
  preset.Values().SetSize(1);
  preset.ValueAt(0)->SetInteger(1);  // arpeggiator
  list->ApplyPreset(&preset);
  // The preset's 1 arrives as 2 in the MIDI module's parameter, so the two sides number the modes
  // differently.
  EXPECT_EQ(partMode2->Value.GetInteger(), 2);
  EXPECT_EQ(tool->TargetContextID(), 92);
  // The comparison must see the mode as 1, the stored value, although a plain GetValue right after
  // it gives 0.
  EXPECT_TRUE(preset.CompareWithList(list));
  // Outside a preset operation the part mode reads 0.
  Variant outside;
  EXPECT_EQ(mode->GetValue(outside).GetInteger(), 0);
  CurrentPresetList::Set(nullptr);
}

// For each type number the table tells whether a new object starts as integer 0 and how many words
// it writes beyond a plain parameter. Types 41, 44 and 46 add one word.
TEST(ParameterSubtypes, StoredFormsAndStartValues) {
  struct Case {
    uint32_t type;
    bool integerZero;
    int extraWords;
  };
  for (const Case& c : std::vector<Case>{{41, true, 1}, {43, true, 0}, {44, false, 1}, {45, true, 0}, {46, true, 1},
                                         {47, true, 0}, {48, true, 0}, {49, false, 0}, {51, true, 0}, {52, false, 0}}) {
    CPersistent* object = CreateObjectByType(c.type);
    ASSERT_NE(object, nullptr) << c.type;
    auto* parameter = static_cast<CParameter*>(object);
    EXPECT_EQ(parameter->Value.IsInteger() && parameter->Value.GetInteger() == 0, c.integerZero) << c.type;
    MemoryWordStream plain, typed;
    // Given the same value as the typed parameter, so a difference in length can only come from
    // fields the subtype adds.
    CParameter reference;
    reference.Value.Assign(parameter->Value);
    reference.Write(plain);
    parameter->Write(typed);
    EXPECT_EQ(typed.GetLength(), plain.GetLength() + c.extraWords) << c.type;
    object->Delete();
  }
  // The device slot reads as empty; the freeze group and the edit mode word
  // come back from the stream.
  CParameterFreeze freeze;
  freeze.FreezeGroup = 6;
  MemoryWordStream stream;
  freeze.Write(stream);
  // Reading begins where the stream stands, so it is rewound after the write.
  stream.Seek(0, 0);
  CParameterFreeze back;
  back.Read(stream);
  EXPECT_EQ(back.FreezeGroup, 6);
  CParameterDevice device;
  device.DeviceContextID = 3;
  // A value is set on purpose: the slot number must survive the round trip while this text must
  // not.
  device.Value.SetCString("Synth");
  MemoryWordStream slot;
  device.Write(slot);
  slot.Seek(0, 0);
  CParameterDevice slotBack;
  slotBack.Read(slot);
  EXPECT_EQ(slotBack.DeviceContextID, 3);
  EXPECT_TRUE(slotBack.Value.Equals(TextValue("")));
  CParameterEditMode edit;
  edit.Value.Assign(IntValue(3));
  MemoryWordStream editStream;
  edit.Write(editStream);
  editStream.Seek(0, 0);
  CParameterEditMode editBack;
  // Reading has a side effect: the stored 3 also lands in the global edit mode word.
  editBack.Read(editStream);
  EXPECT_EQ(EditModeWord::Get(), 3u);
  // Besides checking that SetValue updates the word, this leaves the global at 0, as it was at
  // load, for later tests.
  editBack.SetValue(IntValue(0));
  EXPECT_EQ(EditModeWord::Get(), 0u);
}
