/*
 * Carries out menu commands on the banks of one preset file and draws the chosen bank as text, a
 * number, a letter or a repeated sign. The item keeps a module key and a SelectionWord instead of
 * pointers, and walks from key to module, list, file and bank whenever it needs one; a null at one
 * stage ends the walk. The file has a selected bank of its own beside the item's index, so
 * stepping and setting change both, and restore notices and take-overs copy the file's value back.
 * Codes that Execute does not know go on to CMenuItem.
 */
#include "plugin/menu/items/CMenuPresetBankItem.h"

#include <cstring>
#include <new>
#include <string>

#include "plugin/core/files/DeviceFiles.h"
#include "plugin/core/files/LocalMirror.h"
#include "plugin/core/streams/WordStream.h"
#include "plugin/core/values/Variant.h"
#include "plugin/core/values/WordString.h"
#include "plugin/menu/commands/CMenuCommand.h"
#include "plugin/menu/commands/CMenuEvent.h"
#include "plugin/menu/commands/MenuCodes.h"
#include "plugin/menu/display/CMenuDisplay.h"
#include "plugin/menu/pages/CMenuPage.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/performance/UuidKeys.h"
#include "plugin/model/presets/CPresetBank.h"
#include "plugin/model/presets/CPresetFile.h"
#include "plugin/model/presets/CPresetList.h"

namespace {

// The name the file is known by on the instrument: the path it was opened
// or created by, else its stream's name.
std::string FileName(CPresetFile* file) {
  if (!file->DevicePathName().empty()) return file->DevicePathName();
  return file->Stream() != nullptr ? file->Stream()->GetName() : std::string();
}

}  // namespace

CPersistent* CMenuPresetBankItem::Create() { return new (std::nothrow) CMenuPresetBankItem(); }

void CMenuPresetBankItem::Fill(char* buffer, int width, char c) {
  if (buffer != nullptr && width > 0) std::memset(buffer, c, static_cast<size_t>(width));
}

// List 2 with mode 3 and a key gives 0x80030002. Both numbers are masked before they are joined,
// so a negative or oversized one cannot spill into its neighbour's bits.
uint32_t CMenuPresetBankItem::PackWord(int32_t presetListIndex, int32_t displayMode, bool keyFollows) {
  // Bit 31 means only that a key follows: a mode wider than 15 bits keeps
  // its low bits and never announces a key.
  return (static_cast<uint32_t>(presetListIndex) & 0xFFFF) | (static_cast<uint32_t>(displayMode) & 0x7FFF) << 16 |
         (keyFollows ? kKeyFollows : 0);
}

// The order matches Write: item body, packed word, optional key. The bank index is not in the
// stream, so reading leaves the low half of SelectionWord as it was.
int CMenuPresetBankItem::Read(WordStream& stream) {
  CMenuItem::Read(stream);
  uint32_t word = 0;
  stream.ReadWord(&word);
  SetPresetListIndex(static_cast<int32_t>(word & 0xFFFF));
  DisplayMode = static_cast<int32_t>((word >> 16) & 0x7FFF);
  // Cleared before the flag is tested, so that an item read a second time does not keep its old
  // key when the stream holds none.
  ModuleKey = UuidRef{};
  if ((word & kKeyFollows) != 0) ModuleKey.Read(stream);
  return 1;
}

void CMenuPresetBankItem::Write(WordStream& stream) {
  CMenuItem::Write(stream);
  // An empty key is left out and bit 31 stays clear, which is how Read knows that no key words
  // follow.
  const bool key = !IsZeroKey(ModuleKey);
  const uint32_t word = PackWord(PresetListIndex(), DisplayMode, key);
  stream.WriteWord(&word);
  if (key) ModuleKey.Write(stream);
}

int32_t CMenuPresetBankItem::BankIndex() const {
  const uint32_t bank = SelectionWord & 0xFFFF;
  return bank == kNoBank ? -1 : static_cast<int32_t>(bank);
}

// Only the low half changes, so the list index survives. An index of -1 becomes 0xFFFF, which
// BankIndex turns back into -1; other values keep only their low 16 bits.
void CMenuPresetBankItem::SetBankIndex(int32_t index) {
  SelectionWord = (SelectionWord & 0xFFFF0000u) | (static_cast<uint32_t>(index) & 0xFFFF);
}

// The shift drops the upper 16 bits of the index, and the bank index in the low half stays.
void CMenuPresetBankItem::SetPresetListIndex(int32_t index) {
  SelectionWord = (SelectionWord & 0xFFFF) | static_cast<uint32_t>(index) << 16;
}

CModule* CMenuPresetBankItem::GetModule() { return ModuleOfKey(ModuleKey); }

CPresetList* CMenuPresetBankItem::GetPresetList() {
  CModule* module = GetModule();
  return module != nullptr ? AsPresetList(module->PresetListAt(PresetListIndex())) : nullptr;
}

// The item works with the first file of the list only. The result can change whenever ModuleKey or
// the list index does, so callers fetch it again after changing either.
CPresetFile* CMenuPresetBankItem::GetPresetFile() {
  CPresetList* list = GetPresetList();
  return list != nullptr ? list->FileAt(0) : nullptr;
}

CPresetBank* CMenuPresetBankItem::BankOf(CPresetFile* file, int32_t index) {
  return file != nullptr && index >= 0 ? file->Bank(index) : nullptr;
}

CPresetBank* CMenuPresetBankItem::GetBank() { return BankOf(GetPresetFile(), BankIndex()); }

bool CMenuPresetBankItem::IsProtected(const CPresetBank* bank) {
  return bank != nullptr && (bank->Flags & CPresetBank::kWriteProtected) != 0;
}

// Asking has a side effect: a protected bank also sends an event to the display. Use it where an
// edit is about to be refused, and IsProtected for drawing or searching. A missing bank counts as
// not protected, so callers that need a bank test for null themselves.
bool CMenuPresetBankItem::IsBankProtected() {
  if (!IsProtected(GetBank())) return false;
  if (CMenuDisplay* display = GetDisplay()) {
    CMenuEvent event(MenuEvent::kBankWriteProtected, 1);
    display->HandleEvent(&event);
  }
  return true;
}

// Restores in other lists are ignored by comparing the owner of this item's file with the list
// given. After a match the item follows the file's selected bank.
void CMenuPresetBankItem::NotifyPresetRestored(CPersistent* presetList) {
  CPresetFile* file = GetPresetFile();
  if (file == nullptr || presetList == nullptr || file->Owner() != AsPresetList(presetList)) return;
  SetBankIndex(file->SelectedBankIndex());
  if (CMenuDisplay* display = GetDisplay()) display->RequestRedraw();
}

// On refusal path is left untouched. Otherwise it becomes the drive prefix followed by the
// module's relative path, so drive has to bring its own closing slash.
bool CMenuPresetBankItem::ListFilePath(CPresetList* list, const char* drive, Variant& path) {
  CModule* module = list != nullptr ? list->Owner() : nullptr;
  Variant relative;
  // BuildFilePath refuses names that would leave the module's folder.
  if (module == nullptr || !module->BuildFilePath(relative, "KPL", &list->Name)) return false;
  path.SetCString(drive);
  return path.Concat(relative);
}

void CMenuPresetBankItem::RenderValue(char* buffer, int width) {
  CPresetBank* bank = GetBank();
  CPresetFile* file = GetPresetFile();
  const bool protectedBank = IsProtected(bank);
  // Modes from 10 up differ from their last digit only for a protected bank. Mode 11 shows the
  // index of an open bank (11 % 10 = 1) but a row of p for a protected one; mode 10 likewise
  // switches between the name and the protection text.
  const int32_t mode = protectedBank ? DisplayMode : DisplayMode % 10;
  if (bank != nullptr) {
    switch (mode) {
      case 0: {
        Variant name;
        name.SetString(bank->GetName(), kPresetNameChars);
        RenderText(name, buffer, width);
        return;
      }
      case 1:
        RenderNumber(BankIndex(), buffer, width);
        return;
      case 2: {
        // Index 0 shows as A and index 2 as C.
        const char letter[2] = {static_cast<char>('A' + BankIndex()), '\0'};
        RenderText(letter, buffer, width);
        return;
      }
      case 10:
        if (protectedBank) {
          RenderText("<prot>", buffer, width);
          return;
        }
        break;
      case 11:
      case 12:
        if (protectedBank) {
          Fill(buffer, width, 'p');
          return;
        }
        break;
      default:
        break;
    }
  } else if (mode == 1 && BankIndex() == -1) {
    // No bank: its index shows as -1.
    RenderNumber(-1, buffer, width);
    return;
  }
  // Modes 3 and 5 describe the file, not the bank, so they are reached with or without a bank.
  // They compare the full DisplayMode: 13 ends in dashes.
  if (file != nullptr && DisplayMode == 3) {
    const std::string name = FileName(file);
    // The stream is tested first, because a file without one may still have a path name and would
    // otherwise be shown as lying on a drive.
    const char drive = file->Stream() == nullptr      ? 'M'
                       : IsIFPath(name.c_str())       ? 'I'
                       : IsCFPath(name.c_str())       ? 'E'
                                                      : 'F';
    Fill(buffer, width, drive);
    return;
  }
  if (file != nullptr && DisplayMode == 5) {
    RenderNumber(file->Owner() != nullptr ? file->Owner()->LastRestoredBank : 0, buffer, width);
    return;
  }
  Fill(buffer, width, '-');
}

// While a name is being edited the base item draws the field; RenderValue is virtual, so derived
// items replace only the other case.
void CMenuPresetBankItem::Render(char* buffer, int width) {
  if (IsEditing()) {
    CMenuItem::Render(buffer, width);
    return;
  }
  RenderValue(buffer, width);
}

// Moves in strides of step until a bank is acceptable, and changes nothing when it runs off either
// end. With four banks, bank 1 chosen and bank 2 protected, a step of 1 with skipping lands on 3;
// were 3 protected too, index 4 would end the search and bank 1 would stay.
void CMenuPresetBankItem::StepBank(int32_t step, bool skipProtected) {
  CPresetFile* file = GetPresetFile();
  if (file == nullptr) return;
  // Held in 64 bits so that a large step cannot overflow the sum before the range test.
  int64_t index = BankIndex();
  for (;;) {
    index += step;
    if (index < 0 || index >= file->BankCount()) return;
    CPresetBank* bank = BankOf(file, static_cast<int32_t>(index));
    if (bank == nullptr) return;
    if (skipProtected && IsProtected(bank)) {
      // A step of 0 would look at the same bank again.
      if (step == 0) return;
      continue;
    }
    break;
  }
  SetBankIndex(static_cast<int32_t>(index));
  file->SetSelectedBankIndex(static_cast<int32_t>(index));
}

// Without a name edit this selects the item's bank in the file, going through index -1 first when
// reload is 1. During an edit it renames the bank instead.
void CMenuPresetBankItem::SelectOrRename(int32_t reload) {
  CPresetFile* file = GetPresetFile();
  if (file == nullptr) return;
  if (!IsEditing()) {
    if (reload == 1) file->SelectBank(-1);
    file->SelectBank(BankIndex());
    return;
  }
  CPresetBank* bank = GetBank();
  // Tested before FinishNameEdit, so a refused rename returns with the edit not yet finished here.
  if (bank == nullptr || IsBankProtected()) return;
  Variant name;
  FinishNameEdit(name);
  // SetName keeps at most 19 characters.
  bank->SetName(name.IsString() ? name.GetPayload() : nullptr);
  // The new name is already set in memory at this point; the entry reaches the file only if it is
  // writable and its stream can be reopened.
  if (!file->IsReadOnly() && file->ReopenStream()) {
    file->WriteTocEntry(bank, BankIndex(), nullptr);
    file->CloseStream();
  }
}

void CMenuPresetBankItem::NewBank() {
  CPresetFile* file = GetPresetFile();
  if (file == nullptr) return;
  Variant name;
  if (IsEditing()) FinishNameEdit(name);
  // A file without a stream gets one on the /IF/ drive first. An existing file is opened in
  // preference to creating one, so banks already there are not replaced by a new file.
  if (file->Stream() == nullptr) {
    Variant path;
    // An unsafe module or list name makes no file.
    if (!ListFilePath(file->Owner(), "/IF/", path)) return;
    if (!file->OpenFile(path.GetCString(), nullptr)) file->CreateFile(path.GetCString(), true);
    file->CloseStream();
  }
  // The new bank is taken to be the last one, hence the count minus 1. Without an edit the name
  // passed is null.
  if (file->AddBank(name.IsString() ? name.GetPayload() : nullptr)) file->SelectBank(file->BankCount() - 1);
}

void CMenuPresetBankItem::DeleteBank() {
  CPresetFile* file = GetPresetFile();
  if (file == nullptr || GetBank() == nullptr || IsBankProtected()) return;
  const int32_t index = BankIndex();
  file->DeleteBank(index);
  // Selection passes through -1 and then goes to the bank before the deleted one: deleting 3
  // selects 2, and deleting 0 leaves -1, no bank.
  file->SelectBank(-1);
  file->SelectBank(index - 1);
}

// Points the file object at the same list path on the other drive, opening what is there or
// creating a file with one bank. A file on /IF/ goes to /CF/; one elsewhere, or without a stream,
// goes to /IF/. This method itself copies no banks across.
void CMenuPresetBankItem::MoveToOtherDrive() {
  CPresetFile* file = GetPresetFile();
  if (file == nullptr) return;
  // Copied before OpenFile, since the last line needs the old name to return to the previous file.
  const std::string old = FileName(file);
  const bool onIF = file->Stream() != nullptr && IsIFPath(old.c_str());
  Variant path;
  if (!ListFilePath(file->Owner(), onIF ? "/CF/" : "/IF/", path)) return;
  Variant current;
  current.SetCString(old.c_str());
  // Equal paths, ignoring case, mean that there is nothing to switch to.
  if (WordStrICompare(path.GetPayload(), current.GetPayload()) == 0) return;
  if (!file->OpenFile(path.GetCString(), nullptr)) {
    CreateDeviceDirectory(path.GetCString());
    if (file->CreateFile(path.GetCString(), true) != nullptr) {
      static const uint32_t kUser[2] = {0x72657355u, 0};  // "User"
      if (file->AddBank(kUser)) file->SelectBank(file->BankCount() - 1);
    }
  }
  // If neither opening nor creating gave a stream, the previous file is opened again.
  if (file->Stream() == nullptr && !old.empty()) file->OpenFile(old.c_str(), nullptr);
}

// Looks at index, then upward, then downward, where each free bank replaces the one before, so the
// lowest index reached wins. With banks 0 and 1 free and 2 and 3 protected, a search from 2
// returns 0. A missing bank ends the walk in that direction.
int32_t CMenuPresetBankItem::SearchUnprotected(CPresetFile* file, int32_t index) {
  CPresetBank* at = BankOf(file, index);
  if (at != nullptr && !IsProtected(at)) return index;
  for (int64_t i = static_cast<int64_t>(index) + 1; i < file->BankCount(); ++i) {
    CPresetBank* bank = BankOf(file, static_cast<int32_t>(i));
    if (bank == nullptr) break;
    if (!IsProtected(bank)) return static_cast<int32_t>(i);
  }
  int32_t lowest = -1;
  for (int64_t i = static_cast<int64_t>(index) - 1; i >= 0; --i) {
    CPresetBank* bank = BankOf(file, static_cast<int32_t>(i));
    if (bank == nullptr) break;
    if (!IsProtected(bank)) lowest = static_cast<int32_t>(i);
  }
  return lowest >= 0 ? lowest : index;
}

CMenuItem* CMenuPresetBankItem::SourceItem(int32_t source) {
  CMenuPage* page = Page();
  if (source == 1) return page != nullptr ? page->GetFocusedItem() : nullptr;
  if (source == 2) {
    CMenuPage* back = page != nullptr ? page->FindPageByKey(page->ReturnKey1) : nullptr;
    return back != nullptr ? back->GetFocusedItem() : nullptr;
  }
  return nullptr;
}

void CMenuPresetBankItem::TakeOverModuleKey(CMenuCommand* command, CMenuItem* sourceItem, bool* search) {
  const int32_t source = command->IntArgument(0);
  // Cleared first, so a source that yields no module leaves an empty key rather than the old one.
  // Source 6 and above keep the key unless the source item supplies a module.
  if (source >= 1 && source <= 5) ModuleKey = UuidRef{};
  CModule* module = sourceItem != nullptr ? sourceItem->GetModule() : nullptr;
  if (source == 4) {
    if (command->HasIntArgument(1)) ModuleKey.contextId = static_cast<uint32_t>(command->IntArgument(1));
  } else if (source == 5) {
    CMenuDisplay* display = GetDisplay();
    module = display != nullptr ? display->ControllerModule() : nullptr;
    *search = command->IntArgument(1) == 1;
  }
  if (module != nullptr) {
    ModuleKey = UuidRef{};
    ModuleKey.contextId = static_cast<uint32_t>(module->ContextID());
  }
}

void CMenuPresetBankItem::TakeOver(CMenuCommand* command) {
  CancelNameEdit();
  const int32_t source = command->IntArgument(0);
  int32_t bank = BankIndex();
  CMenuItem* item = source == 1 || source == 2 ? SourceItem(source) : nullptr;
  if (auto* bankItem = dynamic_cast<CMenuPresetBankItem*>(item)) bank = bankItem->BankIndex();
  bool search = false;
  // Has to come before GetPresetFile, which finds the file through the key set here.
  TakeOverModuleKey(command, item, &search);
  if (CPresetFile* file = GetPresetFile()) {
    // Sources below 6 take the file's selected bank, the others the list's last restored one. The
    // source item's bank remains only when no file is found.
    bank = source < 6 ? file->SelectedBankIndex() : (file->Owner() != nullptr ? file->Owner()->LastRestoredBank : bank);
    if (search) bank = SearchUnprotected(file, bank);
  }
  SetBankIndex(bank);
}

int CMenuPresetBankItem::Execute(CMenuCommand* command, CMenuEvent* event) {
  if (command == nullptr) return 0;
  bool handled = true;
  switch (command->Code()) {
    case MenuCode::kSetIndex: {
      CPresetFile* file = GetPresetFile();
      const int32_t last = file != nullptr ? file->BankCount() - 1 : 0;
      const int32_t index = CMenuPage::LimitIndex(command->IntArgument(0), 0, static_cast<int64_t>(last) + 1);
      // A negative result is stored as 0, because -1 would mean no bank.
      SetBankIndex(index < 0 ? 0 : index);
      if (file != nullptr) file->SetSelectedBankIndex(BankIndex());
      break;
    }
    case MenuCode::kStepIndex:
      // Argument 1 defaults to 1, so protected banks are skipped only when it is given as 0.
      StepBank(command->IntArgument(0), command->IntArgument(1, 1) == 0);
      break;
    case MenuCode::kApplyValue:
      SelectOrRename(command->IntArgument(0));
      break;
    case MenuCode::kReadValue:
    case MenuCode::kTakeOver:
      TakeOver(command);
      break;
    case MenuCode::kStepName:
      if (DisplayMode == 0) {
        CPresetBank* bank = GetBank();
        Variant name;
        name.SetString(bank != nullptr ? bank->GetName() : nullptr, kPresetNameChars);
        StepNameCharacter(name, command->IntArgument(0));
      }
      break;
    case MenuCode::kNewBank:
      NewBank();
      break;
    case MenuCode::kDeleteEntry:
      DeleteBank();
      break;
    case MenuCode::kToggleValue:
      MoveToOtherDrive();
      break;
    case MenuCode::kCompactPresetFiles:
      if (CPresetFile* file = GetPresetFile()) {
        if (command->IntArgument(0) == 0)
          file->CompactDrive();
        else
          file->Compact(-1);
      }
      break;
    default:
      handled = false;
  }
  // A handled command marked as not handled is carried out here and then passed to the base class
  // as well.
  if (handled && !command->IsNotHandled()) return 1;
  return CMenuItem::Execute(command, event);
}
