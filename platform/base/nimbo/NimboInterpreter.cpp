/*
 * Executes scripts line by line: each line is tokenized, then dispatched to a keyword statement,
 * an assignment or a method call. Expressions are evaluated recursively, with calls and their
 * arguments going back through Evaluate, and each value returned carries a reference that the
 * receiver must release or pass on. Errors are reported through Fail and signalled by null or
 * false, and the script carries on with the next line. The destructor undoes everything in a fixed
 * order, because values, wrappers and owners may need plug-in code until the libraries are closed.
 */
#include "platform/base/nimbo/NimboInterpreter.h"

#include "platform/base/services/HostStatements.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <istream>

#include "platform/base/objects/ClassRegistry.h"
#include "platform/base/pads/HostSignals.h"
#include "platform/base/objects/PepDispatch.h"
#include "platform/base/services/ProgressIndicator.h"
#include "platform/base/objects/ROCAtom.h"
#include "platform/base/objects/RIOObject.h"
#include "platform/base/objects/RegisteredObjectTypes.h"
#include "platform/base/objects/ScriptObject.h"
#include "platform/base/services/TempDirectory.h"
#include "platform/base/objects/ValueText.h"

namespace {

// Peek returns a reference, so reading past the last token needs an object that outlives the call.
// Its default kind has to be End, since AtEnd and the look-ahead in print test for that.
const ScriptToken kEnd{};

std::string Describe(const ScriptToken& token) {
  switch (token.kind) {
    case ScriptToken::End: return "end of line";
    case ScriptToken::Variable: return "$" + token.text;
    case ScriptToken::String: return "a string";
    default: return "'" + token.text + "'";
  }
}

// The wrapper a value stands for, if any.
PepDispatch* WrapperOf(const ROCParam* value) {
  if (!value || value->Type() != ROC_OBJECT) return nullptr;
  return value->Dispatch() ? value->Dispatch() : Dispatcher(value->Object());
}

// Script objects are asked directly, because their methods are given by name at run time; other
// wrappers are looked up in their hash table. A wrapper without a table counts as having no
// methods.
bool HasMethod(PepDispatch* wrapper, const std::string& method) {
  if (auto* script = dynamic_cast<PepScriptObject*>(wrapper)) return script->HasMethod(method.c_str());
  PepFuncHashTable* table = wrapper->GetHashTable();
  return table && table->Find(method.c_str());
}

}  // namespace

const ScriptToken& ScriptCursor::Peek(size_t ahead) const {
  return m_pos + ahead < m_tokens.size() ? m_tokens[m_pos + ahead] : kEnd;
}

// At the end the position stays put, so further calls keep answering End. The reference points
// into the line's token list and stays valid while the cursor moves on.
const ScriptToken& ScriptCursor::Next() {
  const ScriptToken& token = Peek();
  if (m_pos < m_tokens.size()) ++m_pos;
  return token;
}

bool ScriptCursor::PeekSymbol(const char* symbol, size_t ahead) const {
  const ScriptToken& token = Peek(ahead);
  return token.kind == ScriptToken::Symbol && token.text == symbol;
}

bool ScriptCursor::Accept(const char* symbol) {
  if (!PeekSymbol(symbol)) return false;
  Next();
  return true;
}

// The three observers are set outside this object yet capture this, so the destructor has to clear
// them. m_out can take &m_lines here because m_lines is declared, and so built, first.
NimboInterpreter::NimboInterpreter(std::ostream& out, std::ostream& err) : m_lines(out), m_out(&m_lines), m_err(err) {
  PepScriptObject::SetCallObserver([this](const std::string& call) { PrintLine("call " + call); });
  HostSetSignalEcho([this](const std::string& line) { PrintLine(line); });
  ProgressIndicator::SetObserver([this](const std::string& line) { PrintLine(line); });
  AddBuiltInStatements();
}

NimboInterpreter::~NimboInterpreter() {
  // Emptying m_variables before deleting means that code run by a value's release finds an empty
  // map, not one with deleted entries. The observers are still set at this point, so calls made
  // during the release are printed.
  std::map<std::string, ROCParam*> variables;
  variables.swap(m_variables);
  for (auto& entry : variables) deleteROCParam(entry.second);
  PepReleaseKeptWrappers();
  m_owners.clear();
  m_hostObjects.clear();  // before the plug-ins whose code they run go
  // The statements were given a pointer to m_out by LoadPlugin. They must lose it before the
  // stream goes, and before dlclose takes away the code of those that live in a plug-in.
  for (HostStatement* statement : HostStatementList()) statement->Connect(nullptr);
  // PepForgetDll comes before dlclose so that no class stays registered whose code is no longer
  // loaded.
  for (auto it = m_plugins.rbegin(); it != m_plugins.rend(); ++it) {
    PepForgetDll(it->name.c_str());
    dlclose(it->handle);
  }
  PepScriptObject::SetCallObserver(nullptr);
  HostSetSignalEcho(nullptr);
  ProgressIndicator::SetObserver(nullptr);
  // The error_code form of remove_all reports a failed removal here instead of throwing out of the
  // destructor.
  std::error_code ignored;
  if (!m_tempDir.empty()) std::filesystem::remove_all(m_tempDir, ignored);
}

// Text and newline go down in a single sputn; sent separately, they would let another thread's
// line land between them.
void NimboInterpreter::PrintLine(const std::string& line) {
  const std::string whole = line + "\n";
  m_lines.sputn(whole.data(), static_cast<std::streamsize>(whole.size()));
  m_lines.pubsync();
}

// A keyword added again replaces the earlier entry. The built-in ones are added in the
// constructor, so a later call can override them.
void NimboInterpreter::AddStatement(const std::string& keyword, Statement statement) {
  m_statements[keyword] = std::move(statement);
}

void NimboInterpreter::AddAssignmentSource(const std::string& keyword, AssignmentSource source) {
  m_sources[keyword] = std::move(source);
}

// Only reports and marks the run as failed; it neither throws nor stops anything, so the caller
// must still return false or null. The mark is never reset, and one line may report more than
// once.
void NimboInterpreter::Fail(const std::string& message) {
  m_err << "nimbo: " << m_line << ": " << message << "\n";
  m_failed = true;
}

// A failed line does not end the script. Lines count from 1, blank ones included, which gives
// messages such as "nimbo: 3: expected a value".
int NimboInterpreter::Run(std::istream& script) {
  std::string line;
  unsigned number = 0;
  while (std::getline(script, line)) RunLine(line, ++number);
  m_out.flush();
  return m_failed ? 2 : 0;
}

// The first token picks the path: a word must be a known statement, while a variable needs '=' or
// '.' right behind it. A line without tokens does nothing, but still moves m_line on.
void NimboInterpreter::RunLine(const std::string& line, unsigned lineNumber) {
  m_line = lineNumber;
  std::vector<ScriptToken> tokens;
  std::string error;
  if (!TokenizeScriptLine(line, &tokens, &error)) {
    Fail(error);
    return;
  }
  ScriptCursor cursor(tokens);
  if (cursor.AtEnd()) return;
  const ScriptToken& first = cursor.Peek();
  bool ok;
  if (first.kind == ScriptToken::Word) {
    auto it = m_statements.find(first.text);
    if (it == m_statements.end()) {
      Fail("unknown statement " + first.text);
      return;
    }
    cursor.Next();
    ok = it->second(*this, cursor);
  } else if (first.kind == ScriptToken::Variable && cursor.PeekSymbol("=", 1)) {
    ok = RunAssignment(cursor);
  } else if (first.kind == ScriptToken::Variable && cursor.PeekSymbol(".", 1)) {
    ok = RunCallStatement(cursor);
  } else {
    Fail("bad line");
    return;
  }
  // Leftover tokens are checked only after success, so a statement that already failed is not
  // reported twice. The statement has taken effect by then: "load A B" loads A and then reports
  // 'B'.
  if (ok && !cursor.AtEnd()) Fail("unexpected " + Describe(cursor.Peek()));
}

// The slot gets its new value before the old one is released, because that release may run code
// which reads the variable again. For a new name the slot starts as null, and old is null too.
void NimboInterpreter::SetVariable(const std::string& name, ROCParam* value) {
  ROCParam*& slot = m_variables[name];
  ROCParam* old = slot;
  slot = value;
  deleteROCParam(old);
}

// A word that is no assignment source, such as true or nothing, falls through to Evaluate. The
// variable changes only once the whole line has been read: "$x = 1 2" fails with "unexpected '2'"
// and leaves $x as it was.
bool NimboInterpreter::RunAssignment(ScriptCursor& cursor) {
  std::string name = cursor.Next().text;
  cursor.Next();  // =
  ROCParam* value = nullptr;
  const ScriptToken& word = cursor.Peek();
  auto source = word.kind == ScriptToken::Word ? m_sources.find(word.text) : m_sources.end();
  if (source != m_sources.end()) {
    cursor.Next();
    m_assignmentTarget = name;
    value = source->second(*this, cursor);
  } else {
    value = Evaluate(cursor);
  }
  if (!value) return false;
  if (!cursor.AtEnd()) {
    deleteROCParam(value);
    Fail("unexpected " + Describe(cursor.Peek()));
    return false;
  }
  SetVariable(name, value);
  return true;
}

// Makes a single call. In "$a.B().C()" the part from the second '.' stays unread, so B runs and
// RunLine then reports the '.'; chains are followed only in Evaluate.
bool NimboInterpreter::RunCallStatement(ScriptCursor& cursor) {
  std::string name = cursor.Next().text;
  auto it = m_variables.find(name);
  if (it == m_variables.end()) {
    Fail("unknown variable $" + name);
    return false;
  }
  ROCParam* target = it->second;
  target->AddRef();  // an out-argument may replace the variable during the call
  int answer = 0;
  ROCParam* result = EvaluateCall(target, "$" + name, cursor, &answer);
  deleteROCParam(target);
  if (!result) return false;
  // A bare call shows only a failure.
  if (answer != 0) m_out << ValueText(result) << "\n";
  deleteROCParam(result);
  return true;
}

// Returns a value with one reference for the caller, or null after Fail. It reads one value with
// its trailing calls and leaves what follows, such as a comma or bracket, to the caller.
ROCParam* NimboInterpreter::Evaluate(ScriptCursor& cursor) {
  const ScriptToken& token = cursor.Next();
  switch (token.kind) {
    case ScriptToken::Integer:
      return newROCParam(static_cast<long>(token.integer));
    case ScriptToken::Float:
      return newROCParam(static_cast<float>(token.real));
    case ScriptToken::Double:
      return newROCParam(token.real);
    case ScriptToken::String: {
      auto* value = newROCParam();
      value->SetStr(token.text.data(), token.text.size());
      return value;
    }
    case ScriptToken::Word:
      if (token.text == "true" || token.text == "false") return newROCParam(token.text == "true");
      if (token.text == "null") return newROCParam();
      // An object value that holds no object, as the host's null object.
      if (token.text == "nothing") return new ROCParam(static_cast<RIOObject*>(nullptr), nullptr);
      Fail("unexpected " + Describe(token));
      return nullptr;
    case ScriptToken::Variable: {
      auto it = m_variables.find(token.text);
      if (it == m_variables.end()) {
        Fail("unknown variable $" + token.text);
        return nullptr;
      }
      ROCParam* value = newROCParam(it->second);
      std::string name = "$" + token.text;
      // Each round calls a method on the value so far and puts the result in its place, releasing
      // the former. Messages name the variable for the first call and "the result" for later ones.
      // The call's answer is not looked at here, so a failing call still yields its result as the
      // value.
      while (cursor.PeekSymbol(".")) {
        int answer = 0;
        ROCParam* result = EvaluateCall(value, name, cursor, &answer);
        deleteROCParam(value);
        if (!result) return nullptr;
        value = result;
        name = "the result";
      }
      return value;
    }
    case ScriptToken::Symbol:
      if (token.text == "[") {
        ROCParam* array = newROCParam(ROC_ARRAY);
        if (cursor.Accept("]")) return array;
        // AppendElement takes over the element's reference, so deleting the array on failure is
        // enough. After a comma another value is required: "[1,]" fails with "unexpected ']'".
        do {
          ROCParam* element = Evaluate(cursor);
          if (!element) {
            deleteROCParam(array);
            return nullptr;
          }
          array->AppendElement(element);
        } while (cursor.Accept(","));
        if (!cursor.Accept("]")) {
          Fail("expected ']' before " + Describe(cursor.Peek()));
          deleteROCParam(array);
          return nullptr;
        }
        return array;
      }
      Fail("unexpected " + Describe(token));
      return nullptr;
    default:
      Fail("expected a value");
      return nullptr;
  }
}

// Fills two lists of equal length: the values, and for each the variable to write back to, or an
// empty name. "($n, $s)" gives the names "n" and "s", while "([$n], $s)" gives "" and "s". After a
// false return the values read so far are still the caller's to delete.
bool NimboInterpreter::ParseArguments(ScriptCursor& cursor, std::vector<ROCParam*>* values,
                                      std::vector<std::string>* variables) {
  if (!cursor.Accept("(")) {
    Fail("expected '(' before " + Describe(cursor.Peek()));
    return false;
  }
  if (cursor.Accept(")")) return true;
  do {
    // A plain variable also receives what the method writes into the argument.
    bool plain = cursor.Peek().kind == ScriptToken::Variable && (cursor.PeekSymbol(",", 1) || cursor.PeekSymbol(")", 1));
    std::string name = plain ? cursor.Peek().text : std::string();
    ROCParam* value = Evaluate(cursor);
    if (!value) return false;
    values->push_back(value);
    variables->push_back(name);
  } while (cursor.Accept(","));
  if (!cursor.Accept(")")) {
    Fail("expected ')' before " + Describe(cursor.Peek()));
    return false;
  }
  return true;
}

// The value is released before returning, so *object carries no reference and is good only while
// something else, such as the script's variable, keeps the object.
bool NimboInterpreter::EvaluateVariableObject(ScriptCursor& cursor, const std::string& notVariable,
                                              RIOObject** object) {
  *object = nullptr;
  if (cursor.Peek().kind != ScriptToken::Variable) {
    Fail(notVariable);
    return false;
  }
  ROCParam* value = Evaluate(cursor);
  if (!value) return false;
  *object = value->Object();
  deleteROCParam(value);
  return true;
}

// Null means that Fail was called and no method ran, and *answer is then left untouched. Otherwise
// the caller gets one reference, with a call that set no result giving an empty value.
ROCParam* NimboInterpreter::EvaluateCall(ROCParam* target, const std::string& targetName, ScriptCursor& cursor,
                                         int* answer) {
  cursor.Next();  // .
  const ScriptToken& methodToken = cursor.Next();
  if (methodToken.kind != ScriptToken::Word) {
    Fail("expected a method name after " + targetName + ".");
    return nullptr;
  }
  std::string method = methodToken.text;
  std::vector<ROCParam*> values;
  std::vector<std::string> variables;
  if (!ParseArguments(cursor, &values, &variables)) {
    for (ROCParam* value : values) deleteROCParam(value);
    return nullptr;
  }
  ROCParams args;
  // From here args owns the references, which is why the return below for a missing wrapper
  // deletes none of them.
  for (ROCParam* value : values) args.AddTail(value);

  PepDispatch* wrapper = WrapperOf(target);
  if (!wrapper) {
    // Tells two cases apart: an object whose class has no wrapper is reported by its class name,
    // and a value with no object, such as nothing, by the name used in the script.
    RIOObject* object = target->Type() == ROC_OBJECT ? target->Object() : nullptr;
    const char* className = object ? object->GetTempDispatchName() : nullptr;
    if (object) Fail(std::string("no script class ") + (className ? className : object->GetTypeName()) +
                     " is registered");
    else Fail(targetName + " is not an object");
    return nullptr;
  }
  wrapper->AddHostRef();  // the call may let go of the target's last value
  // Reports the name but does not return: the call is still made, and its result is used as any
  // other.
  if (!HasMethod(wrapper, method)) Fail(std::string("unknown method ") + wrapper->ClassName() + "." + method);
  ROCParam* result = nullptr;
  *answer = wrapper->CallFunctionIndirect(method.c_str(), &args, &result);
  wrapper->DropHostRef();
  // Copies arguments back into the plain variables, whatever the answer was. With $n = 21, a
  // method that doubles its first argument leaves 42 in $n. Arguments count from 1, hence i + 1;
  // if a variable is passed twice, the later position wins.
  for (size_t i = 0; i < variables.size(); ++i) {
    if (!variables[i].empty()) SetVariable(variables[i], newROCParam(args.Arg(static_cast<uint32_t>(i + 1))));
  }
  return result ? result : newROCParam();
}

// Loading a name again succeeds without registering its classes twice.
bool NimboInterpreter::LoadPlugin(const std::string& name) {
  for (const Plugin& plugin : m_plugins)
    if (plugin.name == name) return true;
  std::string file = "lib" + name + ".so";
  std::string path = m_pluginDir + "/" + file;
  if (access(path.c_str(), F_OK) != 0) {
    Fail("cannot load " + name + ": no " + file + " in the plug-in directory");
    return false;
  }
  // RTLD_NOW makes an unresolved function fail here, with a message, and not in the middle of a
  // script. RTLD_LOCAL keeps each library's symbols to itself, as all of them export the same
  // RegisterAllClasses.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    Fail("cannot load " + path + ": " + (why ? why : "unknown error"));
    return false;
  }
  using RegisterFunction = int (*)(const char*);
  auto registerAll = reinterpret_cast<RegisterFunction>(dlsym(handle, "RegisterAllClasses"));
  if (!registerAll) {
    Fail(path + " has no RegisterAllClasses");
    dlclose(handle);
    return false;
  }
  // The name stored here is the one handed to registerAll, and the destructor uses it again to
  // forget the classes.
  m_plugins.push_back({name, handle});
  registerAll(name.c_str());
  // Statements the plug-in lends print between lines through this output.
  for (HostStatement* statement : HostStatementList()) statement->Connect(&m_out);
  return true;
}

// The lambdas are written inside a member function, which lets them reach private members such as
// m_owners and m_tempDir.
void NimboInterpreter::AddBuiltInStatements() {
  AddStatement("load", [](NimboInterpreter& nimbo, ScriptCursor& cursor) {
    const ScriptToken& name = cursor.Next();
    if (name.kind != ScriptToken::Word) {
      nimbo.Fail("load needs a plug-in name");
      return false;
    }
    return nimbo.LoadPlugin(name.text);
  });
  AddStatement("hardware", [](NimboInterpreter& nimbo, ScriptCursor& cursor) {
    if (cursor.Peek().kind == ScriptToken::Word && cursor.Peek().text == "fail") {
      cursor.Next();
      ROCAtom::SetHardwareInfoFails(true);
      return true;
    }
    // The types are collected first, so a bad token leaves the table as it was. A list, even an
    // empty one, also ends an earlier "hardware fail".
    std::vector<uint32_t> types;
    while (cursor.Peek().kind == ScriptToken::Integer) types.push_back(static_cast<uint32_t>(cursor.Next().integer));
    if (!cursor.AtEnd()) {
      nimbo.Fail("hardware takes type words or 'fail'");
      return false;
    }
    ROCAtom::SetHardwareInfoFails(false);
    ROCAtom::SetHardwareTable(types);
    return true;
  });
  AddStatement("print", [](NimboInterpreter& nimbo, ScriptCursor& cursor) {
    // Values separated by commas, on one line one space apart; a string
    // literal prints as its text.
    std::string line;
    // The text is built up in full before anything is printed, so "print 1," fails without showing
    // the 1.
    bool first = true;
    do {
      if (!first) line += " ";
      first = false;
      bool literal = cursor.Peek().kind == ScriptToken::String &&
                     (cursor.PeekSymbol(",", 1) || cursor.Peek(1).kind == ScriptToken::End);
      if (literal) {
        line += cursor.Next().text;
        // In a do-while loop, continue goes to the condition, so the comma after a literal is
        // still consumed.
        continue;
      }
      // hex VALUE: an integer as 0x and eight upper-case hex digits.
      const bool hex = cursor.Peek().kind == ScriptToken::Word && cursor.Peek().text == "hex";
      if (hex) cursor.Next();
      ROCParam* value = nimbo.Evaluate(cursor);
      if (!value) return false;
      // The mask keeps the low 32 bits: -1 prints as 0xFFFFFFFF and 16908288 as 0x01020000. Values
      // of other types ignore hex.
      if (hex && value->Type() == ROC_INT) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value->Long() & 0xFFFFFFFF));
        line += text;
      } else {
        line += ValueText(value);
      }
      deleteROCParam(value);
    } while (cursor.Accept(","));
    if (!cursor.AtEnd()) {
      nimbo.Fail("unexpected " + Describe(cursor.Peek()));
      return false;
    }
    nimbo.Out() << line << "\n";
    return true;
  });
  AddAssignmentSource("new", [](NimboInterpreter& nimbo, ScriptCursor& cursor) -> ROCParam* {
    const ScriptToken& name = cursor.Next();
    if (name.kind != ScriptToken::Word) {
      nimbo.Fail("new needs a class name");
      return nullptr;
    }
    if (!PepFindClass(name.text.c_str()) && PepFindObjectType(name.text.c_str())) {
      // A host object type a plug-in registered: made by its factory, kept
      // by nimbo as the host keeps it, until the end of the script.
      RIOObject* object = PepCreateRegisteredObject(name.text.c_str());
      if (!object) {
        nimbo.Fail("the factory of " + name.text + " made no object");
        return nullptr;
      }
      nimbo.m_hostObjects.emplace_back(object);
      return newROCParam(object);
    }
    // The value takes hold of the wrapper before DropHostRef gives up the reference from its
    // making; the other way round, the wrapper could go too early. The owner moves to m_owners and
    // so outlives the variable. If no wrapper was made, the unique_ptr deletes it.
    auto owner = std::make_unique<ROCAlgo>();
    PepDispatch* wrapper = PepMakeWrapper(name.text.c_str(), owner.get());
    if (!wrapper) {
      nimbo.Fail("unknown class " + name.text);
      return nullptr;
    }
    auto* value = new ROCParam(owner.get(), wrapper);
    nimbo.m_owners.push_back(std::move(owner));
    wrapper->DropHostRef();
    return value;
  });
  // $path = tempfile "name": a path in the run's own temporary directory.
  AddAssignmentSource("tempfile", [](NimboInterpreter& nimbo, ScriptCursor& cursor) -> ROCParam* {
    const ScriptToken& name = cursor.Next();
    if (name.kind != ScriptToken::String || name.text.empty() || name.text.find('/') != std::string::npos) {
      nimbo.Fail("tempfile needs a file name");
      return nullptr;
    }
    // An empty m_tempDir means that none exists yet, so the directory is made once and shared by
    // later calls. Still empty after the attempt means it could not be made.
    if (nimbo.m_tempDir.empty()) nimbo.m_tempDir = MakeTempDirectory("nimbo");
    if (nimbo.m_tempDir.empty()) {
      nimbo.Fail("cannot make a temporary directory");
      return nullptr;
    }
    return newROCParam((nimbo.m_tempDir + "/" + name.text).c_str());
  });
  // Each following word becomes a method name; with none, the object has no methods of its own.
  AddAssignmentSource("object", [](NimboInterpreter&, ScriptCursor& cursor) -> ROCParam* {
    std::vector<std::string> methods;
    while (cursor.Peek().kind == ScriptToken::Word) methods.push_back(cursor.Next().text);
    auto* object = new PepScriptObject(methods);
    return new ROCParam(object->Target(), object);
  });
}
