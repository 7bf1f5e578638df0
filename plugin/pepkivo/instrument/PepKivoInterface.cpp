/*
 * Lets a script count, resize and index the instruments of its wrapper, and convert a host module
 * tree by replacement rules. SetUp ties the script names to the methods. Each method checks its
 * argument first and returns the check's error code, or else fills result and returns 0. KivoCount
 * and KivoByIndex share the wrapper's list, so a resize changes which indexes are valid next.
 */
#include "plugin/pepkivo/instrument/PepKivoInterface.h"

#include "plugin/core/instrument/Instrument.h"
#include "plugin/core/script/ScriptArgs.h"
#include "plugin/model/conversion/ConvertModuleTree.h"
#include "platform/base/services/FileString.h"
#include "platform/base/objects/RODModule.h"

using namespace ScriptArgs;

namespace {
const char kKivoCount[] = "PepKivoInterface::KivoCount";
const char kKivoByIndex[] = "PepKivoInterface::KivoByIndex";
const char kAdjustModule[] = "PepKivoInterface::AdjustModule";
}  // namespace

void PepKivoInterface::SetUp() {
  static const ScriptMethod<PepKivoInterface> methods[] = {
      {"KivoCount", &PepKivoInterface::KivoCount},
      {"KivoByIndex", &PepKivoInterface::KivoByIndex},
      {"AdjustModule", &PepKivoInterface::AdjustModule},
  };
  SetUpScriptClass<PepKivoInterface>("PepKivoInterface", "PepDisplayObject", methods);
}

int PepKivoInterface::KivoCount(ROCParams* args, ROCParam** result) {
  // Stays null when the script leaves the argument out, which makes the call a plain query.
  ROCParam* newCount = nullptr;
  if (int error = OptionalArgument(args, result, kKivoCount, "NewCount", ROC_INT, 1, &newCount)) return error;
  *result = newROCParam(static_cast<long>(m_instruments.Count()));
  // The answer is made before the resize and so holds the old count: with 2 instruments, a
  // NewCount of 5 answers 2 and the next call answers 5.
  if (newCount) m_instruments.Resize(newCount->Int());
  return 0;
}

int PepKivoInterface::KivoByIndex(ROCParams* args, ROCParam** result) {
  ROCParam* index = nullptr;
  if (int error = RequiredArgument(args, result, kKivoByIndex, "Index", ROC_INT, 1, &index)) return error;
  int64_t at = index->Long();
  // The range is tested on the 64-bit value, before the narrowing below; otherwise 4294967296
  // would turn into index 0.
  if (at < 0 || at >= m_instruments.Count()) return PepArgValueException(result, kKivoByIndex, "Index", 1);
  *result = newROCParam(static_cast<RIOObject*>(m_instruments.At(static_cast<int32_t>(at))));
  return 0;
}

int PepKivoInterface::AdjustModule(ROCParams* args, ROCParam** result) {
  ROCParam* module = nullptr;
  if (int error = RequiredArgument(args, result, kAdjustModule, "ModuleToAdjust", ROC_OBJECT, 1, &module))
    return error;
  // Filled by the kind check, which has to pass before the cast to ROCAlgo further down.
  RIOObject* hostModule = nullptr;
  if (int error = CheckHostObjectKind(module, result, kAdjustModule, "ModuleToAdjust", 1, &RIOObject::isROCAlgo,
                                      "ROCAlgo", &hostModule))
    return error;
  // The rules file is read anew on every call.
  const FileString rulesFile("#APPPATH#Kivo/replacement.dat");
  std::string path = rulesFile.Directory();
  rulesFile.GetFile(path);
  ReplacementRuleSet rules;
  rules.Load(path);
  if (RODModule* root = static_cast<ROCAlgo*>(hostModule)->GetModule()) ConvertTree(rules, *root);
  return AnswerNothing(result);
}
