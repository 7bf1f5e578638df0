// nimbo's script interpreter: one statement a line, over the host framework.
//
// Statements start with a keyword (load, hardware, print, ...) or are
// assignments and calls on variables:
//   $x = new CLASS        $x = object [METHOD ...]     $x = EXPR
// (`new` makes each object with a host module of its own as its owner, as
// the real host does, so an owner handed back to a script names its object;
// `new TYPE` of a host object type that a plug-in registered, such as
// CSample, makes one through the type's factory.)
//   $y.METHOD(args)       print EXPR
// A new statement is one AddStatement call (keyword lines) or one
// AddAssignmentSource call ("$x = KEYWORD ..." lines).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/base/objects/ROCParam.h"
#include "platform/base/nimbo/ScriptLexer.h"
#include "platform/base/nimbo/WholeLines.h"

class PepDispatch;
class ROCAlgo;

// The tokens of the line being run, with a read position.
class ScriptCursor {
 public:
  explicit ScriptCursor(const std::vector<ScriptToken>& tokens) : m_tokens(tokens) {}
  const ScriptToken& Peek(size_t ahead = 0) const;
  const ScriptToken& Next();
  bool AtEnd() const { return Peek().kind == ScriptToken::End; }
  // Consumes the symbol when it comes next.
  bool Accept(const char* symbol);
  bool PeekSymbol(const char* symbol, size_t ahead = 0) const;

 private:
  const std::vector<ScriptToken>& m_tokens;
  size_t m_pos = 0;
};

class NimboInterpreter {
 public:
  // A statement: reads the rest of its line; answers false after Fail.
  using Statement = std::function<bool(NimboInterpreter&, ScriptCursor&)>;
  // The right side of "$x = KEYWORD ...": a new value (one reference), or
  // null after Fail.
  using AssignmentSource = std::function<ROCParam*(NimboInterpreter&, ScriptCursor&)>;

  NimboInterpreter(std::ostream& out, std::ostream& err);
  NimboInterpreter(const NimboInterpreter&) = delete;
  NimboInterpreter& operator=(const NimboInterpreter&) = delete;
  // Lets go of every value and wrapper, then unloads the plug-ins, last
  // loaded first.
  ~NimboInterpreter();

  void SetPluginDir(const std::string& dir) { m_pluginDir = dir; }
  void AddStatement(const std::string& keyword, Statement statement);
  void AddAssignmentSource(const std::string& keyword, AssignmentSource source);

  // Runs a whole script; answers the exit code: 0, or 2 when a line failed.
  int Run(std::istream& script);
  void RunLine(const std::string& line, unsigned lineNumber);
  bool Failed() const { return m_failed; }

  // For statements: report a failure of the current line on the error stream.
  void Fail(const std::string& message);
  std::ostream& Out() { return m_out; }
  // Prints one whole line and flushes it, from any thread (the output stream
  // itself is the script thread's).
  void PrintLine(const std::string& line);
  // For assignment sources: the variable being assigned, without '$'.
  const std::string& AssignmentTarget() const { return m_assignmentTarget; }
  // Parses and evaluates an expression; null after Fail.
  ROCParam* Evaluate(ScriptCursor& cursor);
  // Evaluates the "$NAME" a statement takes next: false after Fail (with
  // notVariable when the next token is no variable); else *object is the
  // value's object, null when it holds none.
  bool EvaluateVariableObject(ScriptCursor& cursor, const std::string& notVariable, RIOObject** object);
  // Loads lib<name>.so from the plug-in directory and registers its classes.
  bool LoadPlugin(const std::string& name);

 private:
  struct Plugin {
    std::string name;
    void* handle;
  };
  ROCParam* EvaluateCall(ROCParam* target, const std::string& targetName, ScriptCursor& cursor, int* answer);
  bool ParseArguments(ScriptCursor& cursor, std::vector<ROCParam*>* values, std::vector<std::string>* variables);
  void SetVariable(const std::string& name, ROCParam* value);  // takes the value's reference
  bool RunAssignment(ScriptCursor& cursor);
  bool RunCallStatement(ScriptCursor& cursor);
  void AddBuiltInStatements();

  // What the script prints, as whole lines (plug-in threads print too).
  WholeLines m_lines;
  std::ostream m_out;
  std::ostream& m_err;
  std::string m_pluginDir = ".";
  std::map<std::string, Statement> m_statements;
  std::map<std::string, AssignmentSource> m_sources;
  std::map<std::string, ROCParam*> m_variables;
  std::vector<Plugin> m_plugins;
  // The host modules that `new` made as the owners of its objects; they go
  // after every value and kept wrapper, before the plug-ins unload.
  std::vector<std::unique_ptr<ROCAlgo>> m_owners;
  std::vector<std::unique_ptr<RIOObject>> m_hostObjects;  // made by "new" of a host object type
  std::string m_assignmentTarget;
  // The run's own temporary directory, made by the first `tempfile` and
  // removed with everything in it when the run ends.
  std::string m_tempDir;
  unsigned m_line = 0;
  bool m_failed = false;
};
