/*
 * Runs short scripts through a fresh interpreter and compares the exact output and error text. A
 * small wrapper class, registered by the tests that need it under a made-up plug-in name, supplies
 * methods that write to their arguments, show their owner or return an object without a script
 * class. Each such test registers the class before its script and forgets it afterwards, so no
 * test relies on another.
 */
#include "platform/base/nimbo/NimboInterpreter.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/base/objects/ClassRegistry.h"
#include "platform/base/objects/PepDispatch.h"
#include "platform/base/objects/RIOObject.h"

namespace {

// A host-side class whose method writes into its arguments: the first is
// rewritten in place, the second replaced by a string.
class OutArgs : public PepDLLDispatch {
 public:
  static PepDispatch* Make(RIOObject* owner) {
    auto* wrapper = new OutArgs;
    wrapper->SetObject(owner);
    return wrapper;
  }
  // The owner the host made the object with, and whether it is a host module.
  int Owner(ROCParams*, ROCParam** result) {
    *result = newROCParam(ROC_ARRAY);
    (*result)->AppendElement(newROCParam(GetObject()));
    (*result)->AppendElement(newROCParam(GetObject() && GetObject()->isROCAlgo()));
    return 0;
  }
  // An object of a class that no plug-in registered.
  int Stray(ROCParams*, ROCParam** result) {
    *result = newROCParam(&stray_);
    return 0;
  }
  // Arg answers null for an argument that was not passed, so calls with fewer than two are
  // accepted.
  int Fill(ROCParams* args, ROCParam** result) {
    if (ROCParam* first = args->Arg(1)) first->SetInt(first->Long() * 2);
    if (ROCParam* second = args->Arg(2)) second->SetStr("written");
    *result = newROCParam(true);
    return 0;
  }
  const PepFuncInfo* GetMethodTable() override { return kRows; }
  // Points at the closing empty row, which makes the second table an empty one.
  const PepFuncInfo* GetSecondTable() override { return kRows + 3; }
  // Built on first use and then kept; the destructor frees it.
  PepFuncHashTable* GetHashTable() override {
    if (!m_table) m_table = PepCreateFuncHashTable(this);
    return m_table;
  }
  PepFuncHashTable* RebuildHashTable() override { return GetHashTable(); }
  const char* ClassName() override { return "OutArgs"; }
  const char* BaseClassName() override { return nullptr; }
  void Release() override { delete this; }
  ~OutArgs() override { PepDeleteFuncHashTable(m_table); }

 private:
  // Gives a class name that is registered nowhere, so calls on it reach the "no script class"
  // message.
  struct StrayObject : RIOObject {
    const char* GetTempDispatchName() const override { return "Unregistered"; }
  };
  static const PepFuncInfo kRows[4];
  static StrayObject stray_;
  PepFuncHashTable* m_table = nullptr;
};

// The default-made last row ends the table, so a new method goes before it, with the array size
// and the offset in GetSecondTable raised to match.
const PepFuncInfo OutArgs::kRows[4] = {PepFuncInfo("Fill", static_cast<PepMethod>(&OutArgs::Fill), 1),
                                       PepFuncInfo("Owner", static_cast<PepMethod>(&OutArgs::Owner), 1),
                                       PepFuncInfo("Stray", static_cast<PepMethod>(&OutArgs::Stray), 1), PepFuncInfo()};
OutArgs::StrayObject OutArgs::stray_;

PepDllRegisterClass g_record{nullptr, "OutArgs", nullptr, &OutArgs::Make, 0x10001, 0};

// The inner block destroys the interpreter before the streams are read, so text printed during its
// teardown counts as well. extend runs before the script, in time to add keywords.
std::string RunScript(const std::string& script, std::string* errors = nullptr,
                void (*extend)(NimboInterpreter&) = nullptr) {
  std::ostringstream out, err;
  {
    NimboInterpreter nimbo(out, err);
    if (extend) extend(nimbo);
    std::istringstream in(script);
    nimbo.Run(in);
  }
  if (errors) *errors = err.str();
  return out.str();
}

}  // namespace

TEST(NimboInterpreter, VariablesPassedAsArgumentsReceiveWhatTheMethodWrites) {
  PepNewDllInfoTag("NimboTest", &g_record);
  std::string errors;
  // Fill doubles $n from 21 to 42 and replaces $s. The bare calls print nothing, as they answer 0.
  // Inside [$n] the variable is not a plain argument, so the last print still shows 42.
  EXPECT_EQ(RunScript("$o = new OutArgs\n$n = 21\n$s = \"old\"\n"
                "print $o.Fill($n, $s)\nprint $n\nprint $s\n"
                "$o.Fill(4, \"literal\")\n$o.Fill([$n], $s)\nprint $n\n",
                &errors),
            "true\n42\n\"written\"\n42\n");
  EXPECT_EQ(errors, "");
  PepForgetDll("NimboTest");
}

TEST(NimboInterpreter, NewGivesEveryObjectAHostModuleOfItsOwnThatNamesIt) {
  PepNewDllInfoTag("NimboTest", &g_record);
  std::string errors;
  // Setting $a to null drops its wrapper, but the interpreter keeps the owner. $owner therefore
  // still holds an object, now shown as ROCAlgo, while $b's is unaffected.
  EXPECT_EQ(RunScript("$a = new OutArgs\n$b = new OutArgs\nprint $a.Owner()\n"
                      "$owner = $a.Owner()\n$a = null\nprint $owner\nprint $b.Owner()\n",
                      &errors),
            "[<OutArgs>, true]\n[<ROCAlgo>, true]\n[<OutArgs>, true]\n");
  EXPECT_EQ(errors, "");
  PepForgetDll("NimboTest");
}

TEST(NimboInterpreter, StatementsAndAssignmentSourcesAreAddedByKeyword) {
  // The lambda captures nothing, which lets it convert to the plain function pointer RunScript
  // takes.
  auto extend = [](NimboInterpreter& nimbo) {
    nimbo.AddStatement("twice", [](NimboInterpreter& n, ScriptCursor& cursor) {
      ROCParam* value = n.Evaluate(cursor);
      if (!value) return false;
      n.Out() << value->Long() * 2 << "\n";
      deleteROCParam(value);
      return true;
    });
    nimbo.AddAssignmentSource("seven", [](NimboInterpreter&, ScriptCursor&) { return newROCParam(7); });
  };
  std::string errors;
  // The third line has no value after its keyword, so Evaluate meets the end of the line and
  // prints nothing to out.
  EXPECT_EQ(RunScript("$x = seven\ntwice $x\ntwice\n", &errors, extend), "14\n");
  EXPECT_EQ(errors, "nimbo: 3: expected a value\n");
}

// print: values separated by commas on one line, one space apart; only a
// string literal loses its quotes. nothing is an object value holding no object.
TEST(NimboInterpreter, PrintJoinsValuesAndShowsStringLiteralsAsText) {
  PepNewDllInfoTag("NimboTest", &g_record);
  std::string errors;
  EXPECT_EQ(RunScript("$s = \"in a variable\"\nprint \"label:\", 3, $s, \"\", true\nprint \"a\tb\"\n"
                      "print nothing, null, [nothing, \"x\"], hex 16908288, hex -1, hex \"s\"\nprint 1,\n$o = new OutArgs\nprint $o.Fill(1, 2), \"x\" 4\n"
                      "$n = nothing\n$n.Fill()\n$x = $o.Stray()\nprint $x\n$x.Fill()\n",
                      &errors),
            "label: 3 \"in a variable\"  true\na\tb\nnull null [null, \"x\"] 0x01020000 0xFFFFFFFF \"s\"\n<Unregistered>\n");
  EXPECT_EQ(errors,
            "nimbo: 5: expected a value\nnimbo: 7: unexpected '4'\nnimbo: 9: $n is not an object\n"
            "nimbo: 12: no script class Unregistered is registered\n");
  PepForgetDll("NimboTest");
}
