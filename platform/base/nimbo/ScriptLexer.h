// Splits one line of a nimbo script into tokens.
#pragma once

#include <string>
#include <vector>

struct ScriptToken {
  enum Kind { Word, Variable, Integer, Float, Double, String, Symbol, End };
  Kind kind = End;
  std::string text;   // word, variable name (without $), symbol, or string contents
  long long integer = 0;
  double real = 0.0;
};

// Tokens of a line, ending with an End token. Integers are decimal or 0x hex,
// floats have a point or an exponent (with the suffix d, as in -0.5d, a
// double), strings take C escapes; a digit and an upper-case hex letter (0A, a
// byte in hex) are a word. Answers false
// with a message on a malformed line; a # outside a string ends the line.
bool TokenizeScriptLine(const std::string& line, std::vector<ScriptToken>* tokens, std::string* error);
