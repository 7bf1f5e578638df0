#pragma once
#include <cstdint>

#include "plugin/core/values/UuidRef.h"
#include "plugin/menu/items/CMenuItem.h"

class CPresetBank;
class CPresetFile;
class CPresetList;

// An item that shows, chooses, names, creates and deletes the banks of the
// first preset file of a preset list of a module, and moves that file
// between the drives.
class CMenuPresetBankItem : public CMenuItem {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeMenuPresetBankItem;
  static constexpr uint32_t kNoBank = 0xFFFF;
  // Bit 31 of the stored word: a module key follows.
  static constexpr uint32_t kKeyFollows = 0x80000000u;

  uint32_t GetObjectType() const override { return kObjectType; }
  const char* GetTempDispatchName() const override { return "PepKivoMenuPresetBankItem"; }
  // The item's body and one word (PresetListIndex, DisplayMode & 0x7FFF in
  // bits 16-30, bit 31 when a non-empty module key follows), then the key.
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;
  int Execute(CMenuCommand* command, CMenuEvent* event) override;
  void Render(char* buffer, int width) override;
  CModule* GetModule() override;
  void NotifyPresetRestored(CPersistent* presetList) override;

  // The one operation the bank item adds.
  virtual CPresetBank* GetBank();

  CPresetList* GetPresetList();
  CPresetFile* GetPresetFile();
  // True (and event 21 to the display) for a write-protected bank.
  bool IsBankProtected();

  // Bank index: -1 for none (stored as 65535).
  int32_t BankIndex() const;
  void SetBankIndex(int32_t index);
  int32_t PresetListIndex() const { return static_cast<int32_t>(SelectionWord >> 16); }
  void SetPresetListIndex(int32_t index);

  static uint32_t PackWord(int32_t presetListIndex, int32_t displayMode, bool keyFollows);

  static CPersistent* Create();

  uint32_t SelectionWord = 0;
  UuidRef ModuleKey;

 protected:
  // A file's bank at an index (null when absent).
  static CPresetBank* BankOf(CPresetFile* file, int32_t index);
  static bool IsProtected(const CPresetBank* bank);
  // The list's KPL path on a drive ("/IF/" or "/CF/"); false for a name
  // that BuildFilePath refuses.
  static bool ListFilePath(CPresetList* list, const char* drive, Variant& path);
  // Codes 23 and 24 of the bank item.
  void TakeOver(CMenuCommand* command);
  // The module key a take-over from source (argument 0) leaves: cleared for
  // sources 1 to 5, then that of the source item's module, of the context id
  // in argument 1 (source 4) or of the display's controller module (source
  // 5, which sets *search when argument 1 is 1).
  void TakeOverModuleKey(CMenuCommand* command, CMenuItem* sourceItem, bool* search);
  // A field of one character repeated.
  static void Fill(char* buffer, int width, char c);
  // The item a take-over source names (sources 1 and 2; the preset item
  // adds 3), or null.
  CMenuItem* SourceItem(int32_t source);
  // The bank a search flag takes: the first not write-protected at or after
  // index, else the highest below it; index when none.
  static int32_t SearchUnprotected(CPresetFile* file, int32_t index);
  // What Render shows while no name is being edited: here the bank.
  virtual void RenderValue(char* buffer, int width);

 private:
  void StepBank(int32_t step, bool skipProtected);
  void SelectOrRename(int32_t reload);
  void NewBank();
  void DeleteBank();
  void MoveToOtherDrive();
};
