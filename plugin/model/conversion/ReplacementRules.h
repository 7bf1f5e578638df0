#pragma once
// The rules by which host modules get the instrument's algorithms in place of
// their own: one rule per section of the conversion rules file, in file order.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/hvwindows/hvMapStringToString.h"
#include "platform/hvwindows/hvStringArray.h"

// "dsp" gives 1, "script" 2 (any case), anything else 0.
int32_t ConversionTypeCode(const std::string& text);

struct ReplacementRule {
  std::string Kivo;
  int32_t KivoType = 0;
  std::string PC;
  std::string PC2KivoCall;
  int32_t PCType = 0;
  hvStringArray KivoVars;
  hvStringArray PCVars;
  int32_t PCVoices = -1;
  int32_t KivoVoices = -1;

  // map[PCVars[i]] = KivoVars[i].
  void FillVariableMap(hvMapStringToString& map) const;
};

class ReplacementRuleSet {
 public:
  // Reads the rules file; a file without sections (or none) leaves the set as it is.
  void Load(const std::string& path);
  // The first rule whose PCType is the type and whose PC is the name, exactly.
  const ReplacementRule* FindRule(const std::string& name, int32_t type) const;

  std::vector<ReplacementRule> Rules;
};
