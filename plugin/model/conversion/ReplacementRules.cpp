/*
 * Loads replacement rules from a sectioned profile file and finds them by name and type. Load
 * makes a rule for each section, and FindRule walks them in file order, so the earlier of two
 * matching sections wins. FillVariableMap turns a rule's paired name lists into a map.
 */
#include "plugin/model/conversion/ReplacementRules.h"

#include <cstdlib>

#include <wx/string.h>

#include "platform/hvwindows/hvProfileFile.h"

int32_t ConversionTypeCode(const std::string& text) {
  const wxString lowered = wxString::FromUTF8(text.c_str()).Lower();
  if (lowered == "dsp") return 1;
  if (lowered == "script") return 2;
  return 0;
}

void ReplacementRule::FillVariableMap(hvMapStringToString& map) const {
  for (int i = 0; i < KivoVars.GetSize() && i < PCVars.GetSize(); ++i) map.SetAt(PCVars.GetAt(i), KivoVars.GetAt(i));
}

void ReplacementRuleSet::Load(const std::string& path) {
  const hvProfileFile file(wxString::FromUTF8(path.c_str()));
  const int n = file.GetSectionCount();
  if (n == 0) return;
  // Drops the rules of an earlier Load, so pointers that FindRule gave out before no longer hold.
  Rules.assign(static_cast<size_t>(n), ReplacementRule());
  for (int s = 0; s < n; ++s) {
    ReplacementRule& rule = Rules[static_cast<size_t>(s)];
    wxString value;
    // A missing key leaves its field at the default of ReplacementRule.
    auto text = [&](const char* key, std::string& out) {
      if (file.GetValue(s, key, &value)) out = std::string(value.utf8_str());
    };
    auto number = [&](const char* key, int32_t& out, bool typeCode) {
      if (!file.GetValue(s, key, &value)) return;
      const std::string v(value.utf8_str());
      // atoi takes leading digits and gives 0 for text without a number, not the default -1.
      out = typeCode ? ConversionTypeCode(v) : static_cast<int32_t>(std::atoi(v.c_str()));
    };
    text("Kivo", rule.Kivo);
    number("KivoType", rule.KivoType, true);
    text("PC", rule.PC);
    number("PCType", rule.PCType, true);
    text("PC2KivoCall", rule.PC2KivoCall);
    number("PCVoices", rule.PCVoices, false);
    number("KivoVoices", rule.KivoVoices, false);
    // Pairs count from 1 and end at the first number that lacks either key, which keeps both lists
    // equally long.
    for (int pair = 1;; ++pair) {
      wxString kivo;
      wxString pc;
      if (!file.GetValue(s, wxString::Format("KivoVar%d", pair), &kivo) ||
          !file.GetValue(s, wxString::Format("PCVar%d", pair), &pc))
        break;
      rule.KivoVars.emplace_back(kivo.utf8_str());
      rule.PCVars.emplace_back(pc.utf8_str());
    }
  }
}

const ReplacementRule* ReplacementRuleSet::FindRule(const std::string& name, int32_t type) const {
  for (const ReplacementRule& rule : Rules)
    if (rule.PCType == type && rule.PC == name) return &rule;
  return nullptr;
}
