/*
 * Extends the bank item by a preset index, so that commands restore, store, rename, delete and
 * choose single presets. GetPreset finds the preset from the item's own bank and index, while the
 * file restores and stores by its own selection. The item's two indexes are therefore copied into
 * the file before RestorePreset or StorePreset, bank first. After a restore, NotifyPresetRestored
 * copies them the other way. Commands without a case here fall to the bank item.
 */
#include "plugin/menu/items/CMenuPresetItem.h"

#include <new>

#include "plugin/core/streams/WordStream.h"
#include "plugin/core/values/Variant.h"
#include "plugin/menu/commands/CMenuCommand.h"
#include "plugin/menu/commands/CMenuEvent.h"
#include "plugin/menu/commands/MenuCodes.h"
#include "plugin/menu/display/CMenuDisplay.h"
#include "plugin/menu/items/ParameterItemBase.h"
#include "plugin/menu/pages/CMenuLine.h"
#include "plugin/menu/pages/CMenuPage.h"
#include "plugin/midi/CMidiEngine.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/presets/CPreset.h"
#include "plugin/model/presets/CPresetBank.h"
#include "plugin/model/presets/CPresetFile.h"
#include "plugin/model/presets/CPresetList.h"

namespace {

Variant NameOf(const CPreset& preset) {
  Variant name;
  name.SetString(preset.GetName(), kPresetNameChars);
  return name;
}

}  // namespace

CPersistent* CMenuPresetItem::Create() { return new (std::nothrow) CMenuPresetItem(); }

// The preset index follows the bank item's body as a full word, so unlike the bank index it is
// kept in the stream, and -1 survives the round trip.
int CMenuPresetItem::Read(WordStream& stream) {
  CMenuPresetBankItem::Read(stream);
  uint32_t word = 0;
  stream.ReadWord(&word);
  PresetIndex = static_cast<int32_t>(word);
  return 1;
}

void CMenuPresetItem::Write(WordStream& stream) {
  CMenuPresetBankItem::Write(stream);
  const uint32_t word = static_cast<uint32_t>(PresetIndex);
  stream.WriteWord(&word);
}

CPreset* CMenuPresetItem::GetPreset() {
  CPresetBank* bank = GetBank();
  return bank != nullptr ? bank->PresetAt(PresetIndex) : nullptr;
}

// Replaces the bank item's version without calling it, so both indexes are copied before the one
// redraw request.
void CMenuPresetItem::NotifyPresetRestored(CPersistent* presetList) {
  CPresetFile* file = GetPresetFile();
  if (file == nullptr || presetList == nullptr || file->Owner() != AsPresetList(presetList)) return;
  SetBankIndex(file->SelectedBankIndex());
  PresetIndex = file->SelectedPresetIndex();
  if (CMenuDisplay* display = GetDisplay()) display->RequestRedraw();
}

void CMenuPresetItem::NotifyPresetStored(bool ok) {
  CMenuDisplay* display = GetDisplay();
  if (display == nullptr) return;
  CMenuEvent event(ok ? MenuEvent::kPresetStored : MenuEvent::kStoreFailed, 1);
  display->HandleEvent(&event);
}

// Modes 0 and 1 need the item's preset; modes 4 to 7 need only the list and work without a chosen
// preset. DisplayMode is compared whole, with no last-digit rule as for banks, so mode 10 gives
// dashes.
void CMenuPresetItem::RenderValue(char* buffer, int width) {
  CPreset* preset = GetPreset();
  CPresetFile* file = GetPresetFile();
  CPresetList* list = file != nullptr ? file->Owner() : nullptr;
  switch (DisplayMode) {
    case 0:
      if (preset == nullptr) break;
      RenderText(NameOf(*preset), buffer, width);
      return;
    case 1:
      if (preset == nullptr) break;
      RenderNumber(PresetIndex, buffer, width);
      return;
    case 4:
      if (list == nullptr) break;
      RenderText(NameOf(list->LastRestoredPreset), buffer, width);
      return;
    case 5:
      if (list == nullptr) break;
      RenderNumber(list->LastRestoredPresetIndex, buffer, width);
      return;
    case 6:
      if (list == nullptr) break;
      // When CompareWithList returns true nothing is written, and the buffer stays as the caller
      // passed it.
      if (!list->LastRestoredPreset.CompareWithList(list)) Fill(buffer, width, '*');
      return;
    case 7:
      if (list == nullptr) break;
      Fill(buffer, width, list->Comparing ? 'C' : 'P');
      return;
    default:
      break;
  }
  Fill(buffer, width, '-');
}

// The index is limited and kept even without a file; with one, the file's selection follows at
// once.
void CMenuPresetItem::SetPreset(int32_t preset, int32_t lowest, int32_t limit) {
  PresetIndex = CMenuPage::LimitIndex(preset, lowest, limit);
  if (CPresetFile* file = GetPresetFile()) {
    file->SelectBank(BankIndex());
    file->SetSelectedPresetIndex(PresetIndex);
  }
}

void CMenuPresetItem::RestoreOrRename() {
  CPresetFile* file = GetPresetFile();
  if (file == nullptr) return;
  if (!IsEditing()) {
    file->SelectBank(BankIndex());
    file->SetSelectedPresetIndex(PresetIndex);
    file->RestorePreset();
    return;
  }
  // The protection test comes first, so a protected bank is reported to the display in other modes
  // too.
  if (IsBankProtected() || DisplayMode != 0) return;
  // The rename goes to the file's selected preset, not to PresetIndex, and the entry written below
  // uses the file's indexes to match.
  CPreset* preset = file->SelectedPreset();
  if (preset == nullptr) return;
  Variant name;
  FinishNameEdit(name);
  preset->SetName(name.IsString() ? name.GetPayload() : nullptr);
  // The slot entry is written where the file is open for editing.
  if (!file->IsReadOnly() && file->ReopenStream()) {
    file->WritePresetEntry(preset, file->SelectedBankIndex(), file->SelectedPresetIndex(), nullptr);
    file->CloseStream();
  }
}

// Gathers bank, preset and list index in locals, takes what the source item lacks from the file,
// and stores them at the end. A preset item supplies all three; a plain bank item supplies bank
// and list, and the preset comes from the file.
void CMenuPresetItem::TakeOverPreset(CMenuCommand* command) {
  CancelNameEdit();
  const int32_t source = command->IntArgument(0);
  bool haveBank = false;
  bool havePreset = false;
  int32_t bank = BankIndex();
  int32_t preset = PresetIndex;
  int32_t listIndex = PresetListIndex();
  CMenuItem* item = nullptr;
  if (source == 1 || source == 2) {
    item = SourceItem(source);
  } else if (source == 3) {
    CMenuLine* line = Line();
    for (int32_t i = 0; line != nullptr && i < line->ItemCount(); ++i) {
      // The exact type is compared because a cast would also accept preset items, this one
      // included. The first bank item on the line wins.
      if (line->ItemAt(i)->GetObjectType() == CMenuPresetBankItem::kObjectType) {
        item = line->ItemAt(i);
        break;
      }
    }
  }
  if (auto* presetItem = dynamic_cast<CMenuPresetItem*>(item)) {
    preset = presetItem->PresetIndex;
    havePreset = true;
  }
  if (auto* bankItem = dynamic_cast<CMenuPresetBankItem*>(item)) {
    bank = bankItem->BankIndex();
    listIndex = bankItem->PresetListIndex();
    haveBank = true;
  }
  bool search = false;
  TakeOverModuleKey(command, item, &search);
  // The file of the new key and the list the item had.
  CPresetFile* file = GetPresetFile();
  if (file != nullptr) {
    CPresetList* list = file->Owner();
    // Below source 6 the gaps are filled from the file's selection, from 6 on from what the list
    // last restored.
    if (!haveBank) bank = source < 6 ? file->SelectedBankIndex() : (list != nullptr ? list->LastRestoredBank : bank);
    if (!havePreset)
      preset = source < 6 ? file->SelectedPresetIndex() : (list != nullptr ? list->LastRestoredPresetIndex : preset);
    if (search) bank = SearchUnprotected(file, bank);
  }
  SetPresetListIndex(listIndex);
  SetBankIndex(bank);
  PresetIndex = preset;
}

void CMenuPresetItem::Store() {
  CPresetFile* file = GetPresetFile();
  // A protected bank ends here without a store-failed event, as IsBankProtected has already told
  // the display.
  if (file == nullptr || IsBankProtected()) return;
  file->SelectBank(BankIndex());
  file->SetSelectedPresetIndex(PresetIndex);
  NotifyPresetStored(file->StorePreset());
}

int CMenuPresetItem::Execute(CMenuCommand* command, CMenuEvent* event) {
  if (command == nullptr) return 0;
  bool handled = true;
  switch (command->Code()) {
    case MenuCode::kSetIndex:
    case MenuCode::kStepIndex: {
      CPresetBank* bank = GetBank();
      const int32_t count = bank != nullptr ? bank->PresetCount() : 0;
      const int32_t lowest = ParameterItemBase::NumberArgument(command, 1, 0);
      int32_t limit = ParameterItemBase::NumberArgument(command, 2, count);
      // An upper limit of 0, given or by default, stands for the number of presets in the bank.
      if (limit == 0) limit = count;
      int64_t target = command->IntArgument(0);
      if (command->Code() == MenuCode::kStepIndex) {
        int64_t step = command->IntArgument(0);
        // Fast turning scales the step with the bank's size. With 128 presets and Step 4, the
        // factor is 5.12, cut to 5, so a step of 1 becomes 6; with 20 presets and Step 2 it is
        // 0.4, cut to 0, and the step stays.
        if (event != nullptr && event->Step > 1 && count > 0) {
          // 0.01 in single precision, as the panel's acceleration has it.
          const float factor = static_cast<float>(count) * static_cast<float>(event->Step) * 0.01f;
          step *= 1 + static_cast<int64_t>(factor);
        }
        target = static_cast<int64_t>(PresetIndex) + step;
      }
      // Limited here in 64 bits because SetPreset takes 32, where a far target would be cut to a
      // wrong index.
      SetPreset(CMenuPage::LimitIndex(target, lowest, limit), lowest, limit);
      break;
    }
    case MenuCode::kApplyValue:
      RestoreOrRename();
      break;
    case MenuCode::kReadValue:
    case MenuCode::kTakeOver:
      TakeOverPreset(command);
      break;
    case MenuCode::kStepName:
      // The edit starts from the name of the last restored preset, not from that of the preset at
      // PresetIndex.
      if (CPresetFile* file = GetPresetFile()) {
        if (DisplayMode == 0 && file->Owner() != nullptr)
          StepNameCharacter(NameOf(file->Owner()->LastRestoredPreset), command->IntArgument(0));
      }
      break;
    // The code that adds a bank in the bank item stores a preset here.
    case MenuCode::kNewBank:
    case MenuCode::kStorePreset:
      Store();
      break;
    case MenuCode::kDeleteEntry: {
      CPresetFile* file = GetPresetFile();
      // Deletes by the item's own indexes, without selecting them in the file first.
      if (file != nullptr && !IsBankProtected()) file->DeletePreset(BankIndex(), PresetIndex);
      break;
    }
    // Having a case here counts as handled, which keeps the command from the bank item unless it
    // is marked as not handled.
    case MenuCode::kToggleValue:
      break;  // a preset item does not move the file
    case MenuCode::kMidiFile:
      // Only argument 0 equal to 1 plays, and that needs a file; other values stop playback
      // through the global engine.
      if (command->IntArgument(0) == 1) {
        if (CPresetFile* file = GetPresetFile()) file->PlayCategoryMidiFile(command->IntArgument(1) == 1 ? 1 : 0);
      } else if (CMidiEngine* engine = CMidiEngine::Global()) {
        engine->StopMidiFile();
      }
      break;
    default:
      handled = false;
  }
  if (handled && !command->IsNotHandled()) return 1;
  return CMenuPresetBankItem::Execute(command, event);
}
