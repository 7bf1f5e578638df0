/*
 * Checks how output numbers turn into text and back, how a zone's output is worked out from the
 * program's, and the script calls for the limit and the memory figures. Most tests set the public
 * limit of the editor directly, then compare both the answer and the bytes or text left behind. A
 * listener records the notifications, so the tests see their order as well as their values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/akai/akaiProgram.h"
#include "platform/hvwindows/hvMemory.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/SamplerTestCalls.h"

namespace {

using namespace sampler_test;
using Calls = std::vector<std::string>;

// Adds a newly created program to the plain fixture, for the tests that read or write keygroups.
struct Program : EditorFixture {
    Program() { EXPECT_TRUE(BoolCall("Create", {Arg::Object(nullptr)})); }
};

TEST(IndyOutputs, ParsingAnOutputTextFollowsTheLimit) {
    Program f;
    // Each row gives the limit, the text, the answer and the text afterwards. The text changes
    // only for "Off" or a number above the limit, so "258" stays although it is read as output 1.
    // "128" is the highest number not taken as off, since 127 still fits a signed byte.
    struct {
        int32_t limit;
        const char* text;
        int answer;
        const char* rewritten;
    } cases[] = {
        {8, "3", 2, "3"},      {8, "12", 7, "8"},   {8, "0", 255, "Off"},  {8, "Off", 255, "Off"},
        {8, "", 0, ""},        {8, "8", 7, "8"},    {8, "9", 7, "8"},      {8, "258", 1, "258"},
        {8, "200", 255, "Off"}, {8, "2 o", 255, "Off"}, {8, "x", 255, "Off"}, {8, "129", 255, "Off"},
        {8, "128", 7, "8"},    {0, "3", 255, "0"},  {0, "", 255, "0"},     {0, "0", 255, "Off"},
        {0, "200", 255, "Off"}, {1, "1", 0, "1"},   {1, "5", 0, "1"},
    };
    for (auto& c : cases) {
        f.editor->maxIndyOut = c.limit;
        std::string text = c.text;
        EXPECT_EQ(f.editor->ParseIndyOutText(text), c.answer) << c.limit << " '" << c.text << "'";
        EXPECT_EQ(text, c.rewritten) << c.limit << " '" << c.text << "'";
    }
    // The script parameter itself is rewritten, not just a copy of its text.
    ROCParam value("12");
    f.editor->maxIndyOut = 8;
    EXPECT_EQ(f.editor->ParseIndyOutText(&value), 7);
    EXPECT_STREQ(value.String(), "8");
}

TEST(IndyOutputs, OutputTexts) {
    EXPECT_EQ(PepSamplerProgram::IndyOutText(0), "1");
    EXPECT_EQ(PepSamplerProgram::IndyOutText(6), "7");
    EXPECT_EQ(PepSamplerProgram::IndyOutText(127), "128");
    EXPECT_EQ(PepSamplerProgram::IndyOutText(-1), "Off");
    EXPECT_EQ(PepSamplerProgram::IndyOutText(-128), "Off");
}

TEST(IndyOutputs, AZonesOutputIsItsOffsetFromTheProgramsOutput) {
    Program f;
    Listener l;
    l.RegisterWith(f.editor);
    akaiKeyGroup* kg = f.editor->Program()->keyGroup(0);
    f.editor->Program()->hdr.set8(akaiHdr::IndyOutput, 4);
    kg->set8(akaiKg::OutOffset + 2, 2);
    f.editor->maxIndyOut = 8;
    // 4 + 2 = 6, below the limit of 8 and shown as "7". With a limit of 6 the same bytes give off,
    // as the limit itself is excluded.
    EXPECT_EQ(f.editor->GetZoneIndyOut(0, 2), 6);
    EXPECT_EQ(PepSamplerProgram::IndyOutText(static_cast<int8_t>(f.editor->GetZoneIndyOut(0, 2))), "7");
    f.editor->maxIndyOut = 6;
    EXPECT_EQ(f.editor->GetZoneIndyOut(0, 2), 255);
    EXPECT_EQ(PepSamplerProgram::IndyOutText(static_cast<int8_t>(f.editor->GetZoneIndyOut(0, 2))), "Off");

    f.editor->SetZoneIndyOut(0, 1, 1);
    // 1 - 4 = -3, held in the byte as 253.
    EXPECT_EQ(kg->u8(akaiKg::OutOffset + 1), 253);
    EXPECT_EQ(f.editor->GetZoneIndyOut(0, 1), 1);
    EXPECT_EQ(l.Heard(), (Calls{"OnProgramParameterChanged(<PepSamplerProgram>, 201, 1, -1, -1)",
                                "OnProgramParameterChanged(<PepSamplerProgram>, 230, 1, -1, -1)"}));
    f.editor->SetProgramIndyOut(-1);
    EXPECT_EQ(f.editor->GetProgramIndyOut(), 255);
    // Holds just the calls since the last look, so Heard must empty its list each time.
    EXPECT_EQ(l.Heard(), (Calls{"OnProgramParameterChanged(<PepSamplerProgram>, 10, -1, -1, -1)",
                                "OnProgramParameterChanged(<PepSamplerProgram>, 230, -1, -1, -1)"}));
    // Outside the keygroups and zones nothing is read or written.
    EXPECT_EQ(f.editor->GetZoneIndyOut(1, 0), 255);
    EXPECT_EQ(f.editor->GetZoneIndyOut(0, 4), 255);
    f.editor->SetZoneIndyOut(-1, 0, 3);
    f.editor->SetZoneIndyOut(0, 4, 3);
    EXPECT_EQ(l.Heard(), Calls{});
    // Covers the successful setters above too: they tell listeners but leave the editor clean.
    EXPECT_FALSE(f.editor->IsDirty());
}

TEST(IndyOutputs, TheLimitAndTheMemoryFiguresNeedNoProgram) {
    EditorFixture f;
    EXPECT_EQ(f.IntCall("MaxIndyOut", {Arg(8)}), 0);
    EXPECT_EQ(f.IntCall("MaxIndyOut", {}), 8);
    Reply r;
    // A string is refused with an error and the limit of 8 stays in force.
    Call(f.editor, "MaxIndyOut", {Arg("9")}, r);
    EXPECT_EQ(r.Details(), (std::vector<std::string>{"PepSamplerProgram::MaxIndyOut", "NewMaxIndyOut", "1", "1"}));
    EXPECT_EQ(f.editor->maxIndyOut, 8);
    EXPECT_EQ(f.IntCall("GetTotalPhysicalMemory", {}), hvGetTotalPhysicalMemory());
    EXPECT_EQ(f.IntCall("GetLockedMemory", {}), hvGetLockedMemory());

    EditorFixture g;
    ASSERT_TRUE(g.BoolCall("Create", {Arg::Object(nullptr)}));
    // One locked and one unlocked program make the two totals differ. The calls go through an
    // editor that has no program, so the figures are not those of its own.
    lockAkaiProgram(g.editor->Program());
    EditorFixture h;
    ASSERT_TRUE(h.BoolCall("Create", {Arg::Object(nullptr)}));
    int32_t locked = getTotalLockedMem();
    EXPECT_GT(locked, 0);
    EXPECT_GT(getTotalMem(), locked);
    EXPECT_EQ(f.IntCall("GetUsedPhysicalMemory", {}), locked);
    EXPECT_EQ(f.IntCall("GetUsedPhysicalMemory", {Arg::Bool(true)}), locked);
    EXPECT_EQ(f.IntCall("GetUsedPhysicalMemory", {Arg::Bool(false)}), getTotalMem());
    Call(f.editor, "GetUsedPhysicalMemory", {Arg(0)}, r);
    EXPECT_EQ(r.Details(), (std::vector<std::string>{"PepSamplerProgram::GetUsedPhysicalMemory", "Locked", "4", "1"}));
    // Unlocked again so that this program does not stay in the locked total after the test.
    unlockAkaiProgram(g.editor->Program());
}

}  // namespace
