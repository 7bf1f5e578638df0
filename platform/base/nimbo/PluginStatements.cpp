/*
 * Registers script statements that set or advance the multimedia timer's count, and others that
 * hand a line to an engine found by its keyword. For the latter, the rest of the line is turned
 * into HostWords and given to the engine's Run. When Run answers false, its message becomes the
 * interpreter's failure, with the keyword in front.
 */
#include "platform/base/nimbo/PluginStatements.h"

#include <string>
#include <vector>

#include "platform/base/services/HostStatements.h"
#include "platform/base/nimbo/NimboInterpreter.h"
#include "platform/win32/mmtimer/MultimediaTimer.h"

namespace {

bool RunClock(NimboInterpreter& nimbo, ScriptCursor& cursor) {
  const ScriptToken& count = cursor.Next();
  if (count.kind != ScriptToken::Integer || !cursor.AtEnd()) {
    nimbo.Fail("clock takes N or +N milliseconds");
    return false;
  }
  // Keeps the low 32 bits, so 4294967301 (2^32 + 5) counts as 5.
  const uint32_t ms = static_cast<uint32_t>(static_cast<unsigned long long>(count.integer));
  // Only the text still has the sign: 5 and +5 carry the same integer, yet one sets the count and
  // the other advances it.
  if (!count.text.empty() && count.text[0] == '+')
    MultimediaTimer::Advance(ms);
  else
    MultimediaTimer::Set(ms);
  return true;
}

HostWord WordOf(const ScriptToken& token) {
  HostWord word;
  word.text = token.text;
  switch (token.kind) {
    case ScriptToken::String:
      word.kind = HostWord::String;
      break;
    case ScriptToken::Integer:
      word.kind = HostWord::Integer;
      word.integer = token.integer;
      word.signedPlus = !token.text.empty() && token.text[0] == '+';
      break;
    case ScriptToken::Symbol:
      word.kind = HostWord::Symbol;
      break;
    default:
      word.kind = HostWord::Word;
      break;
  }
  return word;
}

// A statement that the plug-in which serves it carries out.
void AddLentStatement(NimboInterpreter& nimbo, const std::string& keyword, const std::string& missing) {
  nimbo.AddStatement(keyword, [keyword, missing](NimboInterpreter& n, ScriptCursor& cursor) {
    // Looked up on each run, not at registration, so an engine that appears while the script runs
    // is found.
    HostStatement* statement = FindHostStatement(keyword);
    if (statement == nullptr) {
      n.Fail(keyword + ": " + missing);
      return false;
    }
    std::vector<HostWord> words;
    while (!cursor.AtEnd()) words.push_back(WordOf(cursor.Next()));
    std::string error;
    if (!statement->Run(words, n.Out(), &error)) {
      n.Fail(keyword + ": " + error);
      return false;
    }
    return true;
  });
}

}  // namespace

void AddPluginStatements(NimboInterpreter& nimbo) {
  MultimediaTimer::Set(0);
  nimbo.AddStatement("clock", &RunClock);
  AddLentStatement(nimbo, "midi", "no MIDI engine (load PepKivo first)");
}
