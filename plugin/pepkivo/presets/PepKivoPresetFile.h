#pragma once
#include "plugin/model/presets/CPresetFile.h"
#include "plugin/pepkivo/model/PepKivoBase.h"

// A preset file: its banks and presets selected, recalled and stored through
// its preset list, presets and banks made and copied, the file opened,
// closed, repaired and exported.
class PepKivoPresetFile
    : public ScriptClass<PepKivoPresetFile, PepKivoBase, WrapperKind::Temporary, InitVarsKind::Empty> {
 public:
  static constexpr unsigned kMethodCount = 28;
  static void SetUp();
  CPresetFile* File() const { return CoreObject<CPresetFile>(); }

#define PEPKIVOPRESETFILE_METHOD(name) int name(ROCParams* args, ROCParam** result);
  PEPKIVOPRESETFILE_METHOD(ReadPreset)
  PEPKIVOPRESETFILE_METHOD(RestorePreset)
  PEPKIVOPRESETFILE_METHOD(SelectBank)
  PEPKIVOPRESETFILE_METHOD(SelectPreset)
  PEPKIVOPRESETFILE_METHOD(SelectedBank)
  PEPKIVOPRESETFILE_METHOD(SelectedPreset)
  PEPKIVOPRESETFILE_METHOD(SelectedBankIndex)
  PEPKIVOPRESETFILE_METHOD(SelectedPresetIndex)
  PEPKIVOPRESETFILE_METHOD(DeleteBank)
  PEPKIVOPRESETFILE_METHOD(RecreatePreset)
  PEPKIVOPRESETFILE_METHOD(CreatePreset)
  PEPKIVOPRESETFILE_METHOD(BankCount)
  PEPKIVOPRESETFILE_METHOD(BankByIndex)
  PEPKIVOPRESETFILE_METHOD(AddBank)
  PEPKIVOPRESETFILE_METHOD(DeleteContent)
  PEPKIVOPRESETFILE_METHOD(Repair)
  PEPKIVOPRESETFILE_METHOD(CopyPreset)
  PEPKIVOPRESETFILE_METHOD(CopyBank)
  PEPKIVOPRESETFILE_METHOD(ReadBank)
  PEPKIVOPRESETFILE_METHOD(OpenFile)
  PEPKIVOPRESETFILE_METHOD(CloseFile)
  PEPKIVOPRESETFILE_METHOD(ExportFile)
  PEPKIVOPRESETFILE_METHOD(FixedBankPresetCount)
  PEPKIVOPRESETFILE_METHOD(FixedBankCount)
  PEPKIVOPRESETFILE_METHOD(FilePath)
  PEPKIVOPRESETFILE_METHOD(PresetList)
  PEPKIVOPRESETFILE_METHOD(XMLPresetFile)
#undef PEPKIVOPRESETFILE_METHOD

 private:
  // "PresetIndex" at 1 and the optional "BankIndex" at 2: the slot selected,
  // then the bank when one is given.
  int SelectArguments(ROCParams* args, ROCParam** result, const char* label);
};
