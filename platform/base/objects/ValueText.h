// The text of a script value as nimbo's print shows it: integers in decimal,
// floats with %g, true/false, strings quoted with C escapes, arrays [a, b],
// objects <ScriptClassName>, none (and an object value without an object)
// null, exceptions "error: KIND ARG...".
#pragma once

#include <string>

class ROCParam;

std::string ValueText(const ROCParam* value);
