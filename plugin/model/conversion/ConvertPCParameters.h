#pragma once
// Host parameters made into parameters of a module, each with a display
// value object when the caller asks for one.
#include <vector>

#include "plugin/model/conversion/KivoConversionException.h"

class CModule;
class CParameter;
class RIOObject;
class RODModule;

// Converts the host parameters in order and appends each to the module. A
// host parameter without pad stops the conversion with a "Conversion Error"
// box and the answer false; those converted before it stay in the module.
bool ConvertPCParameters(CModule* module, RODModule* root, const std::vector<RIOObject*>& hostParameters,
                         bool makeDisplayValues);

// A new parameter filled from a host parameter; throws KivoConversionException
// code 1 (with the parameter's name) when it has no pad.
CParameter* ConvertPCParameter(RIOObject* hostParameter, RODModule* root, bool makeDisplayValue);
