/*
 * Converts one module tree that holds a case for each outcome: a new atom, a new script module, an
 * algorithm that stays while its voice count changes, and two kinds of failure. The fixture
 * diverts message boxes into a list, so the failure texts can be compared in order.
 */
#include "plugin/model/conversion/ConvertModuleTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/objects/RODModule.h"
#include "platform/hvwindows/hvMessageBox.h"

namespace {

// Sets names and types only; voice counts, variables and the call keep their defaults until a test
// changes them.
ReplacementRule Rule(std::string pc, int32_t pcType, std::string kivo, int32_t kivoType) {
  ReplacementRule rule;
  rule.PC = std::move(pc);
  rule.PCType = pcType;
  rule.Kivo = std::move(kivo);
  rule.KivoType = kivoType;
  return rule;
}

class ModuleTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink captures this fixture, so TearDown has to put the previous one back before the
    // fixture is destroyed.
    previous_ = SetMessageBoxSink([this](const char* title, const char* text) {
      boxes.push_back(std::string(title) + ": " + text);
    });
  }
  void TearDown() override { SetMessageBoxSink(previous_); }

  std::vector<std::string> boxes;

 private:
  MessageBoxSink previous_;
};

}  // namespace

TEST_F(ModuleTree, RulesReplaceMapAndSetVoicesDepthFirst) {
  ReplacementRuleSet rules;
  rules.Rules.push_back(Rule("HostFilter", 1, "KivoFilter", 1));
  // The two lists pair up by position, and the resulting map is keyed by the PC name: "cutoff"
  // leads to "cut".
  rules.Rules.back().KivoVars = {"cut", "res"};
  rules.Rules.back().PCVars = {"cutoff", "resonance"};
  rules.Rules.back().KivoVoices = 4;
  rules.Rules.push_back(Rule("HostOsc", 2, "KivoOsc", 2));
  rules.Rules.back().PC2KivoCall = "Prepare";
  rules.Rules.push_back(Rule("Same", 1, "Same", 1));  // stays; voices -1 against 2
  rules.Rules.back().PCVoices = 2;
  rules.Rules.push_back(Rule("Broken", 2, "", 2));      // nothing can be made
  rules.Rules.push_back(Rule("Wrong", 1, "X", 7));      // no such type

  RODModule root("root");
  RODModule filter("filter");
  filter.SetAtom("filter", "HostFilter", "");
  RODModule osc("osc");
  osc.SetScriptAlgorithm("HostOsc");
  RODModule same("same");
  same.SetAtom("same", "Same", "");
  RODModule broken("broken");
  broken.SetScriptAlgorithm("Broken");
  // Its class has a rule of its own, so if it stays unconverted, the cause is the failure of its
  // parent and not a missing rule.
  RODModule belowBroken("below");
  belowBroken.SetAtom("below", "HostFilter", "");
  RODModule wrong("odd%s%n");  // shown as text, never as a format
  wrong.SetAtom("odd%s%n", "Wrong", "");
  root.AddChild(&filter);
  // A child of a module that is itself replaced, which shows that the walk still reaches children
  // after their parent's conversion.
  filter.AddChild(&osc);
  root.AddChild(&broken);
  broken.AddChild(&belowBroken);
  root.AddChild(&same);
  root.AddChild(&wrong);

  ConvertTree(rules, root);
  // The root has no algorithm and so no rule, yet its children are visited.
  EXPECT_EQ(root.Algorithm(), RODModule::AlgorithmKind::kNone);
  EXPECT_TRUE(filter.IsReplaced());
  EXPECT_EQ(filter.ModuleName(1), "KivoFilter");  // a made atom's second name is its class
  EXPECT_EQ(filter.VariableMap(), (std::map<std::string, std::string>{{"cutoff", "cut"}, {"resonance", "res"}}));
  // The rule's 4 differs from the default count of -1 on the PC side, so the voices are updated.
  EXPECT_EQ(filter.Voices(), 4);
  EXPECT_EQ(osc.ScriptClass(), "KivoOsc");
  // One call in the list means the script was called once, before its replacement.
  EXPECT_EQ(osc.Calls(), std::vector<std::string>{"Prepare()"});
  EXPECT_EQ(osc.Voices(), 1);  // both counts -1: untouched
  EXPECT_FALSE(same.IsReplaced());
  EXPECT_EQ(same.Voices(), -1);
  EXPECT_FALSE(broken.IsReplaced());
  EXPECT_FALSE(belowBroken.IsReplaced());  // a failing module's children stay
  EXPECT_FALSE(wrong.IsReplaced());
  // The boxes follow the order of the walk, and the second shows that siblings after a failed
  // module are still converted.
  EXPECT_EQ(boxes, (std::vector<std::string>{
                       "Conversion Error: Creation of class  for module broken failed",
                       "Conversion Error: Creation of class X for module odd%s%n failed"}));
}
