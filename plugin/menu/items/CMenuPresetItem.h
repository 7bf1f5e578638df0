#pragma once
#include <cstdint>

#include "plugin/menu/items/CMenuPresetBankItem.h"

class CPreset;

// A bank item that also names a preset of the bank: it shows, chooses,
// names, restores, stores and deletes presets, and starts the category MIDI
// file.
class CMenuPresetItem : public CMenuPresetBankItem {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeMenuPresetItem;

  uint32_t GetObjectType() const override { return kObjectType; }
  const char* GetTempDispatchName() const override { return "PepKivoMenuPresetItem"; }
  // The bank item's body, then the preset index word.
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;
  int Execute(CMenuCommand* command, CMenuEvent* event) override;
  void NotifyPresetRestored(CPersistent* presetList) override;

  // Events 8 (stored) or 9 (failed) to the display.
  void NotifyPresetStored(bool ok);
  CPreset* GetPreset();

  static CPersistent* Create();

  int32_t PresetIndex = 0;

 protected:
  // The preset as the display mode shows it.
  void RenderValue(char* buffer, int width) override;

 private:
  void SetPreset(int32_t preset, int32_t lowest, int32_t limit);
  void RestoreOrRename();
  void TakeOverPreset(CMenuCommand* command);
  void Store();
};
