/*
 * Checks who hears which notification, in what order, and who still holds a reference afterwards.
 * Listeners record their calls as text, while Meddler acts on the editor from inside a call. Some
 * tests put values straight into registeredModules, past the script method, to get entries whose
 * module is dead or has no script object. Reference counts on values owned by the test show that
 * the list gives back what it took.
 */
#include "sampler/editor/RegisteredModuleList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/objects/ClassRegistry.h"
#include "platform/base/objects/PepDispatch.h"
#include "platform/base/objects/RIOObject.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/SamplerTestCalls.h"

namespace {

using namespace sampler_test;
using Calls = std::vector<std::string>;

// What one Program::Change() sends: parameter 2 set to 300, with -1 for the two arguments not
// given.
const char kHeard2[] = "OnProgramParameterChanged(<PepSamplerProgram>, 2, 300, -1, -1)";

// A module whose script object acts from inside the notification: it
// registers another module with the editor and changes a parameter.
class Meddler : public PepDLLDispatch {
public:
    // The test must set this and newcomer before the first notification, since OnChanged uses both
    // at once.
    PepSamplerProgram* editor = nullptr;
    RIOObject* newcomer = nullptr;
    int calls = 0;
    ROCAlgo module;
    // Ties this script object to module, so that Notify finds it when it asks the module for its
    // dispatch.
    Meddler() { SetObject(&module); }
    int OnChanged(ROCParams*, ROCParam**) {
        // Acts on the first call only. Its own parameter change notifies it again, and without the
        // count that would recurse without end.
        if (++calls == 1) {
            Reply r;
            Call(editor, "Register", {Arg::Object(newcomer)}, r);
            Call(editor, "PRGIntValue", {Arg(4), Arg(9)}, r);
        }
        return 0;
    }
    const PepFuncInfo* GetMethodTable() override { return kRows; }
    // Starts at the closing empty row, so the second table has no methods.
    const PepFuncInfo* GetSecondTable() override { return kRows + 1; }
    PepFuncHashTable* GetHashTable() override {
        // Built on first use and kept; the destructor deletes it.
        if (!table_) table_ = PepCreateFuncHashTable(this);
        return table_;
    }
    PepFuncHashTable* RebuildHashTable() override { return GetHashTable(); }
    const char* ClassName() override { return "Meddler"; }
    const char* BaseClassName() override { return nullptr; }
    // Does nothing, because the test holds the Meddler as a local variable.
    void Release() override {}
    ~Meddler() override { PepDeleteFuncHashTable(table_); }

private:
    static const PepFuncInfo kRows[2];
    PepFuncHashTable* table_ = nullptr;
};
const PepFuncInfo Meddler::kRows[2] = {
    PepFuncInfo("OnProgramParameterChanged", static_cast<PepMethod>(&Meddler::OnChanged), 1), PepFuncInfo()};

struct Program : EditorFixture {
    // Creates a program from no source, so that PRGIntValue has one to change.
    Program() { EXPECT_TRUE(BoolCall("Create", {Arg::Object(nullptr)})); }
    void Change() { IntCall("PRGIntValue", {Arg(2), Arg(300)}); }
};

TEST(RegisteredModules, AModuleRegisteredTwiceHearsEachChangeOnce) {
    Program f;
    Listener a, b;
    a.RegisterWith(f.editor);
    b.RegisterWith(f.editor);
    // Another argument value around the same module. The list compares the objects and not the
    // values, so the count stays at 2.
    a.RegisterWith(f.editor);
    EXPECT_EQ(f.editor->registeredModules.Count(), 2u);
    f.Change();
    EXPECT_EQ(a.Heard(), Calls{kHeard2});
    EXPECT_EQ(b.Heard(), Calls{kHeard2});
}

TEST(RegisteredModules, RegisterTakesOnlyAHostModule) {
    Program f;
    // A host object that is no ROCAlgo, for the last case; the others are a missing argument, an
    // integer and an object argument holding none.
    RIOObject plain;
    struct {
        std::initializer_list<Arg> args;
        const char* kind;
        std::vector<std::string> details;
    } cases[] = {
        {{}, "PepArgTypeException", {"PepSamplerProgram::Register", "RegisterModule", "11", "1"}},
        {{Arg(3)}, "PepArgTypeException", {"PepSamplerProgram::Register", "RegisterModule", "11", "1"}},
        {{Arg::Object(nullptr)}, "PepArgValueException", {"PepSamplerProgram::Register", "RegisterModule", "1"}},
        {{Arg::Object(&plain)}, "PepArgPTypeException", {"PepSamplerProgram::Register", "RIOObject", "ROCAlgo", "1"}},
    };
    for (auto& c : cases) {
        Reply r;
        Call(f.editor, "Register", c.args, r);
        EXPECT_EQ(r.Kind(), c.kind);
        EXPECT_EQ(r.Details(), c.details);
    }
    // None of the four failures left an entry behind.
    EXPECT_EQ(f.editor->registeredModules.Count(), 0u);
    Reply r;
    // The integer 1 does not pass for a bool, and the failed call leaves the setting as it was.
    Call(f.editor, "EnableRegisterCall", {Arg(1)}, r);
    EXPECT_EQ(r.Details(), (std::vector<std::string>{"PepSamplerProgram::EnableRegisterCall", "Enable", "4", "1"}));
    EXPECT_TRUE(f.editor->enableRegisterCall);
}

TEST(RegisteredModules, NoneOfTheThreeMethodsNeedsAProgram) {
    // The bare fixture, without the Create call that Program makes.
    EditorFixture f;
    Listener l;
    l.RegisterWith(f.editor);
    EXPECT_TRUE(f.BoolCall("EnableRegisterCall", {}));
    Reply r;
    Call(f.editor, "PrepareDelete", {}, r);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.value, nullptr);
    EXPECT_EQ(l.Heard(), Calls{"OnDeletingPrg(<PepSamplerProgram>)"});
}

TEST(RegisteredModules, SwitchedOffNothingIsSentAndDeadEntriesStay) {
    Program f;
    Listener l;
    l.RegisterWith(f.editor);
    auto* gone = new ROCAlgo;
    // Builds an entry that outlives its module: the list keeps the value while the object behind
    // it is deleted.
    ROCParam* value = new ROCParam(gone, nullptr);
    f.editor->registeredModules.Register(value);  // the list keeps a reference of its own
    deleteROCParam(value);
    delete gone;
    EXPECT_TRUE(f.BoolCall("EnableRegisterCall", {Arg::Bool(false)}));
    f.Change();
    EXPECT_EQ(l.Heard(), Calls{});
    // With the calls switched off no walk takes place, so the dead entry is not noticed.
    EXPECT_EQ(f.editor->registeredModules.Count(), 2u);
    // Only the notification is switched off; the change itself still marks the program.
    EXPECT_TRUE(f.editor->IsDirty());
    // The program's going is told all the same, and removes nobody.
    Reply r;
    Call(f.editor, "PrepareDelete", {}, r);
    EXPECT_EQ(l.Heard(), Calls{"OnDeletingPrg(<PepSamplerProgram>)"});
    EXPECT_EQ(f.editor->registeredModules.Count(), 2u);
    // False is the former setting, answered while the calls are switched on again.
    EXPECT_FALSE(f.BoolCall("EnableRegisterCall", {Arg::Bool(true)}));
    f.IntCall("PRGIntValue", {Arg(2), Arg(301)});
    EXPECT_EQ(l.Heard(), Calls{"OnProgramParameterChanged(<PepSamplerProgram>, 2, 301, -1, -1)"});
    // The first change sent after that finds the dead entry and drops it; the listener remains.
    EXPECT_EQ(f.editor->registeredModules.Count(), 1u);
}

TEST(RegisteredModules, ModulesWithoutAScriptObjectAreDroppedOnTheNextChange) {
    Program f;
    ROCAlgo bare;  // a host module the host made no script object for
    ROCParam value(&bare, nullptr);
    f.editor->registeredModules.Register(&value);
    // One reference is the test's and one the list's. The test's own keeps the count above zero,
    // which matters for a value that lives on the stack.
    EXPECT_EQ(value.RefCount(), 2);
    Listener l;
    l.RegisterWith(f.editor);
    f.Change();
    EXPECT_EQ(f.editor->registeredModules.Count(), 1u);
    EXPECT_EQ(value.RefCount(), 1);  // given back
    EXPECT_EQ(l.Heard(), Calls{kHeard2});
    // One entry is left, and it fits in a single block of ten nodes.
    EXPECT_EQ(f.editor->registeredModules.Plex().BlockCount(), 1u);
}

TEST(RegisteredModules, ListenersMayRegisterAndChangeFromInsideTheirCall) {
    Program f;
    Meddler meddler;
    meddler.editor = f.editor;
    Listener late, after;
    meddler.newcomer = late.module->Target();
    ROCParam meddlerValue(&meddler.module, nullptr);
    f.editor->registeredModules.Register(&meddlerValue);
    after.RegisterWith(f.editor);
    // The outer walk covers meddler and after. Inside it, meddler registers late and sets
    // parameter 4 to 9, which starts a second walk over all three modules before the first goes
    // on.
    f.Change();
    EXPECT_EQ(meddler.calls, 2);  // its own change reaches it too
    // The module that came in during the walk hears only the later change.
    EXPECT_EQ(late.Heard(), Calls{"OnProgramParameterChanged(<PepSamplerProgram>, 4, 9, -1, -1)"});
    // The nested change comes first: after is reached by the inner walk with (4, 9), and only then
    // by the outer one with (2, 300).
    EXPECT_EQ(after.Heard(), (Calls{"OnProgramParameterChanged(<PepSamplerProgram>, 4, 9, -1, -1)", kHeard2}));
    EXPECT_EQ(f.editor->registeredModules.Count(), 3u);
}

TEST(RegisteredModules, KeygroupAndZoneArePassedWhenGiven) {
    Program f;
    Listener l;
    l.RegisterWith(f.editor);
    ROCParam index(250), value(3), kg(1), zone(2);
    f.editor->NotifyParameterChanged(&index, &value, &kg, &zone);
    // Without the last argument, -1 takes its place.
    f.editor->NotifyParameterChanged(&index, &value, &kg);
    EXPECT_EQ(l.Heard(), (Calls{"OnProgramParameterChanged(<PepSamplerProgram>, 250, 3, 1, 2)",
                                "OnProgramParameterChanged(<PepSamplerProgram>, 250, 3, 1, -1)"}));
    EXPECT_EQ(index.RefCount(), 1);  // shared with the call and given back
}

TEST(RegisteredModules, TheEditorGivesBackEveryModuleWhenItGoes) {
    ROCAlgo bare;
    // Declared outside the block, so that its count can still be read once the editor has gone.
    ROCParam value(&bare, nullptr);
    {
        EditorFixture f;
        f.editor->registeredModules.Register(&value);
        EXPECT_EQ(value.RefCount(), 2);
    }
    EXPECT_EQ(value.RefCount(), 1);
}

}  // namespace
