/*
 * Checks a preset list through its public members: what it owns, what it writes and reads back,
 * how its links find the lists of other modules, and what applying, comparing and restoring do to
 * parameter values. Most cases start from a PresetModule or, where links and ContextIDs matter, a
 * PresetPerformance, act on the list, and then read the result from the module's parameters or the
 * list's fields. Ownership sets the order of some steps: a key passed to AddParameter belongs to
 * the list afterwards, while an object read from a stream is deleted by the test.
 */
#include "plugin/model/presets/CPresetList.h"

#include <gtest/gtest.h>

#include "platform/hvwindows/DebugOutput.h"
#include "plugin/core/streams/MemoryWordStream.h"
#include "plugin/core/objects/ObjectStream.h"
#include "plugin/model/displays/CDisplayPresetListMapping.h"
#include "plugin/model/presets/CExternalPresetList.h"
#include "plugin/model/parameters/SendSuspendGuard.h"
#include "plugin/model/presets/CPresetFile.h"
#include "plugin/model/presets/CurrentPresetList.h"
#include "plugin/model/performance/ModelFileFixture.h"
#include "plugin/model/presets/PresetTestSupport.h"

namespace {

// An engine that records which parts a preset list silences.
class NotesOffEngine : public RecordingMidiEngine {
 public:
  // The call is noted before it goes on to CMidiEngine by its qualified name, so the base
  // behaviour still runs. The third argument is forwarded but left out of the text, so silencing
  // part 2 with sound off 1 gives "AllNotesOff 2 1".
  void AllNotesOff(int32_t part, int32_t soundOff, uint32_t unused) override {
    calls.push_back("AllNotesOff " + std::to_string(part) + " " + std::to_string(soundOff));
    CMidiEngine::AllNotesOff(part, soundOff, unused);
  }
};

// Returns a key on the heap that the caller must hand to a list; AddParameter takes it over, so
// the tests do not delete it.
CUnresolvedParameter* NewKey(uint32_t n, int32_t contextID) {
  auto* key = static_cast<CUnresolvedParameter*>(CUnresolvedParameter::Create());
  key->Key = ParameterKey(n, contextID);
  return key;
}

}  // namespace

// A new list already has one file, attached to it and with the list's own default counts. Flags
// start with the public bit alone: version 0 and freeze group 0.
TEST(PresetList, NewListAndOwners) {
  CPresetList list;
  EXPECT_EQ(list.FileCount(), 1);
  EXPECT_EQ(list.FileAt(0)->Owner(), &list);
  EXPECT_EQ(list.Flags, 0x00010000u);
  EXPECT_EQ(list.FixedBankCount, 128);
  EXPECT_EQ(list.FixedBankPresetCount, 128);
  EXPECT_EQ(list.FileAt(0)->FixedBankCount, 128);

  CModule module;
  module.Info.Name.SetCString("Synth");
  CPresetList owned(&module);
  EXPECT_STREQ(owned.Name.GetCString(), "Synth");
  list.SetOwner(&module);
  EXPECT_EQ(list.Owner(), &module);
  EXPECT_STREQ(list.Name.GetCString(), "Synth");
  CModule other;
  other.Info.Name.SetCString("Other");
  // The list already took the name "Synth" from its first module, so a second owner must not
  // rename it.
  list.SetOwner(&other);
  EXPECT_STREQ(list.Name.GetCString(), "Synth");
  CPresetList notModule;
  // An owner that is not a module leaves the list without an owner; the earlier module must not
  // stay behind.
  list.SetOwner(&notModule);
  EXPECT_EQ(list.Owner(), nullptr);
}

TEST(PresetList, ParameterReferences) {
  PresetModule module(2);
  CPresetList& list = *module.list;
  EXPECT_EQ(list.ParameterAt(0), module.module.ParameterAt(0));
  // The two module parameters hold indexes 0 and 1, so this key lands at index 2.
  list.AddParameter(NewKey(9, 7));  // unknown: the list keeps the key
  ASSERT_EQ(list.ParameterCount(), 3);
  EXPECT_EQ(list.ParameterAt(2)->Resolved(), nullptr);
  // ParameterByUUID ignores the ContextID.
  list.AddParameter(NewKey(9, 8));
  // Two entries now share UUID 9, with ContextIDs 7 and 8. The lookup returns the first of them,
  // at index 2.
  EXPECT_EQ(list.ParameterByUUID(ParameterKey(9).uuid), list.ParameterAt(2));
  EXPECT_EQ(list.ParameterIndexByUUID(ParameterKey(1).uuid), 1);
  // Only the keys go; the module's parameters survive (the sanitizers see it).
  list.ClearParameters();
  EXPECT_EQ(list.ParameterCount(), 0);
  EXPECT_EQ(module.module.ParameterAt(1)->Key, ParameterKey(1, 7));
}

TEST(PresetList, StreamFormRoundTrip) {
  PresetPerformance setup({1, 2}, 2);
  CPresetList* list = setup.List(1);
  list->Name.SetCString("Sound");
  list->FixedBankCount = 4;
  list->FixedBankPresetCount = -1;
  // Version 3 in the low 16 bits, the public bit (bit 16) set, and freeze group 10 (0xA) in bits
  // 20 to 23.
  list->Flags = 0x00A10003;
  // The module's own parameters are numbered 0 and 1, so number 5 stays an unresolved key and must
  // survive the stream as one.
  list->AddParameter(NewKey(5, 1));
  CExternalPresetList* link = list->InsertExternalList(0, setup.List(2));
  // Sets freeze group 3 in the link word, whose group field starts at bit 24. The two top bits
  // were set when the link was made, which gives the 0xC3000000 expected below.
  link->Link |= 0x03000000;
  link->IndexOverride = 3;
  // Index 9 lies past the end of a list with one link; the new link is appended at index 1.
  list->InsertExternalList(9, nullptr)->Link = 0x40000002;

  MemoryWordStream stream;
  WriteObject(stream, list);
  stream.Seek(0, 0);
  // Reading with module 1 as the owner lets the parameter keys resolve to that module's live
  // parameters; the pointer comparison on parameter 0 depends on it.
  CPersistent* object = ReadOwnedObject(stream, setup.Module(1));
  CPresetList* back = AsPresetList(object);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->Name.GetCString(), "Sound");
  EXPECT_EQ(back->FixedBankCount, 4);
  EXPECT_EQ(back->FixedBankPresetCount, -1);
  EXPECT_EQ(back->Flags, 0x00A10003u);
  ASSERT_EQ(back->ParameterCount(), 3);
  EXPECT_EQ(back->ParameterAt(0), setup.Module(1)->ParameterAt(0));
  EXPECT_EQ(back->ParameterAt(2)->Resolved(), nullptr);
  EXPECT_EQ(back->ParameterAt(2)->Key, ParameterKey(5, 1));
  ASSERT_EQ(back->ExternalListCount(), 2);
  EXPECT_EQ(back->ExternalListAt(0)->Link, 0xC3000000u);
  EXPECT_EQ(back->ExternalListAt(0)->Target, setup.Module(2)->Info.Key);
  // The override of 3 set before writing is not part of the stream form, so the link comes back
  // with the value -1.
  EXPECT_EQ(back->ExternalListAt(0)->IndexOverride, -1);
  EXPECT_EQ(back->ExternalListAt(1)->Link, 0x40000002u);
  EXPECT_FALSE(back->Comparing);
  EXPECT_EQ(back->FileCount(), 1);
  object->Delete();
}

TEST(PresetList, OnlyLinksAreReadAsExternalLists) {
  PresetModule module(0);
  // Body: no chunks, owner key, name, counts, flags, no parameters, two
  // external lists of which the first is a bank.
  Words words{0, 1, 2, 3, 4, 7};
  words << StringWords("L") << Words{128, 128, 0x10000, 0, 2};
  words << Words{24, 0};  // a bank: its body is the chunk list alone
  // The link itself: type 23, no chunks, a UUID of four nines, ContextID 0 and the link word. It
  // can be read correctly only if the bank before it was consumed to its last word.
  words << Words{23, 0, 9, 9, 9, 9, 0, 0x80000001};
  auto stream = StreamOf(words);
  DebugOutputCapture debug;
  CPresetList list(&module.module);
  // The unsuitable object costs its own entry and one debug message, not the whole read: two were
  // announced and one is kept.
  EXPECT_EQ(list.Read(*stream), 1);
  ASSERT_EQ(list.ExternalListCount(), 1);
  EXPECT_EQ(list.ExternalListAt(0)->Link, 0x80000001u);
  EXPECT_EQ(debug.Text(), "Serialisation error: Object creation failed\n");
}

TEST(PresetList, ExternalListsMatchByTargetModule) {
  PresetPerformance setup({1, 2}, 1);
  // Gives module 2 a second list, so that two links can share a target module and differ in their
  // list index.
  setup.Module(2)->AddPresetList();
  CPresetList* first = setup.List(2);
  CPresetList* second = AsPresetList(setup.Module(2)->PresetListAt(1));
  CPresetList* list = setup.List(1);
  list->InsertExternalList(0, second);
  list->InsertExternalList(1, first);
  EXPECT_EQ(list->ExternalListAt(0)->PresetListIndex(), 1u);
  // The link at 0 was made for the other list of module 2, yet it matches: the search compares the
  // target module and ignores the list index. Use ExternalListByContextID with an index to tell
  // the two apart.
  EXPECT_EQ(list->ExternalListIndex(first), 0);
  EXPECT_EQ(list->ExternalListIndex(second), 0);
  EXPECT_EQ(list->ExternalListFor(nullptr), nullptr);
  EXPECT_EQ(list->ExternalListByContextID(2, 0), list->ExternalListAt(1));
  // An index of -1 accepts a link with whatever list index, so the first link to module 2 wins.
  EXPECT_EQ(list->ExternalListByContextID(2, -1), list->ExternalListAt(0));
  EXPECT_EQ(list->ExternalPresetListByIndex(0), second);
  EXPECT_EQ(list->ExternalPresetListByIndex(5), nullptr);
  // A zero UUID names the module by its ContextID, 0 the performance.
  CExternalPresetList* byContext = list->InsertExternalList(2, nullptr);
  byContext->Target.contextId = 2;
  EXPECT_EQ(list->ExternalPresetListByIndex(2), first);
  byContext->Target.contextId = 0;
  EXPECT_EQ(list->ExternalPresetListByIndex(2), setup.ownList);
  // The override replaces the list index of the link word, and the performance has no list 4 to
  // resolve to.
  byContext->IndexOverride = 4;
  EXPECT_EQ(byContext->ResolveCurrentList(list), nullptr);
  // Deletion uses the same match by module, so asking for the first list removes the link at 0,
  // which pointed to the second. The link to the first list moves down to index 0.
  list->DeleteExternalList(first);
  EXPECT_EQ(list->ExternalListCount(), 2);
  EXPECT_EQ(list->ExternalListAt(0)->PresetListIndex(), 0u);
}

TEST(PresetList, FreezeGroups) {
  PresetPerformance setup({1, 2}, 2);
  CPresetList* list = setup.List(1);
  // The list's own parameters are in freeze group 3, the first link in group 5 and the second link
  // in group 0, so each Freeze call below touches one kind of element and leaves the others as
  // they were.
  list->Flags |= 3u << 20;
  CExternalPresetList* sameGroup = list->InsertExternalList(0, setup.List(2));
  sameGroup->Link |= 5u << 24;
  CExternalPresetList* otherGroup = list->InsertExternalList(1, setup.List(2));
  list->AddParameter(NewKey(8, 1));  // an unresolved key is skipped
  list->Freeze(3, true);
  EXPECT_NE(setup.Module(1)->ParameterAt(0)->Resolved()->Flags & CParameter::kFrozen, 0u);
  EXPECT_TRUE(sameGroup->IsActive());
  list->Freeze(5, true);
  // Freezing marks a parameter with a flag, but makes a link inactive; releasing the group
  // reverses both.
  EXPECT_FALSE(sameGroup->IsActive());
  EXPECT_TRUE(otherGroup->IsActive());
  list->Freeze(5, false);
  EXPECT_TRUE(sameGroup->IsActive());
  list->Freeze(3, false);
  EXPECT_EQ(setup.Module(1)->ParameterAt(1)->Resolved()->Flags & CParameter::kFrozen, 0u);
}

TEST(PresetList, ApplySilencesTheOwnersPart) {
  struct Case {
    int32_t contextID;
    std::string call;
  };
  for (const Case& c : std::vector<Case>{{0, "AllNotesOff 0 1"}, {2, "AllNotesOff 2 1"}, {50, "AllNotesOff 50 1"}}) {
    // A fresh engine for each case starts with no recorded calls, and being declared before the
    // performance it is destroyed after it.
    NotesOffEngine engine;
    PresetPerformance setup({2, 50}, 1);
    CPresetList* list = c.contextID == 0 ? setup.ownList : setup.List(c.contextID);
    CPreset preset;
    preset.Values().SetSize(1);
    preset.ValueAt(0)->SetInteger(6);
    list->ApplyPreset(&preset);
    // Comparing the whole vector also proves that the part is silenced once, not once per value or
    // per link.
    EXPECT_EQ(engine.calls, std::vector<std::string>{c.call}) << c.contextID;
    EXPECT_EQ(IntegerOf(*list->Owner(), 0), 6);
    // The nesting count must be back at 0, or the performance would still count as being in the
    // middle of an apply.
    EXPECT_EQ(setup.performance.ApplyNesting, 0);
  }
  // Outside a performance the performance steps are left out.
  NotesOffEngine engine;
  PresetModule lone(1);
  CPreset preset;
  preset.Values().SetSize(1);
  preset.ValueAt(0)->SetInteger(4);
  lone.list->ApplyPreset(&preset);
  EXPECT_EQ(lone.ValueOf(0), 4);
}

TEST(PresetList, CompareToggleReturnsToTheEditedValues) {
  PresetModule module(1);
  module.list->LastRestoredPreset.Values().SetSize(1);
  module.list->LastRestoredPreset.ValueAt(0)->SetInteger(50);
  module.Set(0, IntValue(7));
  // The first toggle captures the edited value 7 in the compare preset and plays the restored 50.
  // The second plays the 7 back, so an edit is not lost by comparing.
  module.list->ToggleCompare();
  EXPECT_TRUE(module.list->Comparing);
  EXPECT_EQ(module.ValueOf(0), 50);
  module.list->ToggleCompare();
  EXPECT_FALSE(module.list->Comparing);
  EXPECT_EQ(module.ValueOf(0), 7);
}

// The empty subclass gives the tests that need files a suite name of their own on top of the
// shared fixture.
class PresetListFiles : public ModelFileFixture {};

TEST_F(PresetListFiles, FilesOfTheList) {
  PresetModule module(1);
  CPresetList& list = *module.list;
  EXPECT_EQ(list.OpenFileAt("/IF/NONE.KPL", -1), nullptr);
  // The list has one file, so index 3 needs three more slots. They remain, attached to the list,
  // although the open fails.
  EXPECT_EQ(list.OpenFileAt("/IF/NONE.KPL", 3), nullptr);  // files made, the open fails
  ASSERT_EQ(list.FileCount(), 4);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(list.FileAt(i)->Owner(), &list);

  CPresetList other;
  CPresetFile* foreign = other.FileAt(0);
  // A file of another list is handed back untouched; a null result means that the file was
  // deleted.
  EXPECT_EQ(list.DeleteFile(foreign), foreign);
  EXPECT_EQ(other.FileCount(), 1);
  list.LastRestoredFile = list.FileAt(2);
  EXPECT_EQ(list.DeleteFile(list.FileAt(2)), nullptr);
  // The last restored file is a plain pointer into the list's files, so deleting that file must
  // reset it, or it would dangle.
  EXPECT_EQ(list.LastRestoredFile, nullptr);
  EXPECT_EQ(list.FileCount(), 3);
  CurrentPresetList::Set(&list);
  // Clearing also withdraws the list as the current one and leaves no files, unlike a new list,
  // which has one.
  list.Clear();
  EXPECT_EQ(CurrentPresetList::Get(), nullptr);
  EXPECT_EQ(list.FileCount(), 0);
}

TEST_F(PresetListFiles, RestoringAnUnloadedPresetRecordsItOnly) {
  PresetModule module(1);
  Put("IF/");
  CPresetFile* file = module.list->FileAt(0);
  file->SetOpenOnDemand(true);
  ASSERT_NE(file->CreateFile("/IF/U.KPL", true), nullptr);
  file->CloseStream();
  ASSERT_TRUE(file->AddBank(Packed("B").data()));
  ASSERT_TRUE(file->OpenFile("/IF/U.KPL", nullptr));
  CPreset unloaded;
  unloaded.SetName(Packed("Named").data());
  // The preset has a file position but no Loaded bit, and the value 3 set next would reveal any
  // values applied by mistake.
  unloaded.FilePosition = 0;
  module.Set(0, IntValue(3));
  // Bank 0 and index 9 are recorded as given, together with the file and the name, while the
  // module keeps its value.
  module.list->RestorePreset(file, &unloaded, 0, 9);
  EXPECT_EQ(module.list->LastRestoredBank, 0);
  EXPECT_EQ(module.list->LastRestoredPresetIndex, 9);
  EXPECT_EQ(module.list->LastRestoredFile, file);
  EXPECT_EQ(NameOf(module.list->LastRestoredPreset.GetName()), "Named");
  EXPECT_FALSE(module.list->LastRestoredPreset.IsLoaded());
  EXPECT_EQ(module.ValueOf(0), 3);
}

TEST(PresetList, AChoiceDisplayAmongTheListsParametersDoesNotApplyItAgain) {
  PresetModule module(1);
  CParameter* choice = module.Parameter(0);
  auto* display = static_cast<CDisplayPresetListMapping*>(CDisplayPresetListMapping::Create());
  display->IndexWord = CDisplayPresetListMapping::kWholePreset << 16;  // list 0, the whole preset
  choice->SetDisplayObject(display);
  display->SetParameter(choice);
  ASSERT_EQ(display->PresetList, module.list);
  CPresetFile* file = module.list->FileAt(0);
  ASSERT_TRUE(file->AddBank(Packed("B").data()));
  CPreset* first = file->Bank(0)->PresetAt(0);
  first->Values().SetSize(1);
  first->ValueAt(0)->SetInteger(0);
  // The values were filled in by hand, not read from a file, so the Loaded bit has to be set by
  // hand for the preset to count as loaded.
  first->Category |= CPreset::kLoaded;
  // Choosing preset 0 applies it; its value sets the choice again, which
  // must not apply the list from inside its own apply.
  choice->SetFromUser(IntValue(0));
  EXPECT_EQ(display->RangedValue, 0);
  // No guard owner may remain once the nested set has unwound.
  EXPECT_EQ(SendSuspendGuard::Owner(), nullptr);
}
