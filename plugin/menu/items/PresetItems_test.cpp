#include "plugin/menu/items/CMenuPresetItem.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/base/services/TempDirectory.h"
#include "plugin/core/files/LocalMirror.h"
#include "plugin/menu/MenuTestSupport.h"
#include "plugin/menu/commands/MenuCodes.h"
#include "plugin/menu/items/NameEditBuffer.h"
#include "plugin/model/presets/CPreset.h"
#include "plugin/model/presets/CPresetBank.h"
#include "plugin/model/presets/CPresetFile.h"
#include "plugin/model/presets/PresetTestSupport.h"

namespace {

CPresetFile* FirstFile(CPresetList* list) { return list->FileCount() > 0 ? list->FileAt(0) : list->AddFile(); }

// A module "Mod" at ContextID 1 with a preset list "Bank" over two
// parameters, whose file /IF/Mod/Bank.KPL (open for editing) holds the banks
// "First" and "Second" (write-protected) of four slots each, in a mirror of
// the test's own.
class PresetItems : public MenuWorld {
 protected:
  void SetUp() override {
    MenuWorld::SetUp();
    dir = MakeTempDirectory("kivo-menu-presets");
    ASSERT_FALSE(dir.empty());
    root = std::make_unique<ScopedMirrorRoot>(wxString(dir + "/"));
    wxFileName::Mkdir(dir + "/IF/Mod", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    module = new CModule();
    list = FillPresetModule(*module, 2, 1);
    list->Name.SetCString("Bank");
    performance.AppendModule(module);
    module->AttachToPerformance(&performance);
    file = FirstFile(list);
    file->FixedBankPresetCount = 4;
    file->SetOpenOnDemand(true);
    ASSERT_NE(file->CreateFile("/IF/Mod/Bank.KPL", true), nullptr);
    file->CloseStream();
    ASSERT_TRUE(file->AddBank(Packed("First").data()));
    ASSERT_TRUE(file->AddBank(Packed("Second").data()));
    // The flag stands in the table, which the file reads again on loading a bank.
    file->Bank(1)->Flags |= CPresetBank::kWriteProtected;
    ASSERT_TRUE(file->ReopenStream());
    ASSERT_TRUE(file->WriteTocEntry(file->Bank(1), 1, nullptr));
    file->CloseStream();
    // The display's own handlers note the events that items send it.
    display->AddHandler(Recorder(MenuEvent::kPresetStored, 8));
    display->AddHandler(Recorder(MenuEvent::kStoreFailed, 9));
    display->AddHandler(Recorder(MenuEvent::kBankWriteProtected, 21));
  }
  void TearDown() override {
    root.reset();
    wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
  }
  template <class Item>
  Item* ShowItem(int32_t mode, int32_t bank = 0) {
    auto* item = new Item();
    item->SetColumns(0, 8);
    item->Layout |= CMenuItem::kSelectable;
    item->DisplayMode = mode;
    item->ModuleKey.contextId = 1;
    item->SetBankIndex(bank);
    AddPage(Page(static_cast<int32_t>(pages->PageCount()), {Line({TextItem(0, 3, "t")}), Line({item})}));
    return item;
  }
  int Run(CMenuItem* item, int32_t code, std::initializer_list<int32_t> args = {}, int32_t step = 1) {
    std::unique_ptr<CMenuCommand> command(Command(code, args));
    CMenuEvent event(0, step);
    return item->Execute(command.get(), &event);
  }
  bool Exists(const std::string& relative) const { return wxFileName::FileExists(dir + "/" + relative); }

  std::string dir;
  std::unique_ptr<ScopedMirrorRoot> root;
  CModule* module = nullptr;
  CPresetList* list = nullptr;
  CPresetFile* file = nullptr;
};

}  // namespace

TEST_F(PresetItems, BanksAndPresetsRender) {
  auto* bank = ShowItem<CMenuPresetBankItem>(0);
  EXPECT_EQ(bank->GetModule(), module);
  EXPECT_EQ(bank->GetPresetFile(), file);
  struct Case {
    int32_t mode, index;
    const char* text;
  } cases[] = {
      {0, 0, "First   "},  {1, 0, "0       "},  {2, 1, "B       "}, {3, 0, "IIIIIIII"},
      {5, 0, "0       "},  {10, 0, "First   "}, {10, 1, "<prot>  "}, {11, 1, "pppppppp"},
      {13, 1, "--------"}, {7, 0, "--------"},  {1, -1, "-1      "}, {0, -1, "--------"},
  };
  for (const Case& c : cases) {
    bank->DisplayMode = c.mode;
    bank->SetBankIndex(c.index);
    EXPECT_EQ(Rendered(*bank, 8), c.text) << c.mode << " " << c.index;
  }

  auto* preset = ShowItem<CMenuPresetItem>(0);
  file->Bank(0)->PresetAt(2)->SetName(Packed("Warm").data());
  preset->PresetIndex = 2;
  list->LastRestoredPreset.SetName(Packed("Last").data());
  list->LastRestoredPresetIndex = 3;
  struct PresetCase {
    int32_t mode;
    const char* text;
  } presetCases[] = {
      {0, "Warm    "}, {1, "2       "}, {4, "Last    "}, {5, "3       "}, {7, "PPPPPPPP"}, {9, "--------"},
  };
  for (const PresetCase& c : presetCases) {
    preset->DisplayMode = c.mode;
    EXPECT_EQ(Rendered(*preset, 8), c.text) << c.mode;
  }
  list->Comparing = true;
  preset->DisplayMode = 7;
  EXPECT_EQ(Rendered(*preset, 8), "CCCCCCCC");
  preset->PresetIndex = 9;  // no such slot
  preset->DisplayMode = 0;
  EXPECT_EQ(Rendered(*preset, 8), "--------");
}

TEST_F(PresetItems, StoresAreReportedAndProtectedBanksRefuse) {
  auto* preset = ShowItem<CMenuPresetItem>(0);
  module->ParameterAt(0)->Value.SetInteger(42);
  preset->PresetIndex = 1;
  file->SelectBank(0);
  file->PresetOfSelectedBank(1)->SetName(Packed("Named").data());  // only named presets are written
  EXPECT_EQ(Run(preset, 28), 1);
  EXPECT_EQ(panel.Tags(), (std::vector<int32_t>{8}));
  CPresetFile reread(list);
  ASSERT_TRUE(reread.OpenFile("/IF/Mod/Bank.KPL", nullptr));
  ASSERT_NE(reread.Bank(0)->PresetAt(1), nullptr);
  EXPECT_EQ(reread.Bank(0)->PresetAt(1)->ValueAt(0)->GetInteger(), 42);

  preset->PresetIndex = 2;  // an unnamed slot: the store fails
  Run(preset, 29);
  preset->SetBankIndex(1);  // write-protected: nothing stored, nothing deleted
  preset->PresetIndex = 1;
  Run(preset, 29);
  Run(preset, 30);
  EXPECT_EQ(panel.Tags(), (std::vector<int32_t>{8, 9, 21, 21}));

  // Deleting in a bank that is not protected empties the slot in the file.
  preset->SetBankIndex(0);
  Run(preset, 30);
  CPresetFile after(list);
  ASSERT_TRUE(after.OpenFile("/IF/Mod/Bank.KPL", nullptr));
  EXPECT_EQ(after.Bank(0)->PresetAt(1)->ValueCount(), 0);
}

TEST_F(PresetItems, ABankRenameIsCutTo19AndWrittenToTheTable) {
  auto* bank = ShowItem<CMenuPresetBankItem>(0);
  bank->SetColumns(0, 30);
  Run(bank, 25, {1});  // begins the edit: "First" with its first letter stepped
  EXPECT_TRUE(bank->IsEditing());
  EXPECT_EQ(std::string(NameEditBuffer::Text(), 5), "Girst");
  const char* longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::memcpy(NameEditBuffer::Text(), longName, std::strlen(longName));
  EXPECT_EQ(Run(bank, 22), 1);
  EXPECT_FALSE(bank->IsEditing());
  EXPECT_EQ(NameOf(file->Bank(0)->GetName()), "ABCDEFGHIJKLMNOPQRS");
  CPresetFile reread(list);
  ASSERT_TRUE(reread.OpenFile("/IF/Mod/Bank.KPL", nullptr));
  EXPECT_EQ(NameOf(reread.Bank(0)->GetName()), "ABCDEFGHIJKLMNOPQRS");

  // A protected bank keeps its name and the display hears event 21.
  bank->SetBankIndex(1);
  Run(bank, 25, {1});
  Run(bank, 22);
  EXPECT_EQ(NameOf(file->Bank(1)->GetName()), "Second");
  EXPECT_EQ(panel.Tags(), (std::vector<int32_t>{21}));
}

TEST_F(PresetItems, BankAndPresetIndexesStepWithinTheirLimits) {
  auto* bank = ShowItem<CMenuPresetBankItem>(1);
  struct Case {
    int32_t code;
    std::initializer_list<int32_t> args;
    int32_t from, to;
  } cases[] = {
      {20, {-5}, 1, 0}, {20, {7}, 0, 1},  {21, {1}, 1, 1},     // the last bank stays
      {21, {1}, 0, 1},  {21, {1, 0}, 0, 0},                   // a protected bank is passed over: none left
      {21, {0, 0}, 1, 1}, {21, {-1}, 1, 0},
  };
  for (const Case& c : cases) {
    bank->SetBankIndex(c.from);
    EXPECT_EQ(Run(bank, c.code, c.args), 1);
    EXPECT_EQ(bank->BankIndex(), c.to) << c.code << " from " << c.from;
  }
  EXPECT_EQ(file->SelectedBankIndex(), 0);

  auto* preset = ShowItem<CMenuPresetItem>(0);
  struct PresetCase {
    int32_t code;
    std::initializer_list<int32_t> args;
    int32_t step, from, to;
  } presetCases[] = {
      {20, {9}, 1, 0, 3},  {20, {-2}, 1, 0, 0},   {20, {2, 1, 2}, 1, 0, 1}, {20, {3, 0, 0}, 1, 0, 3},
      {21, {1}, 1, 0, 1},  {21, {-1}, 1, 0, 0},   {21, {1}, 50, 0, 3},  // 1 + 4 x 50 x 0.01 = 3 per step
      {21, {1}, 30, 0, 2},
  };
  for (const PresetCase& c : presetCases) {
    preset->PresetIndex = c.from;
    Run(preset, c.code, c.args, c.step);
    EXPECT_EQ(preset->PresetIndex, c.to) << c.code << " step " << c.step;
  }
  EXPECT_EQ(file->SelectedPresetIndex(), 2);
}

TEST_F(PresetItems, RestoringMovesTheItemsToTheRestoredPreset) {
  file->SelectBank(0);
  file->SetSelectedPresetIndex(1);
  file->SelectedPreset()->SetName(Packed("Seven").data());
  module->ParameterAt(1)->Value.SetInteger(7);
  ASSERT_TRUE(file->StorePreset());
  module->ParameterAt(1)->Value.SetInteger(0);
  auto* bank = ShowItem<CMenuPresetBankItem>(1, 1);
  auto* preset = ShowItem<CMenuPresetItem>(0, 1);
  display->GoToPage(1, 0, 0);
  preset->SetBankIndex(0);
  preset->PresetIndex = 1;
  EXPECT_EQ(Run(preset, 22), 1);
  EXPECT_EQ(module->ParameterAt(1)->Value.GetInteger(), 7);
  // The preset item is on the current page: it follows the list.
  file->SelectBank(0);
  file->SetSelectedPresetIndex(3);
  preset->PresetIndex = 0;
  display->NotifyPresetRestored(list);
  EXPECT_EQ(preset->PresetIndex, 3);
  bank->NotifyPresetRestored(list);
  EXPECT_EQ(bank->BankIndex(), 0);
  // Another list is not theirs.
  preset->PresetIndex = 0;
  preset->NotifyPresetRestored(nullptr);
  EXPECT_EQ(preset->PresetIndex, 0);
  // Mode 6 shows whether the current values are the last restored preset's.
  preset->DisplayMode = 6;
  EXPECT_EQ(Rendered(*preset, 8), "        ");
  module->ParameterAt(1)->Value.SetInteger(8);
  EXPECT_EQ(Rendered(*preset, 8), "********");
}

TEST_F(PresetItems, NewBanksAndFilesMoveBetweenTheDrives) {
  // A list whose file has no stream yet: 28 creates the KPL with the bank.
  CPresetList* second = AsPresetList(module->AddPresetList());
  second->Name.SetCString("New");
  FirstFile(second)->SetOpenOnDemand(true);
  auto* bank = ShowItem<CMenuPresetBankItem>(0);
  bank->SetPresetListIndex(1);
  EXPECT_EQ(Run(bank, 28), 1);
  EXPECT_TRUE(Exists("IF/Mod/New.KPL"));
  CPresetFile* created = second->FileAt(0);
  EXPECT_EQ(created->BankCount(), 1);
  EXPECT_EQ(created->SelectedBankIndex(), 0);

  // 33 moves the file to /CF (made with one bank "User") and back.
  bank->DisplayMode = 3;
  EXPECT_EQ(Rendered(*bank, 4), "IIII");
  EXPECT_EQ(Run(bank, 33), 1);
  EXPECT_TRUE(Exists("CF/Mod/New.KPL"));
  EXPECT_EQ(Rendered(*bank, 4), "EEEE");
  ASSERT_EQ(created->BankCount(), 1);
  EXPECT_EQ(NameOf(created->Bank(0)->GetName()), "User");
  Run(bank, 33);
  EXPECT_EQ(Rendered(*bank, 4), "IIII");

  // A list name that would leave the module's folder makes nothing.
  CPresetList* unsafe = AsPresetList(module->AddPresetList());
  unsafe->Name.SetCString("../../Escape");
  FirstFile(unsafe)->SetOpenOnDemand(true);
  bank->SetPresetListIndex(2);
  EXPECT_EQ(Run(bank, 28), 1);
  EXPECT_EQ(Run(bank, 33), 1);
  EXPECT_EQ(unsafe->FileAt(0)->Stream(), nullptr);
  EXPECT_FALSE(Exists("Escape.KPL"));
  EXPECT_FALSE(Exists("IF/Escape.KPL"));
  EXPECT_FALSE(Exists("CF/Escape.KPL"));

  // The preset item does not move files.
  auto* preset = ShowItem<CMenuPresetItem>(3);
  preset->SetPresetListIndex(1);
  EXPECT_EQ(Run(preset, 33), 1);
  bank->SetPresetListIndex(1);
  EXPECT_EQ(Rendered(*bank, 4), "IIII");
}

TEST_F(PresetItems, DeletingABankAndCompactingTheFile) {
  auto* bank = ShowItem<CMenuPresetBankItem>(0, 0);
  file->Bank(1)->Flags &= ~CPresetBank::kWriteProtected;
  ASSERT_TRUE(file->ReopenStream());
  ASSERT_TRUE(file->WriteTocEntry(file->Bank(1), 1, nullptr));
  file->CloseStream();
  ASSERT_TRUE(file->AddBank(Packed("Third").data()));
  // Two stores into one slot leave a freed chunk behind.
  file->SelectBank(2);
  file->SetSelectedPresetIndex(0);
  file->SelectedPreset()->SetName(Packed("Twice").data());
  ASSERT_TRUE(file->StorePreset());
  ASSERT_TRUE(file->StorePreset());
  const auto before = wxFileName::GetSize(dir + "/IF/Mod/Bank.KPL");
  EXPECT_EQ(Run(bank, 66, {1}), 1);
  EXPECT_LT(wxFileName::GetSize(dir + "/IF/Mod/Bank.KPL"), before);

  bank->SetBankIndex(1);
  EXPECT_EQ(Run(bank, 30), 1);
  ASSERT_EQ(file->BankCount(), 2);
  EXPECT_EQ(NameOf(file->Bank(1)->GetName()), "Third");
  EXPECT_EQ(file->SelectedBankIndex(), 0);
}

TEST_F(PresetItems, TakeOversFollowTheirSource) {
  ASSERT_TRUE(file->AddBank(Packed("Third").data()));
  // A preset item focused on a page of its own, with a bank item in its line.
  auto* source = new CMenuPresetItem();
  source->SetColumns(0, 4);
  source->Layout |= CMenuItem::kSelectable;
  source->ModuleKey.contextId = 1;
  source->SetBankIndex(2);
  source->PresetIndex = 3;
  auto* bankInLine = new CMenuPresetBankItem();
  bankInLine->SetColumns(5, 9);
  bankInLine->ModuleKey.contextId = 1;
  bankInLine->SetBankIndex(1);
  CMenuPage* page = AddPage(Page(4, {Line({TextItem(0, 3, "t")}), Line({source, bankInLine})}));
  page->SetCursor(1, 0, false);
  auto* taker = new CMenuPresetItem();
  taker->SetColumns(10, 14);
  page->LineAt(1)->AddItem(taker);

  // Source 1: the focused preset item gives module, bank and preset.
  EXPECT_EQ(Run(taker, 24, {1}), 1);
  EXPECT_EQ(taker->GetModule(), module);
  EXPECT_EQ(taker->ModuleKey.contextId, 1u);
  EXPECT_EQ(taker->BankIndex(), 2);
  EXPECT_EQ(taker->PresetIndex, 3);
  // Source 3: the first bank item of the line gives its bank; the preset is
  // the file's selected one.
  file->SetSelectedPresetIndex(2);
  Run(taker, 23, {3});
  EXPECT_EQ(taker->BankIndex(), 1);
  EXPECT_EQ(taker->PresetIndex, 2);
  // Source 6 and above: the list's last restored bank and preset.
  list->LastRestoredBank = 0;
  list->LastRestoredPresetIndex = 1;
  Run(taker, 24, {6});
  EXPECT_EQ(taker->BankIndex(), 0);
  EXPECT_EQ(taker->PresetIndex, 1);

  // The bank item takes the file's selected bank; with the controller
  // module and the search flag, a protected bank is passed over.
  CMenuPresetBankItem* bank = bankInLine;
  display->SelectControllerModule(1);
  ASSERT_EQ(display->ControllerModule(), module);
  file->SetSelectedBankIndex(1);
  Run(bank, 24, {5, 0});
  EXPECT_EQ(bank->BankIndex(), 1);
  Run(bank, 24, {5, 1});
  EXPECT_EQ(bank->BankIndex(), 2);
  // Sources 1 to 5 clear the key: source 4 names the module by ContextID.
  bank->ModuleKey = module->Info.Key;
  Run(bank, 24, {4, 1});
  EXPECT_EQ(bank->ModuleKey.contextId, 1u);
  EXPECT_EQ(bank->ModuleKey.uuid[0], 0u);
  EXPECT_EQ(bank->GetModule(), module);
  Run(bank, 24, {4});
  EXPECT_EQ(bank->GetModule(), &performance);  // an empty key: the owner module
}

TEST_F(PresetItems, TheMidiFileStopsEvenWithoutAPresetFile) {
  struct StopCounter : RecordingMidiEngine {
    void StopMidiFile() override { ++stops; }
    int stops = 0;
  } engine;
  auto* preset = ShowItem<CMenuPresetItem>(0);
  preset->ModuleKey.contextId = 9;  // no module there
  EXPECT_EQ(preset->GetPresetFile(), nullptr);
  EXPECT_EQ(Run(preset, 64, {0}), 1);
  EXPECT_EQ(Run(preset, 64, {1}), 1);  // start: nothing without a file
  EXPECT_EQ(engine.stops, 1);
}
