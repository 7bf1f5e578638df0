// The text of a script value as nimbo's print shows it: integers in decimal,
// floats with %g, true/false, strings quoted with C escapes, arrays [a, b],
// objects <ScriptClassName>, none (and an object value without an object)
// null, exceptions "error: KIND ARG...".
#pragma once

#include <string>

class ROCParam;

std::string ValueText(const ROCParam* value);

// The host's own text of a value, as a script's conversion to a string gives
// it: a string its bare text, an integer in decimal, a float with %g, a
// boolean true or false, an array as print shows it; "" for no value.
std::string HostTextForm(const ROCParam& value);

// The host parses text into a value of the value's own type: an integer or a
// boolean reads a decimal number (a boolean also "true" and "false"), a float
// a real number, a string takes the text, and a value of no type becomes that
// string. False, the value unchanged, for arrays, objects and exceptions.
bool HostParseText(ROCParam& value, const char* text);
