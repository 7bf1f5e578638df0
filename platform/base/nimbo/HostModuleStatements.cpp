/*
 * Lets scripts build host modules and parameters, print a module tree and set the application
 * path. The two assignment sources parse their arguments, create an object, hand it to a
 * process-wide store and return a ROCParam that refers to it; later statements get back to the
 * module through ModuleOf. Registration also points the message box and module call sinks at the
 * interpreter's output stream, so that stream must outlive any use of them.
 */
#include "platform/base/nimbo/HostModuleStatements.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/base/services/FileString.h"
#include "platform/base/pads/ParameterPad.h"
#include "platform/base/objects/RODModule.h"
#include "platform/base/objects/ValueText.h"
#include "platform/base/nimbo/NimboInterpreter.h"
#include "platform/hvwindows/Uuid.h"
#include "platform/hvwindows/hvMessageBox.h"

namespace {

// What scripts made lives until the host ends, after every plug-in object
// that may still refer to it.
struct HostObjects {
  // Each object sits behind a unique_ptr, so its address stays the same when the vector grows;
  // parents, parameters and script values are given bare pointers to them. Members are destroyed
  // in reverse order, the pads before the algorithms.
  std::vector<std::unique_ptr<HostAlgorithm>> algorithms;
  std::vector<std::unique_ptr<ParameterPad>> pads;
};

HostObjects& Objects() {
  static HostObjects objects;
  return objects;
}

// Goes through a ROCParam so that the text takes the form ValueText gives to a string value.
std::string Quoted(const char* text) {
  ROCParam value(text);
  return ValueText(&value);
}

// The host module behind "$NAME" (a host algorithm); null after Fail.
RODModule* ModuleOf(NimboInterpreter& nimbo, ScriptCursor& cursor, const char* statement) {
  RIOObject* object = nullptr;
  if (!nimbo.EvaluateVariableObject(cursor, std::string(statement) + " needs a host module ($ variable)", &object))
    return nullptr;
  // isROCAlgo must be asked before the static_cast, which checks nothing itself. A null object, an
  // object of another kind and an algorithm without a module all end in the same message.
  RODModule* module = object && object->isROCAlgo() ? static_cast<ROCAlgo*>(object)->GetModule() : nullptr;
  if (!module) nimbo.Fail(std::string(statement) + " needs a host module made with pcmodule");
  return module;
}

ROCParam* MakeHostModule(NimboInterpreter& nimbo, ScriptCursor& cursor) {
  bool hasID = false;
  long long id = 0;
  // Only an integer in first place is the context id. In "3 voices 2" the 3 is the id and the 2 is
  // read later as the voice count.
  if (cursor.Peek().kind == ScriptToken::Integer) {
    hasID = true;
    id = cursor.Next().integer;
  }
  RODModule* parent = nullptr;
  if (cursor.Peek().kind == ScriptToken::Word && cursor.Peek().text == "in") {
    cursor.Next();
    parent = ModuleOf(nimbo, cursor, "pcmodule ... in");
    if (!parent) return nullptr;
  }
  // The variable being assigned names the module unless a named clause replaces it.
  std::string name = nimbo.AssignmentTarget();
  // Consumes the next token only when it is exactly this word, so absent clauses can be tried and
  // passed over. The clauses are tried once each, which makes their order fixed.
  auto word = [&cursor](const char* text) {
    if (cursor.Peek().kind != ScriptToken::Word || cursor.Peek().text != text) return false;
    cursor.Next();
    return true;
  };
  // Takes a bare word or a quoted text without looking at its meaning, so "named dsp" names the
  // module dsp and starts no dsp clause.
  auto nameToken = [&cursor](std::string& out) {
    const ScriptToken::Kind kind = cursor.Peek().kind;
    if (kind != ScriptToken::Word && kind != ScriptToken::String) return false;
    out = cursor.Next().text;
    return true;
  };
  // Once ok turns false the later clauses are skipped, and the one check after them reports the
  // usage for whatever went wrong.
  bool ok = true;
  if (word("named")) ok = nameToken(name);
  int algorithmKind = 0;  // 1 dsp, 2 script
  std::string algorithmName;
  if (ok && word("dsp")) algorithmKind = 1;
  else if (ok && word("script")) algorithmKind = 2;
  if (ok && algorithmKind != 0) ok = nameToken(algorithmName);
  long long voices = 1;
  if (ok && word("voices")) {
    ok = cursor.Peek().kind == ScriptToken::Integer;
    if (ok) voices = cursor.Next().integer;
  }
  if (!ok || !cursor.AtEnd()) {
    nimbo.Fail("pcmodule takes [ID] [in $MODULE] [named NAME] [dsp|script ALGO] [voices N]");
    return nullptr;
  }
  // Creation starts only after the whole line has parsed, so a usage error leaves neither a stored
  // algorithm nor a new child in the parent.
  auto algorithm = std::make_unique<HostAlgorithm>(name);
  RODModule* module = algorithm->GetModule();
  if (algorithmKind == 1) module->SetAtom(name, algorithmName, "");
  if (algorithmKind == 2) module->SetScriptAlgorithm(algorithmName);
  module->UpdateNumberOfVoices(static_cast<int32_t>(voices));
  if (hasID) module->SetContextID(static_cast<int32_t>(id));
  if (parent) parent->AddChild(algorithm->GetModule());
  // The parent was given a bare pointer above, and the store is what keeps it valid. The move
  // empties algorithm, so the return reads the pointer back from the store.
  Objects().algorithms.push_back(std::move(algorithm));
  return new ROCParam(Objects().algorithms.back().get(), nullptr);
}

ROCParam* MakeHostParameter(NimboInterpreter& nimbo, ScriptCursor& cursor) {
  RODModule* module = ModuleOf(nimbo, cursor, "hostparam");
  if (!module) return nullptr;
  hvUuid uuid{};
  // The kind is tested first, so only a quoted text is converted. The token stays in place until
  // the conversion has succeeded.
  if (cursor.Peek().kind != ScriptToken::String || !hvStringToUuid(wxString::FromUTF8(cursor.Peek().text.c_str()), uuid)) {
    nimbo.Fail("hostparam needs a UUID text after its module");
    return nullptr;
  }
  cursor.Next();
  ROCParam* value = nimbo.Evaluate(cursor);
  if (!value) return nullptr;
  auto pad = std::make_unique<ParameterPad>(*value);
  // The value goes away right after the pad is built, so the pad's constructor must have taken all
  // it needs from it.
  deleteROCParam(value);
  std::string name;
  if (cursor.Peek().kind == ScriptToken::String) name = cursor.Next().text;
  if (cursor.Peek().kind == ScriptToken::Word && cursor.Peek().text == "dsp") {
    cursor.Next();
    std::vector<uint32_t> words;
    while (cursor.Peek().kind == ScriptToken::Integer) words.push_back(static_cast<uint32_t>(cursor.Next().integer));
    pad->SetDSPWords(std::move(words));
  }
  // Checked before AddParameter, so a stray token leaves the module unchanged and the unique_ptr
  // frees the pad.
  if (!cursor.AtEnd()) {
    nimbo.Fail("hostparam takes $MODULE \"UUID\" VALUE [\"NAME\"] [dsp WORDS]");
    return nullptr;
  }
  ROCParameter* parameter = module->AddParameter(uuid.bytes, name);
  // The parameter gets a bare pointer; moving the pad into the store on the next step lets it
  // outlive this call.
  parameter->pad = pad.get();
  Objects().pads.push_back(std::move(pad));
  return new ROCParam(parameter, nullptr);
}

// "NAME KIND ALGO voices N" per module, depth first, two blanks per level.
void PrintTree(std::ostream& out, const RODModule& module, int depth) {
  out << std::string(static_cast<size_t>(depth) * 2, ' ') << module.GetName();
  switch (module.Algorithm()) {
    case RODModule::AlgorithmKind::kAtom: out << " dsp " << module.ModuleName(1); break;
    case RODModule::AlgorithmKind::kScript: out << " script " << module.ScriptClass(); break;
    case RODModule::AlgorithmKind::kNone: out << " none -"; break;
  }
  out << " voices " << module.Voices();
  // The map is printed for replaced modules only, as NAME=VALUE pairs on the same line.
  if (module.IsReplaced()) {
    out << " map";
    for (const auto& pair : module.VariableMap()) out << " " << pair.first << "=" << pair.second;  // by PC name
  }
  out << "\n";
  for (const RODModule* child : module.Children()) PrintTree(out, *child, depth + 1);
}

bool RunTree(NimboInterpreter& nimbo, ScriptCursor& cursor) {
  RODModule* module = ModuleOf(nimbo, cursor, "tree");
  if (!module) return false;
  if (!cursor.AtEnd()) {
    nimbo.Fail("tree takes $MODULE");
    return false;
  }
  // The named module starts at depth 0 even when it has a parent, so its subtree prints without
  // the indentation of the levels above.
  PrintTree(nimbo.Out(), *module, 0);
  return true;
}

bool RunAppPath(NimboInterpreter& nimbo, ScriptCursor& cursor) {
  if (cursor.Peek().kind != ScriptToken::String) {
    nimbo.Fail("apppath takes \"DIR\"");
    return false;
  }
  FileString::SetAppPath(cursor.Next().text);
  if (!cursor.AtEnd()) {
    nimbo.Fail("apppath takes \"DIR\"");
    return false;
  }
  return true;
}

}  // namespace

void AddHostModuleStatements(NimboInterpreter& nimbo) {
  std::ostream* out = &nimbo.Out();
  // The lambda copies the pointer and not the local variable's address, so it stays usable after
  // this function returns. endl flushes, so the line is not held back in the buffer while the host
  // goes on.
  SetMessageBoxSink([out](const char* title, const char* text) {
    *out << "messagebox " << Quoted(title) << " " << Quoted(text) << std::endl;
  });
  nimbo.AddAssignmentSource("pcmodule", &MakeHostModule);
  nimbo.AddAssignmentSource("hostparam", &MakeHostParameter);
  RODModule::SetCallSink([out](const std::string& call) { *out << "call " << call << std::endl; });
  nimbo.AddStatement("tree", &RunTree);
  nimbo.AddStatement("apppath", &RunAppPath);
}
