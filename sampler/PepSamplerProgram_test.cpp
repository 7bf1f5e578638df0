/*
 * Exercises the sampler editor's script class through calls by method name, as a script would make
 * them: the layout of the method table, the lookup, the errors and the methods that handle the
 * program. The Tables environment runs the class set-up before the first test, since the table
 * that the calls rely on is filled there. Each test builds its own EditorFixture, which starts
 * without a program, so tests that need one call Create first. Answers come back converted, or as
 * a Reply when the error kind and details matter, and some tests also inspect the akaiProgram
 * directly.
 */
#include "sampler/PepSamplerProgram.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/akai/akaiProgram.h"
#include "platform/base/objects/RIOObject.h"
#include "platform/riff/OutsideTool.h"
#include "plugin/core/script/ExitHandlers.h"
#include "sampler/SamplerTestCalls.h"

namespace {

using namespace sampler_test;

// The class set-up, once for this program; its exit handlers run at the end.
class Tables : public ::testing::Environment {
    void SetUp() override { PepSamplerProgram::SetUp(); }
    void TearDown() override { PluginExitHandlers().RunAll(); }
};
::testing::Environment* const kTables = ::testing::AddGlobalTestEnvironment(new Tables);

TEST(SamplerMethodTable, RowsStandInTheirPlaces) {
    EditorFixture f;
    const PepFuncInfo* t = f.editor->GetMethodTable();
    // Samples positions across the table: a row added or dropped in the middle shifts the later
    // names and fails here with the row number.
    struct {
        size_t row;
        const char* name;
    } spots[] = {{0, "Dirty"},          {4, "Create"},           {5, "Register"},
                 {11, "GetSFPresetArray"}, {16, "PrepareDelete"}, {24, "PitchDataCalcSamples"},
                 {32, "FileName"},       {39, "EnableRegisterCall"}, {46, "IsLocked"},
                 {47, "PRGname"},        {51, "PRGprority"},      {91, "PRGmasterDetune"},
                 {122, "PRGextTriggerThreshold"}, {123, "PRGmute"}, {126, "PRGtmMidiChannel"},
                 {127, "KGlowKey"},      {152, "KGenv3VelFilter"}, {197, "KGfilterResonanceModGain"},
                 {198, "ZoneconstantPitch"}, {201, "Zonename"},   {214, "ZoneFormantOffset"},
                 {215, "Samplekey"},     {227, "SampleCreate"},   {251, "SampleLock"},
                 {259, "SampleMemory"},  {260, "PRGIntValue"},    {268, "ModulationSource"},
                 {275, "SampleCompare"}, {276, "DravoKGreverb"},  {286, "DravoPRGstop_before_run"},
                 {294, "DravoPRGfilter_default"}};
    for (auto& s : spots) EXPECT_STREQ(t[s.row].name, s.name) << s.row;
    // Equal names collapse in the set, so its size reaches kMethodCount only when no two rows
    // share a name.
    std::set<std::string> names;
    for (size_t row = 0; row < PepSamplerProgram::kMethodCount; ++row) {
        ASSERT_NE(t[row].name, nullptr) << row;
        names.insert(t[row].name);
        EXPECT_NE(t[row].function, nullptr) << row;
        EXPECT_EQ(t[row].flags, 1u);
        EXPECT_EQ(t[row].firstIndex, 0xFFFF);
        EXPECT_EQ(t[row].secondIndex, 0xFFFF);
    }
    EXPECT_EQ(names.size(), PepSamplerProgram::kMethodCount);
    // Index kMethodCount is still inside the table: the end row with a null name stands there.
    EXPECT_EQ(t[PepSamplerProgram::kMethodCount].name, nullptr);
    EXPECT_EQ(f.editor->GetSecondTable()[0].name, nullptr);
    const PepDllRegisterClass& record = PepSamplerProgram::Record();
    EXPECT_STREQ(record.className, "PepSamplerProgram");
    EXPECT_STREQ(record.baseClassName, "PepDisplayObject");
    EXPECT_EQ(record.flags, 0x10001u);
    EXPECT_EQ(record.reserved, 0u);
}

TEST(SamplerScriptClass, TheClassAnswersItsNamesAndFindsMethodsByExactName) {
    EditorFixture f;
    EXPECT_STREQ(f.editor->ClassName(), "PepSamplerProgram");
    EXPECT_STREQ(f.editor->BaseClassName(), "PepDisplayObject");
    EXPECT_FALSE(f.editor->isTemp());
    EXPECT_EQ(f.editor->Owner(), f.owner);
    // Two calls must give the same pointer, as the hash table is built once and kept.
    EXPECT_EQ(f.editor->GetHashTable(), f.editor->GetHashTable());
    ASSERT_TRUE(f.BoolCall("Create", {Arg::Object(nullptr)}));
    // The row's own name, as the table spells it, finds it.
    EXPECT_EQ(f.IntCall("PRGprority", {}), 1);
    // r is the reply to a name that exists. PRGpriority is not a row, so its lookup has to fail
    // with details that differ from r's.
    Reply r;
    Call(f.editor, "PRGprority", {}, r);
    Reply missing;
    Call(f.editor, "PRGpriority", {}, missing);
    EXPECT_NE(missing.code, 0);
    EXPECT_NE(missing.Details(), r.Details());
}

TEST(SamplerScriptClass, NoProgramIsReportedBeforeArgumentErrors) {
    EditorFixture f;
    struct {
        const char* method;
        std::initializer_list<Arg> args;
    } cases[] = {
        {"Write", {Arg(5), Arg("x")}},     {"FileName", {Arg(1)}},         {"SetUniqueFilePath", {}},
        {"PRGmute", {Arg("loud")}},        {"PRGtmMidiChannel", {Arg("a")}}, {"KGlowKey", {Arg("k")}},
        {"SampleCreate", {}},              {"DravoPRGfilter_default", {Arg("z")}},
    };
    // No Create has run, and several cases also carry arguments of the wrong type. The same
    // message for all of them shows that the program test comes before the arguments are read.
    for (auto& c : cases) {
        Reply r;
        Call(f.editor, c.method, c.args, r);
        EXPECT_NE(r.code, 0) << c.method;
        EXPECT_EQ(r.Kind(), "PepException") << c.method;
        EXPECT_EQ(r.Details(), std::vector<std::string>{"PepSamplerProgram::" + std::string(c.method) +
                                                        ": No program loaded. Method can not execute!"});
    }
}

TEST(SamplerScriptClass, WrongArgumentsNameTheArgumentAndChangeNothing) {
    EditorFixture f;
    ASSERT_TRUE(f.BoolCall("Create", {Arg::Object(nullptr)}));
    // Kept to show that a refused call, even a Read or Create that would replace the program,
    // leaves the same one loaded.
    akaiProgram* held = f.editor->Program();
    // A host object with no sampler editor behind it: it passes as an object but is refused for
    // its kind, hence the different exception in that case.
    RIOObject plain;
    struct {
        const char* method;
        std::initializer_list<Arg> args;
        const char* kind;
        // The first string is the method and the last the argument's position counted from 1: a
        // wrong third argument of Read ends in "3".
        std::vector<std::string> details;
    } cases[] = {
        {"Read", {}, "PepArgTypeException", {"PepSamplerProgram::Read", "PrgName", "5", "1"}},
        {"Read", {Arg("p"), Arg("1")}, "PepArgTypeException", {"PepSamplerProgram::Read", "LoadSmpl", "1", "2"}},
        {"Read", {Arg("p"), Arg(1), Arg("3")}, "PepArgTypeException", {"PepSamplerProgram::Read", "MC", "1", "3"}},
        {"Find", {Arg("p"), Arg::Bool(true)}, "PepArgTypeException", {"PepSamplerProgram::Find", "MC", "1", "2"}},
        {"Create", {Arg(3)}, "PepArgTypeException", {"PepSamplerProgram::Create", "ProgramToCopy", "11", "1"}},
        {"Create", {Arg::Object(&plain)}, "PepArgPTypeException", {"PepSamplerProgram::Create", "RIOObject", "ROCAlgo", "1"}},
        {"Create", {Arg::Object(nullptr), Arg(1)}, "PepArgTypeException", {"PepSamplerProgram::Create", "CopySamples", "4", "2"}},
        {"Write", {Arg(1)}, "PepArgTypeException", {"PepSamplerProgram::Write", "PrgPath", "5", "1"}},
        {"Write", {Arg(""), Arg("m")}, "PepArgTypeException", {"PepSamplerProgram::Write", "WriteMode", "1", "2"}},
        {"Dirty", {Arg(1)}, "PepArgTypeException", {"PepSamplerProgram::Dirty", "NewDirty", "4", "1"}},
        {"PRGsolo", {Arg("s")}, "PepArgTypeException", {"PepSamplerProgram::PRGsolo", "Solo", "1", "1"}},
        {"PRGtmmute", {Arg("s")}, "PepArgTypeException", {"PepSamplerProgram::PRGtmmute", "Mute", "1", "1"}},
        {"PRGtmMidiChannel", {Arg("s")}, "PepArgTypeException", {"PepSamplerProgram::PRGtmMidiChannel", "MidiChannel", "1", "1"}},
    };
    for (auto& c : cases) {
        Reply r;
        Call(f.editor, c.method, c.args, r);
        EXPECT_NE(r.code, 0) << c.method;
        EXPECT_EQ(r.Kind(), c.kind) << c.method;
        EXPECT_EQ(r.Details(), c.details) << c.method;
        EXPECT_EQ(f.editor->Program(), held) << c.method;
    }
}

TEST(SamplerScriptClass, ReadFindAndWriteThroughScripts) {
    EditorFixture f;
    // A file that cannot be read is an ordinary false answer, and the editor stays without a
    // program; Write without a program raises an exception instead.
    EXPECT_FALSE(f.BoolCall("Read", {Arg((outside_tool::Dir() + "/missing.akp").c_str())}));
    EXPECT_FALSE(f.BoolCall("IsValid", {}));
    Reply r;
    Call(f.editor, "Write", {}, r);
    EXPECT_EQ(r.Kind(), "PepException");

    ASSERT_TRUE(f.BoolCall("Create", {Arg::Object(nullptr)}));
    std::string path = outside_tool::Dir() + "/script.akp";
    // As a setter, FileName answers the name from before the change, so the new path shows only in
    // the next call.
    EXPECT_EQ(f.TextCall("FileName", {Arg(path.c_str())}), "");
    EXPECT_EQ(f.TextCall("FileName", {}), path);
    // The answer is again the state before the call: the program was unchanged until now and is
    // marked changed by it.
    EXPECT_FALSE(f.BoolCall("Dirty", {Arg::Bool(true)}));
    EXPECT_TRUE(f.BoolCall("Write", {Arg("")}));
    // A successful Write clears the changed mark. The file went to the path set through FileName,
    // which is where g reads it below.
    EXPECT_FALSE(f.BoolCall("Dirty", {}));
    EXPECT_FALSE(f.BoolCall("Write", {Arg(""), Arg(12)}));  // a mode the library refuses

    EditorFixture g;
    ASSERT_TRUE(g.BoolCall("Read", {Arg(path.c_str()), Arg(0), Arg(-1)}));
    EXPECT_EQ(g.editor->GetMidiChannel(), -1);
    // Channel -1 stands for all channels and is held as a mask with all 32 bits set.
    EXPECT_EQ(g.editor->Program()->channelMask, 0xFFFFFFFFu);
    // A wrong "MC" leaves the program in place.
    akaiProgram* held = g.editor->Program();
    // The arguments have to be checked before the old program is let go, or the failed Find would
    // leave the editor with another program or none.
    Reply bad;
    Call(g.editor, "Find", {Arg("NEW PROGRAM"), Arg("x")}, bad);
    EXPECT_EQ(bad.Kind(), "PepArgTypeException");
    EXPECT_EQ(g.editor->Program(), held);
    EXPECT_TRUE(g.BoolCall("Find", {Arg(path.c_str()), Arg(2)}));
    EXPECT_FALSE(g.BoolCall("IsLocked", {}));
    std::string unique = g.TextCall("SetUniqueFilePath", {});
    EXPECT_EQ(g.TextCall("FileName", {}), unique);
}

TEST(SamplerScriptClass, CreateCopiesTheProgramOfTheEditorBehindAnObject) {
    EditorFixture a, b;
    ASSERT_TRUE(b.BoolCall("Create", {Arg::Object(a.owner)}));  // a has no program yet: defaults
    EXPECT_EQ(b.editor->Program()->keyGroupCount, 1);
    ASSERT_TRUE(a.BoolCall("Create", {Arg::Object(nullptr)}));
    // A second keygroup and channel 4 make this program differ from the defaults seen above, so a
    // real copy can be told from a fresh program.
    a.editor->Program()->newKeyGroup(1, nullptr, 0);
    a.editor->SetMidiChannel(4);
    // Passing false for CopySamples still copies the keygroups and the channel.
    ASSERT_TRUE(b.BoolCall("Create", {Arg::Object(a.owner), Arg::Bool(false)}));
    EXPECT_EQ(b.editor->Program()->keyGroupCount, 2);
    EXPECT_EQ(b.editor->GetMidiChannel(), 4);
    // Its own object as the source.
    ASSERT_TRUE(a.BoolCall("Create", {Arg::Object(a.owner)}));
    // Here the source is the program being replaced, so it must be copied before it is released;
    // the count of 2 and channel 4 would otherwise be lost.
    EXPECT_EQ(a.editor->Program()->keyGroupCount, 2);
    EXPECT_EQ(a.editor->GetMidiChannel(), 4);
    // An editor that the host made without a host object, named by its value.
    PepSamplerProgram* loose = EditorFixture::Make(nullptr);
    {
        ROCParams args;
        // The value holds no object but names a's script object itself, the case where
        // EditorBehind falls back to Dispatch().
        args.AddTail(new ROCParam(static_cast<RIOObject*>(nullptr), a.editor));
        Reply r;
        ASSERT_EQ(loose->CallFunctionIndirect("Create", &args, &r.value), 0);
        EXPECT_TRUE(r.value->Bool());
        EXPECT_EQ(loose->Program()->keyGroupCount, 2);
    }
    // No fixture looks after this editor, so its host reference is dropped by hand, once the
    // arguments and the reply are gone.
    loose->DropHostRef();
}

TEST(SamplerScriptClass, PlayBytesAndTheMaskAreGetterAndSetterInOne) {
    EditorFixture f;
    ASSERT_TRUE(f.BoolCall("Create", {Arg::Object(nullptr)}));
    akaiProgram* p = f.editor->Program();
    p->mute = 9;
    // The setter answers the old value, 9, and stores only the low byte: 256 is 0x100, which
    // leaves 0.
    EXPECT_EQ(f.IntCall("PRGmute", {Arg(256)}), 9);
    EXPECT_EQ(p->mute, 0);
    EXPECT_EQ(f.IntCall("PRGsolo", {Arg(3)}), 0);
    EXPECT_EQ(f.IntCall("PRGsolo", {}), 3);
    EXPECT_EQ(f.IntCall("PRGtmmute", {Arg(-1)}), 0);
    // The low byte of -1 is 255.
    EXPECT_EQ(p->tmMute, 255);
    // Changing the play flags does not mark the program as changed.
    EXPECT_FALSE(f.editor->IsDirty());
    f.editor->SetMidiChannel(1);
    // The method deals in the mask, not in a channel number: channel 1 is bit 1, so the old value
    // is 1 << 1 = 2.
    EXPECT_EQ(f.IntCall("PRGtmMidiChannel", {Arg(0)}), 2);
    EXPECT_EQ(p->channelMask, 0u);
    f.editor->SetMidiChannel(1);
    EXPECT_EQ(f.IntCall("PRGtmMidiChannel", {}), 2);
    f.editor->SetMidiChannel(-1);
    // All 32 bits set read as a signed integer give -1.
    EXPECT_EQ(f.IntCall("PRGtmMidiChannel", {}), -1);
}

TEST(SamplerScriptClass, DirtyCountsChangedZoneSamples) {
    EditorFixture f;
    ASSERT_TRUE(f.BoolCall("Create", {Arg::Object(nullptr)}));
    genericSample* s = newSample();
    s->create(kSampleTypeWav, 1);
    // Only the sample is marked here, to separate its mark from the program's own.
    s->dirty = 1;
    f.editor->Program()->setSample(s, 0, 1);
    EXPECT_TRUE(f.BoolCall("Dirty", {Arg::Bool(false)}));
    // The program's own mark was cleared by the call before, yet the answer stays true because a
    // changed sample in a zone counts too. IsDirty looks at the program alone, and clearing leaves
    // the sample's mark at 1.
    EXPECT_TRUE(f.BoolCall("Dirty", {}));
    EXPECT_FALSE(f.editor->IsDirty());
    EXPECT_EQ(s->dirty, 1);
}

}  // namespace
