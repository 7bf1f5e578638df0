/*
 * Checks how rules are loaded, looked up and typed. The first test writes a rules file to a
 * temporary directory, loads it, and follows the values through the fields, the variable map and
 * FindRule; it then loads files that yield no rules. The second checks type codes on their own.
 */
#include "plugin/model/conversion/ReplacementRules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/base/services/TempDirectory.h"

namespace {

std::string WriteRules(const std::string& dir, const std::string& text) {
  const std::string path = dir + "/replacement.dat";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs(text.c_str(), f);
  // Closing flushes the text, so Load can read all of it from the path.
  std::fclose(f);
  return path;
}

}  // namespace

TEST(ReplacementRules, ReadsEverySectionInOrder) {
  const std::string dir = MakeTempDirectory("rules");
  ASSERT_FALSE(dir.empty());
  // The keys vary in case and spacing on purpose, and the PC of [third] differs from that of
  // [first] only in case.
  const std::string path = WriteRules(dir,
                                      "[first]\nkivo = KivoFilter\nKivoType=DSP\nPC=Filter\npctype=Dsp\n"
                                      "PCVoices=4\nKivoVoices=2x\nKivoVar1=cut\nPCVar1=cutoff\n"
                                      "KivoVar2=res\nKivoVar3=lost\nPCVar3=lost\n"
                                      "[second]\nPC=Filter\nPCType=dsp\nKivo=Other\n"
                                      "[third]\nPC=filter\nPCType=dsp\nKivoType=scripts\n"
                                      "[fourth]\nPC=Osc\nPCType=script\nKivo=KivoOsc\nKivoType=script\n"
                                      "PC2KivoCall=Prepare\n");
  ReplacementRuleSet set;
  set.Load(path);
  // Stops the test on a wrong count, because the lines below index into Rules.
  ASSERT_EQ(set.Rules.size(), 4u);
  const ReplacementRule& r = set.Rules[0];
  EXPECT_EQ(r.Kivo, "KivoFilter");
  EXPECT_EQ(r.KivoType, 1);
  EXPECT_EQ(r.PCVoices, 4);
  EXPECT_EQ(r.KivoVoices, 2);  // atoi
  // Pair 2 lacks its PCVar: the pairs end there, pair 3 is not read.
  EXPECT_EQ(r.KivoVars, std::vector<std::string>{"cut"});
  EXPECT_EQ(r.PCVars, std::vector<std::string>{"cutoff"});
  hvMapStringToString map;
  r.FillVariableMap(map);
  EXPECT_EQ(map, (std::map<std::string, std::string>{{"cutoff", "cut"}}));
  // [second] has no KivoVoices key, so the default stays.
  EXPECT_EQ(set.Rules[1].KivoVoices, -1);
  EXPECT_EQ(set.Rules[2].KivoType, 0);  // "scripts" is no type

  EXPECT_EQ(set.FindRule("Filter", 1), &set.Rules[0]);  // the first of two rules
  EXPECT_EQ(set.FindRule("filter", 1), &set.Rules[2]);  // PC matches exactly
  // Both "Filter" rules have PCType 1, so the name alone is not enough.
  EXPECT_EQ(set.FindRule("Filter", 2), nullptr);
  EXPECT_EQ(set.FindRule("Osc", 2)->PC2KivoCall, "Prepare");

  // A missing file (or one without sections) leaves the set as it was.
  set.Load(dir + "/missing.dat");
  EXPECT_EQ(set.Rules.size(), 4u);
  ReplacementRuleSet empty;
  // Writes over the same file; set is unaffected, as its rules are already in memory.
  empty.Load(WriteRules(dir, "; nothing\n"));
  EXPECT_TRUE(empty.Rules.empty());
  EXPECT_EQ(empty.FindRule("Filter", 1), nullptr);
  std::remove(path.c_str());
  std::remove((dir + "/replacement.dat").c_str());
  // The file goes first, since a directory that still holds one cannot be removed.
  std::remove(dir.c_str());
}

TEST(ReplacementRules, TypeCodes) {
  // "dsp " gives 0 because the text is lowered but not trimmed.
  const std::pair<const char*, int32_t> cases[] = {{"dsp", 1}, {"DSP", 1}, {"Script", 2},
                                                    {"", 0},    {"dsp ", 0}, {"atom", 0}};
  for (const auto& c : cases) EXPECT_EQ(ConversionTypeCode(c.first), c.second) << c.first;
}
