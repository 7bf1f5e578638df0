/*
 * Plugs two extensions into the interpreter: an assignment source that makes an object drawing
 * framed display text, and a statement that feeds integer codes to an object's OnCommand. The two
 * meet only through the script, which hands the screen object to whatever is to draw on it. Both
 * report bad input through the interpreter's Fail.
 */
#include "platform/base/nimbo/MenuStatements.h"

#include <ostream>
#include <string>
#include <vector>

#include "platform/base/objects/PepDispatch.h"
#include "platform/base/objects/ROCParam.h"
#include "platform/base/objects/ScriptObject.h"
#include "platform/base/objects/ValueText.h"
#include "platform/base/nimbo/NimboInterpreter.h"

namespace {

constexpr int kScreenWidth = 40;

// The parameter is unsigned so that bytes from 0x80 up miss the printable range and end as '?'
// instead of turning negative.
char Shown(unsigned char byte) {
  if (byte >= 0x20 && byte <= 0x7E) return static_cast<char>(byte);
  switch (byte) {
    case 0x08: return '>';
    case 0x0C: return '.';
    case 0x0D: return ':';
    case 0x0E: return '=';
    case 0x0F: return '#';
    default: return '?';
  }
}

// A host module that prints every redraw it is handed.
class ScreenObject : public PepScriptObject {
 public:
  explicit ScreenObject(std::ostream& out) : PepScriptObject({"KDRedrawDisplay"}, true), out_(out) {}

  // Names other than KDRedrawDisplay go to the base class. Arguments count from 1, and a missing
  // one still gets its row, printed as "||". The text is neither padded nor cut to kScreenWidth,
  // which sizes the border alone.
  int CallFunctionIndirect(const char* method, ROCParams* args, ROCParam** result) override {
    if (std::string(method != nullptr ? method : "") != "KDRedrawDisplay")
      return PepScriptObject::CallFunctionIndirect(method, args, result);
    const std::string border = "+" + std::string(kScreenWidth, '-') + "+";
    out_ << border << "\n";
    for (uint32_t p = 1; p <= 2; ++p) {
      const ROCParam* line = args != nullptr ? args->Arg(p) : nullptr;
      std::string shown;
      if (line != nullptr)
        for (const char* c = line->String(); *c != '\0'; ++c) shown += Shown(static_cast<unsigned char>(*c));
      out_ << "|" << shown << "|\n";
    }
    out_ << border << "\n";
    return 0;
  }

 private:
  std::ostream& out_;
};

PepDispatch* WrapperOf(const ROCParam* value) {
  if (value == nullptr || value->Type() != ROC_OBJECT || value->Object() == nullptr) return nullptr;
  return value->Dispatch() != nullptr ? value->Dispatch() : Dispatcher(value->Object());
}

// Reads every code before sending the first, so "panel $m 1 x" fails without calling OnCommand at
// all. Evaluate hands over one reference in target, which each later way out has to delete.
bool RunPanel(NimboInterpreter& nimbo, ScriptCursor& cursor) {
  if (cursor.Peek().kind != ScriptToken::Variable) {
    nimbo.Fail("panel needs a variable and codes");
    return false;
  }
  const std::string name = "$" + cursor.Peek().text;
  ROCParam* target = nimbo.Evaluate(cursor);
  if (target == nullptr) return false;
  std::vector<long> codes;
  while (!cursor.AtEnd()) {
    const ScriptToken& token = cursor.Next();
    if (token.kind != ScriptToken::Integer) {
      deleteROCParam(target);
      const std::string shown = token.kind == ScriptToken::String ? "\"" + token.text + "\"" : token.text;
      nimbo.Fail("panel codes must be integers, not " + (shown.empty() ? std::string("the end") : shown));
      return false;
    }
    codes.push_back(static_cast<long>(token.integer));
  }
  PepDispatch* wrapper = WrapperOf(target);
  if (wrapper == nullptr) {
    deleteROCParam(target);
    nimbo.Fail(name + " holds no object");
    return false;
  }
  // Holds the wrapper over the whole loop, since a command may run code that drops other
  // references to it.
  wrapper->AddHostRef();
  bool ok = true;
  for (long code : codes) {
    ROCParams args;
    args.AddTail(newROCParam(code));
    ROCParam* result = nullptr;
    const int answer = wrapper->CallFunctionIndirect("OnCommand", &args, &result);
    if (answer != 0) {
      nimbo.Fail(name + ".OnCommand(" + std::to_string(code) + "): " + ValueText(result));
      ok = false;
    }
    deleteROCParam(result);
    // The first non-zero answer ends the run, after its result is released; later codes are not
    // sent.
    if (!ok) break;
  }
  wrapper->DropHostRef();
  deleteROCParam(target);
  return ok;
}

}  // namespace

void AddMenuStatements(NimboInterpreter& nimbo) {
  std::ostream* out = &nimbo.Out();
  nimbo.AddAssignmentSource("screen", [out](NimboInterpreter&, ScriptCursor&) -> ROCParam* {
    auto* screen = new ScreenObject(*out);
    return new ROCParam(screen->Target(), screen);
  });
  nimbo.AddStatement("panel", &RunPanel);
}
