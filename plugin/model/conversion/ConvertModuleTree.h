#pragma once
// Gives host modules the instrument's algorithms by the conversion rules,
// depth first; a module that fails is reported in the conversion box and its
// children are left as they are, the rest of the tree goes on.
#include "plugin/model/conversion/KivoConversionException.h"
#include "plugin/model/conversion/ReplacementRules.h"

class RODModule;

// Converts one module; throws KivoConversionException (code 0) when the
// rule's algorithm cannot be made.
void ConvertModule(const ReplacementRuleSet& rules, RODModule& module);
void ConvertTree(const ReplacementRuleSet& rules, RODModule& module);
