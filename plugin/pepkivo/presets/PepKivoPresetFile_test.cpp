// The preset file's script class, called by name as scripts call it:
// selection and recall, banks and presets made and copied, the stream rows.
#include <gtest/gtest.h>

#include "platform/base/services/ScreenWnd.h"
#include "plugin/model/presets/CPreset.h"
#include "plugin/model/presets/CPresetBank.h"
#include "plugin/model/presets/CPresetFile.h"
#include "plugin/model/presets/PresetTestSupport.h"
#include "plugin/pepkivo/model/ModelScriptFixture.h"

namespace {

// A module of two integer parameters and an editable file of two banks of
// four slots: 0:0 "A" {1, 2}, 1:3 "B" {3, 4}, 1:2 "C" {3, 5}.
class PresetFileRows : public ModelScriptFixture {
 protected:
  void SetUp() override {
    ModelScriptFixture::SetUp();
    Put("IF/BANKS/");
    ScreenWnd::Reset();
    owner.list->FixedBankPresetCount = 4;
    owner.list->FixedBankCount = 3;
    file = owner.list->FileAt(0);
    file->FixedBankPresetCount = 4;
    file->FixedBankCount = 3;
    file->SetOpenOnDemand(true);
    ASSERT_NE(file->CreateFile(kPath, true), nullptr);
    file->CloseStream();
    for (const char* name : {"B0", "B1"}) ASSERT_TRUE(file->AddBank(Packed(name).data()));
    ASSERT_TRUE(file->OpenFile(kPath, nullptr));
    Store(0, 0, "A", 1, 2);
    Store(1, 3, "B", 3, 4);
    Store(1, 2, "C", 3, 5);
    owner.Set(0, IntValue(0));
    owner.Set(1, IntValue(0));
  }
  void TearDown() override {
    ScreenWnd::Reset();
    ModelScriptFixture::TearDown();
  }
  void Store(int bank, int slot, const char* name, int a, int b) {
    file->SelectPreset(bank, slot);
    file->SelectedPreset()->SetName(Packed(name).data());
    owner.Set(0, IntValue(a));
    owner.Set(1, IntValue(b));
    ASSERT_TRUE(file->StorePreset());
  }
  std::string Values() { return std::to_string(owner.ValueOf(0)) + " " + std::to_string(owner.ValueOf(1)); }

  static constexpr const char* kPath = "/IF/BANKS/F.KPL";
  PresetModule owner{2};
  CPresetFile* file = nullptr;
};

TEST_F(PresetFileRows, SelectionAndRecallWithTheWindowHeld) {
  Call(file, "SelectPreset", {newROCParam(3), newROCParam(1)});
  EXPECT_EQ(Text(file, "SelectedBankIndex"), "1");
  Call(file, "SelectPreset", {newROCParam(2)});  // the bank stays
  EXPECT_EQ(Text(file, "SelectedBankIndex"), "1");
  EXPECT_EQ(Text(file, "SelectedPresetIndex"), "2");
  EXPECT_EQ(Call(file, "SelectedBank")->Object(), file->Bank(1));
  EXPECT_EQ(owner.ValueOf(0), 0);  // nothing recalled

  // Slot 3 first, bank 1 after: preset "B"; a redraw asked for meanwhile is
  // made once the hold ends.
  Call(file, "SelectBank", {newROCParam(0)});
  ScreenWnd::m_bCallUpdateWindow = true;
  Call(file, "RestorePreset", {newROCParam(3), newROCParam(1)});
  EXPECT_EQ(Values(), "3 4");
  EXPECT_EQ(owner.list->LastRestoredBank, 1);
  EXPECT_EQ(owner.list->LastRestoredPresetIndex, 3);
  EXPECT_EQ(ScreenWnd::DisableUpdateWindow, 0);
  EXPECT_EQ(ScreenWnd::UpdateWindowCalls(), 1u);
  // Without a request, nothing is redrawn; a hold already in place (the
  // host's own) is kept.
  ScreenWnd::DisableUpdateWindow = 2;
  ScreenWnd::m_bCallUpdateWindow = true;
  Call(file, "RestorePreset", {newROCParam(0), newROCParam(0)});
  EXPECT_EQ(Values(), "1 2");
  EXPECT_EQ(ScreenWnd::DisableUpdateWindow, 2);
  EXPECT_EQ(ScreenWnd::UpdateWindowCalls(), 1u);
  EXPECT_NE(Call(file, "SelectedPreset")->Object(), nullptr);
  EXPECT_EQ(Text(file, "RestorePreset", {newROCParam("3")}),
            "error: PepArgTypeException PepKivoPresetFile::RestorePreset PresetIndex 1 1");

  // RecreatePreset stores the current values into the slot, in the file.
  owner.Set(0, IntValue(8));
  owner.Set(1, IntValue(9));
  Call(file, "RecreatePreset", {newROCParam(0), newROCParam(0)});
  CPresetFile normal(owner.list);
  ASSERT_TRUE(normal.OpenFile(kPath, nullptr));
  ASSERT_EQ(normal.Bank(0)->PresetAt(0)->ValueCount(), 2);
  EXPECT_EQ(normal.Bank(0)->PresetAt(0)->ValueAt(1)->GetInteger(), 9);
}

TEST_F(PresetFileRows, BanksAreAddedUntilTheFixedCountAndCopiedToItsSlotCount) {
  // Normal mode: banks are edited in memory.
  CPresetFile* copy = owner.list->AddFile();
  ASSERT_TRUE(copy->OpenFile(kPath, nullptr));
  copy->FixedBankCount = 3;
  copy->FixedBankPresetCount = 128;
  auto* added = static_cast<CPresetBank*>(Call(copy, "AddBank")->Object());
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added, copy->Bank(2));
  EXPECT_EQ(added->PresetCount(), 128);
  // Full: nothing is added, yet the index of the bank count is selected.
  EXPECT_EQ(Text(copy, "AddBank"), "null");
  EXPECT_EQ(Text(copy, "BankCount"), "3");
  EXPECT_EQ(Text(copy, "SelectedBankIndex"), "3");

  // A copy of the source's bank 1 (read on demand) into a file of 128 slots.
  Call(copy, "FixedBankCount", {newROCParam(4)});
  auto* copied = static_cast<CPresetBank*>(Call(copy, "CopyBank", {Obj(file), newROCParam(1)})->Object());
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied, copy->Bank(3));
  EXPECT_EQ(NameOf(copied->GetName()), "B1");
  ASSERT_EQ(copied->PresetCount(), 128);
  EXPECT_EQ(NameOf(copied->PresetAt(3)->GetName()), "B");
  EXPECT_EQ(copied->PresetAt(2)->ValueAt(1)->GetInteger(), 5);
  EXPECT_EQ(copied->PresetAt(127)->ValueCount(), 0);
  EXPECT_EQ(Text(copy, "SelectedBankIndex"), "3");
  // Refused when full, or when the source has no such bank.
  EXPECT_EQ(Text(copy, "CopyBank", {Obj(file), newROCParam(0)}), "null");
  EXPECT_EQ(Text(copy, "BankCount"), "4");
  copy->FixedBankCount = 8;
  EXPECT_EQ(Text(copy, "CopyBank", {Obj(file), newROCParam(5)}), "null");
  EXPECT_EQ(Text(copy, "CopyBank", {Nothing(), newROCParam(0)}),
            "error: PepArgValueException PepKivoPresetFile::CopyBank BankSourceFile 1");
  EXPECT_EQ(Text(copy, "CopyBank", {Obj(owner.list), newROCParam(0)}),
            "error: PepArgDispatchException PepKivoPresetFile::CopyBank RIOObject PepKivoPresetFile 1");
  EXPECT_EQ(copy->BankCount(), 4);

  // CreatePreset appends a preset of the current values to the slots.
  owner.Set(0, IntValue(6));
  auto* created = static_cast<CPreset*>(Call(copy, "CreatePreset", {newROCParam(0)})->Object());
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(copy->Bank(0)->PresetCount(), 5);
  EXPECT_EQ(copy->Bank(0)->PresetAt(4), created);
  EXPECT_EQ(created->ValueAt(0)->GetInteger(), 6);
  EXPECT_EQ(Text(copy, "CreatePreset", {newROCParam(9)}), "null");
  EXPECT_EQ(Call(copy, "BankByIndex", {newROCParam(1)})->Object(), copy->Bank(1));
  Call(copy, "DeleteContent");
  EXPECT_EQ(copy->BankCount(), 0);
}

TEST_F(PresetFileRows, CopyPresetSelectsTheSourceAndCopiesIntoThePreset) {
  CPreset dest;
  dest.SetName(Packed("Keep").data());
  EXPECT_EQ(Text(file, "CopyPreset", {newROCParam(1), newROCParam(9), Obj(&dest)}), "false");
  EXPECT_EQ(NameOf(dest.GetName()), "Keep");
  EXPECT_EQ(Text(file, "CopyPreset", {newROCParam(1), newROCParam(2), Obj(&dest)}), "true");
  EXPECT_EQ(NameOf(dest.GetName()), "C");
  EXPECT_EQ(dest.ValueAt(1)->GetInteger(), 5);
  EXPECT_EQ(Text(file, "SelectedPresetIndex"), "2");
  EXPECT_EQ(Text(file, "CopyPreset", {newROCParam(1), newROCParam(2), Nothing()}),
            "error: PepArgValueException PepKivoPresetFile::CopyPreset DestPreset 3");
  EXPECT_EQ(Text(file, "CopyPreset", {newROCParam(1), newROCParam(2), Obj(file)}),
            "error: PepArgDispatchException PepKivoPresetFile::CopyPreset RIOObject PepKivoPreset 3");
  // ComparePresetWithCurrentValues of the preset list takes that preset.
  owner.Set(0, IntValue(3));
  owner.Set(1, IntValue(5));
  EXPECT_EQ(Text(owner.list, "ComparePresetWithCurrentValues", {Obj(&dest)}), "true");
}

TEST_F(PresetFileRows, ReadPresetReadsOnlyThroughAnOpenStream) {
  // An exported file holds a master preset and relative chunks (a file read
  // whole exports its presets).
  CPresetFile whole(owner.list);
  ASSERT_TRUE(whole.OpenFile(kPath, nullptr));
  ASSERT_TRUE(whole.ExportFile("/IF/BANKS/X.KPL"));
  CPresetFile exported(owner.list);
  exported.SetOpenOnDemand(true);
  ASSERT_TRUE(exported.OpenFile("/IF/BANKS/X.KPL", nullptr));
  exported.SelectBank(1);
  CPreset* b = exported.Bank(1)->PresetAt(3);
  CPreset* c = exported.Bank(1)->PresetAt(2);
  ASSERT_FALSE(b->IsLoaded());
  Call(&exported, "ReadPreset", {newROCParam(1), newROCParam(3)});
  EXPECT_FALSE(b->IsLoaded());  // the stream is closed between operations
  ASSERT_TRUE(exported.ReopenStream());
  Call(&exported, "ReadBank", {newROCParam(1)});
  ASSERT_TRUE(b->IsLoaded());
  ASSERT_TRUE(c->IsLoaded());
  EXPECT_EQ(b->ValueAt(1)->GetInteger(), 4);
  EXPECT_EQ(c->ValueAt(1)->GetInteger(), 5);
  EXPECT_EQ(NameOf(c->GetName()), "C");
}

TEST_F(PresetFileRows, StreamRowsAndFixedAnswers) {
  EXPECT_NE(Text(file, "FilePath").find("F.KPL"), std::string::npos);
  EXPECT_EQ(Call(file, "PresetList")->Object(), owner.list);
  Call(file, "CloseFile");
  EXPECT_EQ(Text(file, "FilePath"), "\"\"");
  EXPECT_EQ(Text(file, "Repair"), "false");
  EXPECT_EQ(Text(file, "OpenFile", {newROCParam("/IF/BANKS/None.KPL")}), "false");
  EXPECT_EQ(Text(file, "OpenFile", {newROCParam(kPath)}), "true");
  EXPECT_EQ(Text(file, "BankCount"), "2");
  EXPECT_EQ(Text(file, "Repair"), "true");
  EXPECT_EQ(Text(file, "FixedBankCount", {newROCParam(9)}), "3");
  EXPECT_EQ(Text(file, "FixedBankPresetCount"), "4");
  EXPECT_EQ(file->FixedBankCount, 9);
  for (const char* row : {"Copy2XMLPresetFile", "CopyFromXMLPresetFile"}) {
    EXPECT_EQ(Text(file, row), "false");
    EXPECT_EQ(Text(file, row, {newROCParam(kPath)}), "false");
  }
  Call(file, "DeleteBank", {newROCParam(0)});
  EXPECT_EQ(file->BankCount(), 1);
  EXPECT_EQ(Text(file, "ExportFile", {newROCParam("/IF/BANKS/Y.KPL")}), "true");

  // The preset list's DeleteFile takes a file now: another list's is
  // answered and stays, its own goes.
  PresetModule second(2, 5);
  CPresetFile* foreign = second.list->FileAt(0);
  EXPECT_EQ(Call(owner.list, "DeleteFile", {Obj(foreign)})->Object(), foreign);
  EXPECT_EQ(second.list->FileCount(), 1);
  owner.list->LastRestoredFile = file;
  EXPECT_EQ(Text(owner.list, "DeleteFile", {Obj(file)}), "null");
  EXPECT_EQ(owner.list->FileCount(), 0);
  EXPECT_EQ(owner.list->LastRestoredFile, nullptr);
}

}  // namespace
