/*
 * Replaces the algorithms of host modules by those the rules name. ConvertTree converts a module
 * and then descends into its children; ConvertModule looks up the rule by atom or script class and
 * lets CreateReplacement build the new algorithm. Failures travel as exceptions to the ConvertTree
 * call of the module concerned.
 */
#include "plugin/model/conversion/ConvertModuleTree.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/objects/RODModule.h"

namespace {

std::unique_ptr<RODModule> CreateReplacement(const ReplacementRule& rule, RODModule& module) {
  // This call goes to the old script, so it must come before the algorithm is replaced.
  if (!rule.PC2KivoCall.empty() && module.Algorithm() == RODModule::AlgorithmKind::kScript)
    module.CallVoidIfExists(rule.PC2KivoCall);
  std::unique_ptr<RODModule> made;
  if (rule.KivoType == 1) made = RODModule::CreateChildAtom(module.GetName(), rule.Kivo);
  if (rule.KivoType == 2) made = RODModule::CreateChildModule(module.GetName(), rule.Kivo);
  // Covers a failed creation as well as an unknown type: with KivoType 7 neither line above runs
  // and made is still null.
  if (made == nullptr) throw KivoConversionException{0, {rule.Kivo, module.GetName()}};
  return made;
}

}  // namespace

void ConvertModule(const ReplacementRuleSet& rules, RODModule& module) {
  const ReplacementRule* rule = nullptr;
  if (module.Algorithm() == RODModule::AlgorithmKind::kAtom) rule = rules.FindRule(module.ModuleName(1), 1);
  else if (module.Algorithm() == RODModule::AlgorithmKind::kScript) rule = rules.FindRule(module.ScriptClass(), 2);
  if (rule == nullptr) return;
  // The same name and type on both sides needs no new algorithm, but the voice count below is
  // still compared.
  if (!(rule->Kivo == rule->PC && rule->KivoType == rule->PCType)) {
    // The replacement is destroyed at the end of this block, so it serves only as the source for
    // ReplaceAlgoByModule.
    const std::unique_ptr<RODModule> replacement = CreateReplacement(*rule, module);
    hvMapStringToString map(10);
    rule->FillVariableMap(map);
    module.ReplaceAlgoByModule(*replacement, map);
  }
  if (rule->KivoVoices != rule->PCVoices) module.UpdateNumberOfVoices(rule->KivoVoices);
}

void ConvertTree(const ReplacementRuleSet& rules, RODModule& module) {
  try {
    ConvertModule(rules, module);
  } catch (const KivoConversionException& failure) {
    ShowConversionError(failure);
    return;
  }
  // The children as they stand after the module's own conversion.
  const std::vector<RODModule*> children = module.Children();
  for (RODModule* child : children) ConvertTree(rules, *child);
}
