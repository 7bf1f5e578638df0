/*
 * Lets scripts drive a core preset file by method name: SetUp ties script names to members, and a
 * call then lands in the matching member. A member reads its arguments first and returns the error
 * code if one is wrong, then fetches the core object through File() and hands the work to it,
 * answering a neutral value (nothing, null, 0, false or an empty string) when there is no file.
 * The bank and slot selection lives in the core file and is shared by the calls, so a selection
 * made by one call decides what a later one works on.
 */
#include "plugin/pepkivo/presets/PepKivoPresetFile.h"

#include "platform/base/objects/PepDispatch.h"
#include "platform/base/services/ScreenWnd.h"
#include "plugin/core/objects/ObjectTypeTable.h"
#include "plugin/core/streams/WordStream.h"
#include "plugin/model/presets/CPreset.h"
#include "plugin/model/presets/CPresetBank.h"
#include "plugin/model/presets/CPresetList.h"
#include "plugin/pepkivo/model/ModelScriptRows.h"

// Joins two string literals at compile time, so LABEL(ReadBank) is "PepKivoPresetFile::ReadBank".
// The label names the method in the error a script gets for a wrong argument, so it has to match
// the member it is used in.
#define LABEL(method) "PepKivoPresetFile::" #method

using namespace ModelRows;

// The quoted names are what scripts call, so changing one breaks the scripts that use it, while a
// member can be renamed freely along with its row.
void PepKivoPresetFile::SetUp() {
  static const ScriptMethod<PepKivoPresetFile> methods[] = {
      {"ReadPreset", &PepKivoPresetFile::ReadPreset},
      {"RestorePreset", &PepKivoPresetFile::RestorePreset},
      {"SelectBank", &PepKivoPresetFile::SelectBank},
      {"SelectPreset", &PepKivoPresetFile::SelectPreset},
      {"SelectedBank", &PepKivoPresetFile::SelectedBank},
      {"SelectedPreset", &PepKivoPresetFile::SelectedPreset},
      {"SelectedBankIndex", &PepKivoPresetFile::SelectedBankIndex},
      {"SelectedPresetIndex", &PepKivoPresetFile::SelectedPresetIndex},
      {"DeleteBank", &PepKivoPresetFile::DeleteBank},
      {"RecreatePreset", &PepKivoPresetFile::RecreatePreset},
      {"CreatePreset", &PepKivoPresetFile::CreatePreset},
      {"BankCount", &PepKivoPresetFile::BankCount},
      {"BankByIndex", &PepKivoPresetFile::BankByIndex},
      {"AddBank", &PepKivoPresetFile::AddBank},
      {"DeleteContent", &PepKivoPresetFile::DeleteContent},
      {"Repair", &PepKivoPresetFile::Repair},
      {"CopyPreset", &PepKivoPresetFile::CopyPreset},
      {"CopyBank", &PepKivoPresetFile::CopyBank},
      {"ReadBank", &PepKivoPresetFile::ReadBank},
      {"OpenFile", &PepKivoPresetFile::OpenFile},
      {"CloseFile", &PepKivoPresetFile::CloseFile},
      {"ExportFile", &PepKivoPresetFile::ExportFile},
      {"FixedBankPresetCount", &PepKivoPresetFile::FixedBankPresetCount},
      {"FixedBankCount", &PepKivoPresetFile::FixedBankCount},
      {"FilePath", &PepKivoPresetFile::FilePath},
      {"PresetList", &PepKivoPresetFile::PresetList},
      // One member answers both rows.
      {"Copy2XMLPresetFile", &PepKivoPresetFile::XMLPresetFile},
      {"CopyFromXMLPresetFile", &PepKivoPresetFile::XMLPresetFile},
  };
  // Stops the build when a row is added or removed without changing kMethodCount in the header.
  // The count is of rows, not members: 28 rows are served by 27 members, as two rows share one.
  static_assert(sizeof methods / sizeof methods[0] == kMethodCount, "one row per method");
  SetUpScriptClass<PepKivoPresetFile>("PepKivoPresetFile", "PepKivoBase", methods);
}

namespace {

// The host's window redraws held for the time of a recall: one redraw when
// the hold ends with a redraw asked for meanwhile.
class WindowUpdateHold {
 public:
  WindowUpdateHold() { Step(+1); }
  ~WindowUpdateHold() { Step(-1); }
  WindowUpdateHold(const WindowUpdateHold&) = delete;
  WindowUpdateHold& operator=(const WindowUpdateHold&) = delete;

 private:
  // Works on a counter rather than a flag, so holds can nest. From 0 the constructor makes it 1
  // and the destructor 0 again, which makes the pending redraw; if the host already holds it at 2,
  // it goes to 3 and back to 2, and the redraw is left to the host's own release.
  static void Step(int by) {
    ScreenWnd::DisableUpdateWindow += by;
    if (ScreenWnd::DisableUpdateWindow == 0 && ScreenWnd::m_bCallUpdateWindow) ScreenWnd::UpdateWindow();
  }
};

// Reads a slot's values from the file as it stands open, when the slot
// holds a preset without them.
void ReadSlot(CPresetFile* file, int32_t bankIndex, int32_t slot) {
  CPresetBank* bank = file->Bank(bankIndex);
  CPreset* preset = bank ? bank->PresetAt(slot) : nullptr;
  // A preset that already has its values is skipped, so values changed in memory are not
  // overwritten from the file.
  if (preset && !preset->IsLoaded()) file->ReadSlotValues(bankIndex, slot, preset);
}

}  // namespace

// Both arguments are read before anything is selected, so a wrong BankIndex leaves the selection
// as it was. With (3, 1) slot 3 is set and then bank 1; with (2) alone the slot becomes 2 and the
// bank stays.
int PepKivoPresetFile::SelectArguments(ROCParams* args, ROCParam** result, const char* label) {
  int32_t slot = 0;
  if (int error = IntArgument(args, result, label, "PresetIndex", &slot)) return error;
  ROCParam* bank = nullptr;
  if (int error = ScriptArgs::OptionalArgument(args, result, label, "BankIndex", ROC_INT, 2, &bank)) return error;
  CPresetFile* file = File();
  // A missing file is no error here: 0 lets the caller go on, which is why callers that use the
  // file afterwards check File() again.
  if (!file) return 0;
  file->SetSelectedPresetIndex(slot);
  if (bank) file->SelectBank(bank->Int());
  return 0;
}

int PepKivoPresetFile::ReadPreset(ROCParams* args, ROCParam** result) {
  int32_t bank = 0;
  int32_t slot = 0;
  if (int error = IntArgument(args, result, LABEL(ReadPreset), "BankIndex", &bank)) return error;
  if (int error = IntArgument(args, result, LABEL(ReadPreset), "PresetIndex", &slot, 2)) return error;
  if (CPresetFile* file = File()) ReadSlot(file, bank, slot);
  return AnswerNothing(result);
}

int PepKivoPresetFile::RestorePreset(ROCParams* args, ROCParam** result) {
  if (int error = SelectArguments(args, result, LABEL(RestorePreset))) return error;
  if (CPresetFile* file = File()) {
    // Lives just for this block, so the counter is back at its old value before the answer is
    // made, also if the recall leaves early.
    WindowUpdateHold hold;
    file->RestorePreset();
  }
  return AnswerNothing(result);
}

int PepKivoPresetFile::SelectBank(ROCParams* args, ROCParam** result) {
  int32_t bank = 0;
  if (int error = IntArgument(args, result, LABEL(SelectBank), "BankIndex", &bank)) return error;
  if (CPresetFile* file = File()) file->SelectBank(bank);
  return AnswerNothing(result);
}

int PepKivoPresetFile::SelectPreset(ROCParams* args, ROCParam** result) {
  if (int error = SelectArguments(args, result, LABEL(SelectPreset))) return error;
  return AnswerNothing(result);
}

int PepKivoPresetFile::SelectedBank(ROCParams*, ROCParam** result) {
  CPresetFile* file = File();
  return AnswerObject(result, file ? file->Bank(file->SelectedBankIndex()) : nullptr);
}

int PepKivoPresetFile::SelectedPreset(ROCParams*, ROCParam** result) {
  CPresetFile* file = File();
  return AnswerObject(result, file ? file->SelectedPreset() : nullptr);
}

// Answers 0 without a file too, so 0 alone does not tell a script that a first bank exists.
int PepKivoPresetFile::SelectedBankIndex(ROCParams*, ROCParam** result) {
  CPresetFile* file = File();
  return AnswerLong(result, file ? file->SelectedBankIndex() : 0);
}

int PepKivoPresetFile::SelectedPresetIndex(ROCParams*, ROCParam** result) {
  CPresetFile* file = File();
  return AnswerLong(result, file ? file->SelectedPresetIndex() : 0);
}

int PepKivoPresetFile::DeleteBank(ROCParams* args, ROCParam** result) {
  int32_t bank = 0;
  if (int error = IntArgument(args, result, LABEL(DeleteBank), "BankIndex", &bank)) return error;
  if (CPresetFile* file = File()) file->DeleteBank(bank);
  return AnswerNothing(result);
}

int PepKivoPresetFile::RecreatePreset(ROCParams* args, ROCParam** result) {
  if (int error = SelectArguments(args, result, LABEL(RecreatePreset))) return error;
  // Writes the module's current values over the slot just selected. The script gets no answer
  // about success, as the result of StorePreset is not passed on.
  if (CPresetFile* file = File()) file->StorePreset();
  return AnswerNothing(result);
}

int PepKivoPresetFile::CreatePreset(ROCParams* args, ROCParam** result) {
  ROCParam* bankIndex = nullptr;
  if (int error = ScriptArgs::OptionalArgument(args, result, LABEL(CreatePreset), "BankIndex", ROC_INT, 1, &bankIndex))
    return error;
  CPresetFile* file = File();
  if (!file) return AnswerObject(result, nullptr);
  // The selection moves before the bank is looked up, so an index without a bank answers null with
  // the selection call already made.
  if (bankIndex) file->SelectBank(bankIndex->Int());
  CPresetBank* bank = file->Bank(file->SelectedBankIndex());
  if (!bank || !file->Owner()) return AnswerObject(result, nullptr);
  CPreset* preset = file->Owner()->CreatePresetFromCurrentValues();
  // A preset the bank does not take has no owner, so it is deleted here and the script gets null
  // instead of a dangling object.
  if (preset && !bank->AddPreset(preset)) {
    preset->Delete();
    preset = nullptr;
  }
  return AnswerObject(result, preset);
}

int PepKivoPresetFile::BankCount(ROCParams*, ROCParam** result) {
  CPresetFile* file = File();
  return AnswerLong(result, file ? file->BankCount() : 0);
}

int PepKivoPresetFile::BankByIndex(ROCParams* args, ROCParam** result) {
  int32_t index = 0;
  if (int error = IntArgument(args, result, LABEL(BankByIndex), "Index", &index)) return error;
  CPresetFile* file = File();
  return AnswerObject(result, file ? file->Bank(index) : nullptr);
}

int PepKivoPresetFile::AddBank(ROCParams*, ROCParam** result) {
  CPresetFile* file = File();
  if (!file) return AnswerObject(result, nullptr);
  // Taken before the bank is added, because the old count is the index the new bank will have. In
  // a full file of 3 banks nothing is added, index 3 is selected all the same, and Bank(3) answers
  // null.
  const int32_t count = file->BankCount();
  auto* bank = static_cast<CPresetBank*>(CreateObjectByType(CPresetBank::kObjectType));
  // A bank the file refuses is nobody's: it goes again.
  if (bank && !file->AddBankObject(bank)) bank->Delete();
  file->SelectBank(count);
  return AnswerObject(result, file->Bank(count));
}

int PepKivoPresetFile::DeleteContent(ROCParams*, ROCParam** result) {
  if (CPresetFile* file = File()) file->ClearBanks();
  return AnswerNothing(result);
}

int PepKivoPresetFile::Repair(ROCParams*, ROCParam** result) {
  CPresetFile* file = File();
  return Answer(result, file && file->Repair());
}

int PepKivoPresetFile::CopyPreset(ROCParams* args, ROCParam** result) {
  int32_t bank = 0;
  int32_t slot = 0;
  ROCParam* dest = nullptr;
  if (int error = IntArgument(args, result, LABEL(CopyPreset), "SourceBankIndex", &bank)) return error;
  if (int error = IntArgument(args, result, LABEL(CopyPreset), "SourcePresetIndex", &slot, 2)) return error;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(CopyPreset), "DestPreset", ROC_OBJECT, 3, &dest))
    return error;
  PepDispatch* wrapper = nullptr;
  if (int error = ScriptArgs::CheckWrapperClass(dest, result, LABEL(CopyPreset), "DestPreset", 3, "PepKivoPreset",
                                                &wrapper))
    return error;
  auto* target = dynamic_cast<CPreset*>(dest->Object());
  CPresetFile* file = File();
  // Looks the source up by selecting it, so the file's selection moves to the copied slot as a
  // side effect.
  CPreset* source = file ? file->SelectPreset(bank, slot) : nullptr;
  if (!source || !target) return Answer(result, false);
  // Copying a preset onto itself is skipped but still answers true.
  if (source != target) target->Assign(*source);
  return Answer(result, true);
}

int PepKivoPresetFile::CopyBank(ROCParams* args, ROCParam** result) {
  ROCParam* from = nullptr;
  int32_t index = 0;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(CopyBank), "BankSourceFile", ROC_OBJECT, 1, &from))
    return error;
  if (int error = IntArgument(args, result, LABEL(CopyBank), "BankSourceIndex", &index, 2)) return error;
  PepDispatch* wrapper = nullptr;
  if (int error = ScriptArgs::CheckWrapperClass(from, result, LABEL(CopyBank), "BankSourceFile", 1,
                                                "PepKivoPresetFile", &wrapper))
    return error;
  auto* source = dynamic_cast<CPresetFile*>(from->Object());
  CPresetFile* file = File();
  if (!file || !source) return AnswerObject(result, nullptr);
  // Selected first, so that a file opened on demand holds the bank's slots
  // (its other banks are rows of the table only).
  source->SelectBank(index);
  // An index the source does not have ends the call before a bank is created, so this file's banks
  // and selection stay untouched.
  CPresetBank* original = source->Bank(index);
  if (!original) return AnswerObject(result, nullptr);
  auto* bank = static_cast<CPresetBank*>(CreateObjectByType(CPresetBank::kObjectType));
  if (!bank) return AnswerObject(result, nullptr);
  bank->CopyNameFrom(*original);
  const int32_t slots = original->PresetCount();
  // The slots must exist before the loop, since PresetAt(i) has to find a preset to copy into.
  bank->SetPresetCount(slots);
  for (int32_t i = 0; i < slots; ++i) {
    // Fetched through SelectPreset rather than PresetAt, which leaves the source file's selection
    // on the last slot copied.
    CPreset* preset = source->SelectPreset(index, i);
    CPreset* copy = bank->PresetAt(i);
    if (preset && copy) copy->Assign(*preset);
  }
  // Same scheme as in AddBank: the old count becomes the new bank's index, and a refused bank is
  // deleted, so Bank(count) is null. The file may widen the bank to its own slot count: 4 slots
  // copied into a file of 128 give 128, the rest empty.
  const int32_t count = file->BankCount();
  if (!file->AddBankObject(bank)) bank->Delete();
  file->SelectBank(count);
  return AnswerObject(result, file->Bank(count));
}

int PepKivoPresetFile::ReadBank(ROCParams* args, ROCParam** result) {
  int32_t index = 0;
  if (int error = IntArgument(args, result, LABEL(ReadBank), "BankIndex", &index)) return error;
  CPresetFile* file = File();
  CPresetBank* bank = file ? file->Bank(index) : nullptr;
  // Without an open stream there is nothing to read from, so the slots keep their state; a file
  // opened on demand has its stream closed between operations.
  if (bank && file->Stream())
    for (int32_t i = 0; i < bank->PresetCount(); ++i) ReadSlot(file, index, i);
  return AnswerNothing(result);
}

int PepKivoPresetFile::OpenFile(ROCParams* args, ROCParam** result) {
  ROCParam* path = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(OpenFile), "Path", ROC_STRING, 1, &path))
    return error;
  CPresetFile* file = File();
  return Answer(result, file && file->OpenFile(path->String(), nullptr));
}

int PepKivoPresetFile::CloseFile(ROCParams*, ROCParam** result) {
  // Drops the stream, after which FilePath answers an empty string.
  if (CPresetFile* file = File()) file->DeleteStream();
  return AnswerNothing(result);
}

int PepKivoPresetFile::ExportFile(ROCParams* args, ROCParam** result) {
  ROCParam* path = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(ExportFile), "Path", ROC_STRING, 1, &path))
    return error;
  CPresetFile* file = File();
  return Answer(result, file && file->ExportFile(path->String()));
}

// The current count is read before the setter runs, so a call with a new value answers the old
// one: a FixedBankCount of 3 called with 9 answers 3 and leaves 9. Without an argument it just
// reads.
int PepKivoPresetFile::FixedBankPresetCount(ROCParams* args, ROCParam** result) {
  CPresetFile* file = File();
  return IntField(args, result, LABEL(FixedBankPresetCount), "NewFixedBankPresetCount",
                  file ? file->FixedBankPresetCount : 0, [file](int32_t count) {
                    if (file) file->FixedBankPresetCount = count;
                  });
}

int PepKivoPresetFile::FixedBankCount(ROCParams* args, ROCParam** result) {
  CPresetFile* file = File();
  return IntField(args, result, LABEL(FixedBankCount), "NewFixedBankCount", file ? file->FixedBankCount : 0,
                  [file](int32_t count) {
                    // The pointer is captured by value and may be null, in which case the new
                    // count is dropped.
                    if (file) file->FixedBankCount = count;
                  });
}

int PepKivoPresetFile::FilePath(ROCParams*, ROCParam** result) {
  CPresetFile* file = File();
  // The path comes from the open stream, not from the file object, so it is known just while a
  // stream exists.
  WordStream* stream = file ? file->Stream() : nullptr;
  return Answer(result, newROCParam(stream ? stream->GetName() : ""));
}

int PepKivoPresetFile::PresetList(ROCParams*, ROCParam** result) {
  CPresetFile* file = File();
  return AnswerObject(result, file ? file->Owner() : nullptr);
}

// Answers false whatever the arguments, which are not even checked.
int PepKivoPresetFile::XMLPresetFile(ROCParams*, ROCParam** result) { return Answer(result, false); }
