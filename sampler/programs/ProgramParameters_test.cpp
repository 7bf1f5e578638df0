/*
 * Runs the parameter numbers through the script methods PRGIntValue and PRGStringValue on a newly
 * created program, and checks the answers against the program's bytes, the dirty flag and the
 * notifications heard. Program supplies the editor and short calls for both forms, while a
 * Listener collects notifications as text, which Changed spells out for comparison. Many tests
 * walk a table of cases on a single program, so a row often starts from what the row before left
 * behind and their order matters. The two memory helpers are also tested directly.
 */
#include "sampler/programs/ProgramParameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/akai/akaiProgram.h"
#include "platform/hvwindows/hvMemory.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/editor/SamplerSettings.h"
#include "sampler/SamplerTestCalls.h"

namespace {

using namespace sampler_test;
using Calls = std::vector<std::string>;

// The exact text a Listener records for one parameter notification. Program parameters carry -1 in
// both trailing positions.
std::string Changed(int number, int value) {
    return "OnProgramParameterChanged(<PepSamplerProgram>, " + std::to_string(number) + ", " + std::to_string(value) +
           ", -1, -1)";
}

// How each program number reads what was stored in it: the field's width and
// signedness, as the program's parameter list lays them down.
enum Width { kNone, kU8, kI8, kI16, kChannel, kOutput, kCount, kStat };
// A second statement of the widths, kept apart from the table under test so that a wrong kind
// there shows up as a mismatch. A number added to that table must be entered here too.
Width WidthOf(int n) {
    static const std::vector<int> i8 = {9, 13, 15, 16, 17, 25, 33, 34, 35, 44, 46, 55, 56, 57, 61, 62};
    if (n == 3) return kChannel;
    if (n == 10) return kOutput;
    if (n == 18) return kI16;
    if (n == 21) return kCount;
    if (n >= 90 && n <= 95) return kStat;
    // 45 counts as having no field because only its text form reaches the detune bytes.
    if (n < 2 || n > 95 || n == 45 || (n >= 77 && n <= 79) || (n >= 83 && n <= 89)) return kNone;
    for (int s : i8)
        if (s == n) return kI8;
    return kU8;
}

struct Program : EditorFixture {
    // Uses EXPECT, since the ASSERT macros return from the function and cannot be used in a
    // constructor.
    Program() { EXPECT_TRUE(BoolCall("Create", {Arg::Object(nullptr)})); }
    akaiProgram* P() { return editor->Program(); }
    int Int(int n) { return IntCall("PRGIntValue", {Arg(n)}); }
    int Set(int n, int v) { return IntCall("PRGIntValue", {Arg(n), Arg(v)}); }
    std::string Text(int n) { return TextCall("PRGStringValue", {Arg(n)}); }
    // Sets a text and answers the old text; *rewritten receives the argument after the call.
    std::string SetText(int n, const char* text, std::string* rewritten = nullptr) {
        // Builds the arguments by hand because the method rewrites the second one in place, and
        // the tests need to look at it after the call.
        ROCParams args;
        args.AddTail(newROCParam(n));
        args.AddTail(newROCParam(text));
        ROCParam* result = nullptr;
        EXPECT_EQ(editor->CallFunctionIndirect("PRGStringValue", &args, &result), 0);
        if (rewritten) *rewritten = args.Arg(2)->String();
        // A missing result becomes "?", which matches no expected text and so fails the
        // comparison.
        std::string answer = result ? result->String() : "?";
        deleteROCParam(result);
        return answer;
    }
};

// Stores all numbers first and reads them only afterwards, so two numbers sharing a byte would
// show as one overwriting the other.
TEST(ProgramParameters, EveryNumberReadsBackWhatWasStoredInItsOwnField) {
    Program f;
    const int outside[] = {-7, 0, 1, 96, 150};
    auto stored = [](int n) {
        switch (WidthOf(n)) {
            // Stays within a byte, as the highest such number, 82, gives 182. From 28 on the value
            // exceeds 127, so a field read as signed by mistake would come out negative.
            case kU8: return n + 100;   // distinct per number
            case kI8: return -n;
            case kI16: return -1800;
            case kChannel: return 5;
            case kOutput: return 3;
            // The new program holds one keygroup, so 1 is a count the store accepts.
            case kCount: return 1;
            default: return 7;
        }
    };
    for (int n = 2; n <= 95; ++n) f.Set(n, stored(n));
    for (int n : outside) f.Set(n, 7);
    for (int n = 2; n <= 95; ++n) {
        Width w = WidthOf(n);
        // Statistics are left out because they report memory in use and not the 7 that was passed.
        if (w == kStat) continue;
        EXPECT_EQ(f.Int(n), w == kNone ? -1 : stored(n)) << n;
    }
    for (int n : outside) EXPECT_EQ(f.Int(n), -1) << n;
    // Where some of them lie.
    EXPECT_EQ(f.P()->hdr.u8(akaiHdr::MidiProg), 102);
    EXPECT_EQ(f.P()->hdr.i16(akaiHdr::Tune), -1800);
    EXPECT_EQ(f.P()->hdr.i8(akaiHdr::IndyOutput), 3);
    EXPECT_EQ(f.P()->hdr.u8(akaiHdr::MidiChannel), 5);
    // 76 + 100, as stored above; the lines below follow the same sum with 65, 80 and 82.
    EXPECT_EQ(f.P()->hdr.u8(akaiHdr::ExtTriggerThreshold), 176);
    EXPECT_EQ(f.P()->hdr.u8(akaiHdr::AmpModSel3), 165);
    EXPECT_EQ(f.P()->mute, 180);
    EXPECT_EQ(f.P()->tmMute, 182);
    EXPECT_EQ(f.editor->GetMidiChannel(), 5);
}

// The expected readings follow from the width: 300 - 256 = 44, 251 - 256 = -5, 70000 - 65536 =
// 4464. -32769 has the low 16 bits 0x7FFF, which read as 32767, and 0x1FE keeps 0xFE, which is -2.
TEST(ProgramParameters, ValuesBeyondAFieldKeepItsLowBits) {
    Program f;
    struct {
        int number, value, reads;
    } cases[] = {{2, 300, 44}, {13, 251, -5}, {18, 70000, 4464}, {18, -32769, 32767},
                 {9, 128, -128}, {80, 511, 255}, {10, 0x1FE, -2}};
    for (auto& c : cases) {
        f.Set(c.number, c.value);
        EXPECT_EQ(f.Int(c.number), c.reads) << c.number;
    }
}

TEST(ProgramParameters, TheChangeRuleComparesTheFullValue) {
    Program f;
    Listener l;
    l.RegisterWith(f.editor);
    // Written straight into the block, so these starting values cause neither a notification nor a
    // dirty flag.
    f.P()->hdr.set8(akaiHdr::StereoPan, 0xFB);  // -5
    f.P()->hdr.set8(akaiHdr::MidiProg, 44);
    struct {
        int number, value, answer;
        bool dirty;
        Calls heard;
    } cases[] = {
        {13, -5, -5, false, {}},
        {13, 251, -5, true, {Changed(13, 251)}},  // same byte, another value
        {2, 300, 44, true, {Changed(2, 300)}},
        {2, 44, 44, false, {}},
        {78, 7, -1, true, {Changed(78, 7)}},  // no field: nothing stored, still a change
        {78, -1, -1, false, {}},
        {150, 7, -1, true, {Changed(150, 7)}},
        {90, 0, 0, false, {}},
        {90, 5, 0, true, {Changed(90, 5)}},
    };
    for (auto& c : cases) {
        // Cleared for each row so that the flag speaks for that row alone. Heard likewise returns
        // only what arrived since it was last asked.
        f.editor->SetDirty(false);
        EXPECT_EQ(f.Set(c.number, c.value), c.answer) << c.number << "=" << c.value;
        EXPECT_EQ(f.editor->IsDirty(), c.dirty) << c.number << "=" << c.value;
        EXPECT_EQ(l.Heard(), c.heard) << c.number << "=" << c.value;
    }
    EXPECT_EQ(f.Int(13), -5);
    // 44 is what remains of the 300 stored earlier; setting 44 afterwards was therefore no change.
    EXPECT_EQ(f.Int(2), 44);
    EXPECT_EQ(f.Int(90), 0);
}

// The output operation sends its own notifications under 10 and 230 with the stored byte. The
// change rule then adds a third carrying the full value, because 0x104 differs from the old answer
// of -1.
TEST(ProgramParameters, TheOutputNumberNotifiesThroughTheOutputOperationFirst) {
    Program f;
    Listener l;
    l.RegisterWith(f.editor);
    f.editor->SetDirty(false);
    EXPECT_EQ(f.Set(10, 0x104), -1);  // the low byte, 4, is stored
    EXPECT_EQ(l.Heard(), (Calls{Changed(10, 4), Changed(230, 4), Changed(10, 0x104)}));
    EXPECT_TRUE(f.editor->IsDirty());
    f.editor->SetDirty(false);
    EXPECT_EQ(f.Set(10, 4), 4);  // the same output: only the operation's own two
    EXPECT_EQ(l.Heard(), (Calls{Changed(10, 4), Changed(230, 4)}));
    // The dirty flag comes from the change rule, not from the output operation, so setting the
    // same output leaves it clear.
    EXPECT_FALSE(f.editor->IsDirty());
}

TEST(ProgramParameters, TheChannelAndTheKeygroupCountStoreOnlyWhatTheyCanHold) {
    Program f;
    // These two join the keygroup the new program already has, which is why the first count
    // answered below is 3.
    f.P()->newKeyGroup(1, nullptr, 0);
    f.P()->newKeyGroup(2, nullptr, 0);
    EXPECT_EQ(f.Set(3, 40), 0);  // beyond channel 32: stays
    EXPECT_EQ(f.Int(3), 0);
    EXPECT_EQ(f.Set(3, -9), 0);
    // A negative channel means all channels: it reads as -1 whatever negative number was given,
    // and every bit of the mask is set.
    EXPECT_EQ(f.Int(3), -1);
    EXPECT_EQ(f.P()->channelMask, 0xFFFFFFFFu);
    EXPECT_EQ(f.Set(21, 2), 3);
    EXPECT_EQ(f.P()->keyGroupCount, 2);
    EXPECT_EQ(f.P()->hdr.u8(akaiHdr::KeyGroupCount), 2);
    f.editor->SetDirty(false);
    // Only three records exist, so 4 is the first count refused.
    for (int beyond : {4, 300, -1}) {
        EXPECT_EQ(f.Set(21, beyond), 2) << beyond;  // no count that names missing records
        EXPECT_EQ(f.P()->keyGroupCount, 2) << beyond;
    }
    EXPECT_TRUE(f.editor->IsDirty());  // the change rule still holds
    // Lowering the count to 2 left the third record in place, so 3 is accepted again.
    EXPECT_EQ(f.Set(21, 3), 2);
    EXPECT_EQ(f.P()->keyGroupCount, 3);
    EXPECT_EQ(f.Set(21, 0), 3);
    EXPECT_EQ(f.P()->keyGroupCount, 0);
}

// The rows form a chain: each expected answer is the text the earlier rows left for that number.
// Where nothing matches, the argument stays as given, though the field may still change, as "none"
// does for 4.
TEST(ProgramParameters, TextsOfTheNamedValues) {
    Program f;
    std::string arg;
    struct {
        int number;
        const char* text;
        const char* answer;   // the text before
        const char* rewritten;
        const char* after;    // the text read next
    } cases[] = {
        {1, "A NAME OF TWENTY CHR", "NEW PROGRAM", "A NAME OF TW", "A NAME OF TW"},
        {1, "short", "A NAME OF TW", "short", "short"},
        {3, "16", "1", "16", "16"},
        {3, "33", "16", "16", "16"},
        {3, "zero", "16", "Omni", "Omni"},
        {4, "8", "32", "8", "8"},
        {4, "none", "8", "none", "256"},
        {5, "ho", "Norm", "Hold", "Hold"},
        {5, "", "Hold", "", ""},
        {6, "QUIET", "Oldest", "Quietest", "Quietest"},
        {6, "xyz", "Quietest", "xyz", "Quietest"},
        {6, "old", "Quietest", "Oldest", "Oldest"},
        {24, "held", "Normal", "Held", "Held"},
        {24, "xyz", "Held", "xyz", "Held"},
        {24, "n", "Held", "Normal", "Normal"},
        {26, "s", "Triangle", "Sawtooth", "Sawtooth"},
        {43, "RAND", "Triangle", "Random", "Random"},
        {43, "", "Random", "", ""},
        {2, "9", "", "9", ""},  // no text form: ignored
    };
    for (auto& c : cases) {
        EXPECT_EQ(f.SetText(c.number, c.text, &arg), c.answer) << c.number << " " << c.text;
        EXPECT_EQ(arg, c.rewritten) << c.number << " " << c.text;
        EXPECT_EQ(f.Text(c.number), c.after) << c.number << " " << c.text;
    }
    // From the row "none": no digits give 0, and 0 - 1 keeps the low byte 255.
    EXPECT_EQ(f.P()->hdr.u8(akaiHdr::Poly), 255);
    EXPECT_EQ(f.P()->hdr.u8(akaiHdr::Priority), 255);
    EXPECT_EQ(f.Int(2), 0);
    char name[13] = {};
    std::memcpy(name, f.P()->hdr.bytes + akaiHdr::Name, 12);
    // The length is given explicitly so the zeros take part in the comparison: a shorter name must
    // clear the rest of the longer one before it.
    EXPECT_EQ(std::string(name, 12), std::string("short\0\0\0\0\0\0\0", 12));
    // These text cases write their fields directly and bypass the change rule, so none of them
    // marks the program changed.
    EXPECT_FALSE(f.editor->IsDirty());
}

TEST(ProgramParameters, MasterDetuneTextStaysWithinItsThirteenBytes) {
    Program f;
    for (unsigned i = 0; i < 13; ++i) f.P()->hdr.set8(akaiHdr::MasterDetune + i, 'a' + i);
    // If the reading ran one byte too far, this Z would appear at the end of the text.
    f.P()->hdr.set8(akaiHdr::PanModWheel, 'Z');  // the byte behind them
    EXPECT_EQ(f.Text(45), "abcdefghijklm");
    EXPECT_EQ(f.SetText(45, "0123456789ABCDEF"), "abcdefghijklm");
    EXPECT_EQ(f.Text(45), "0123456789ABm");  // twelve copied, the thirteenth kept
    f.SetText(45, "12");
    // The rest of the twelve bytes is filled with zeros, and the text ends at the first of them
    // even though the thirteenth byte still holds its m.
    EXPECT_EQ(f.Text(45), "12");
    EXPECT_EQ(f.P()->hdr.u8(akaiHdr::MasterDetune + 11), 0);
    EXPECT_EQ(f.P()->hdr.u8(akaiHdr::MasterDetune + 12), 'm');
    EXPECT_EQ(f.Int(45), -1);
}

TEST(ProgramParameters, ModulationSourceTextsGoThroughTheIntegerForm) {
    Program f;
    Listener l;
    l.RegisterWith(f.editor);
    std::string arg;
    // A partial name is enough: "mod" selects source 1 and the argument is rewritten to the full
    // name.
    EXPECT_EQ(f.SetText(36, "mod", &arg), "No Mod");
    EXPECT_EQ(arg, "Modwheel");
    EXPECT_EQ(f.Int(36), 1);
    EXPECT_TRUE(f.editor->IsDirty());
    EXPECT_EQ(l.Heard(), Calls{Changed(36, 1)});
    f.editor->SetDirty(false);
    EXPECT_EQ(f.SetText(36, "MODW"), "Modwheel");  // the same source: no change
    EXPECT_FALSE(f.editor->IsDirty());
    EXPECT_EQ(l.Heard(), Calls{});
    EXPECT_EQ(f.SetText(65, "ext3", &arg), "No Mod");
    EXPECT_EQ(arg, "External10");
    EXPECT_EQ(f.Int(65), 23);
    EXPECT_EQ(l.Heard(), Calls{Changed(65, 23)});
    EXPECT_EQ(f.SetText(54, ""), "No Mod");  // no match: 255, a source without name
    EXPECT_EQ(f.Int(54), 255);
    EXPECT_EQ(f.Text(54), "");
    // The notification carries the -1 of the failed lookup, while the byte keeps 255 and reads
    // back as that.
    EXPECT_EQ(l.Heard(), Calls{Changed(54, -1)});
    // Together with 36, 54 and 65 above, these are all the numbers IsModSourceParameter accepts.
    for (int n : {37, 38, 51, 52, 53, 58, 59, 60, 63, 64}) {
        f.SetText(n, "!b");
        EXPECT_EQ(f.Text(n), "!Bend") << n;
    }
}

TEST(ProgramParameters, TheOutputTextUsesTheOutputOperation) {
    Program f;
    Listener l;
    l.RegisterWith(f.editor);
    // The highest output the text may choose: "12" below is cut to "8", which is stored as 7
    // because the texts count from 1.
    f.editor->maxIndyOut = 8;
    std::string arg;
    EXPECT_EQ(f.SetText(10, "3", &arg), "Off");
    EXPECT_EQ(arg, "3");
    EXPECT_EQ(f.Text(10), "3");
    EXPECT_EQ(l.Heard(), (Calls{Changed(10, 2), Changed(230, 2)}));
    EXPECT_EQ(f.SetText(10, "12", &arg), "3");
    EXPECT_EQ(arg, "8");
    EXPECT_EQ(f.Int(10), 7);
    // The text form calls the output operation directly, without the change rule, so the flag
    // stays clear although listeners were told.
    EXPECT_FALSE(f.editor->IsDirty());
}

TEST(ProgramParameters, MemoryTextsAndPercentages) {
    char text[32];
    struct {
        int32_t bytes;
        const char* text;
    } sizes[] = {{0, "0 byte"}, {1024, "1024 byte"}, {1025, "1.0 KB"}, {1048576, "1024.0 KB"},
                 {1048577, "1.0 MB"}, {3145728, "3.0 MB"}, {0x7FFFFFFF, "2048.0 MB"}};
    // The largest int32 is one byte short of 2048 MB and rounds up to it in the one decimal shown.
    for (auto& s : sizes) {
        MemorySizeText(s.bytes, text, sizeof text);
        EXPECT_STREQ(text, s.text) << s.bytes;
    }
    EXPECT_DOUBLE_EQ(MemoryPercentage(1, 3), 100.0 / 3);
    EXPECT_DOUBLE_EQ(MemoryPercentage(5, 0), -1.0);
}

TEST(ProgramParameters, StatisticsFollowTheLockAllSetting) {
    // The setting outlives the test, so it is put back at the end. Only EXPECT checks are used in
    // between, as a failing ASSERT would return before that.
    bool before = LockAllSetting();
    {
        // Set before the program is created, so that its memory is allocated under the setting
        // being tested. The braces destroy this program before the second half begins.
        SetLockAllSetting(false);
        Program f;
        EXPECT_EQ(f.Int(90), 0);
        // 0 of 0 bytes: the zero total gives the -1 marker and not 0 percent.
        EXPECT_EQ(f.Int(91), -1);  // nothing is locked anywhere
        EXPECT_EQ(f.Text(91), "-1.0 %");
        EXPECT_EQ(f.Int(92), 0);
        int32_t used = f.P()->getTotalMem(true);
        EXPECT_GT(used, 0);
        EXPECT_EQ(f.Int(93), used);
        EXPECT_EQ(f.Int(94), static_cast<int32_t>(static_cast<double>(used) / getTotalMem() * 100.0));
        char text[32];
        MemorySizeText(used, text, sizeof text);
        EXPECT_EQ(f.Text(93), text);
        std::snprintf(text, sizeof text, "%3.1f %%", static_cast<double>(used) / hvGetTotalPhysicalMemory() * 100.0);
        EXPECT_EQ(f.Text(95), text);
    }
    {
        SetLockAllSetting(true);
        Program f;
        EXPECT_EQ(f.Int(90), f.Int(93));
        EXPECT_GT(f.Int(90), 0);
        EXPECT_EQ(f.Int(91), 100);
        // The whole library total belongs to this one program, which holds only if nothing else
        // still has memory when the block runs.
        EXPECT_EQ(f.Int(94), 100);
        EXPECT_EQ(f.Text(91), "100.0 %");
        EXPECT_EQ(f.Text(90), f.Text(93));
    }
    SetLockAllSetting(before);
}

TEST(ProgramParameters, NoProgramComesBeforeWrongArguments) {
    EditorFixture f;
    for (const char* method : {"PRGIntValue", "PRGStringValue"}) {
        Reply r;
        // Both arguments have the wrong type for either method, yet the reply must be about the
        // missing program.
        Call(f.editor, method, {Arg("x"), Arg::Bool(true)}, r);
        EXPECT_EQ(r.Kind(), "PepException") << method;
    }
    // ASSERT stops the test here, because the cases below would meet the missing program instead
    // of the type checks.
    ASSERT_TRUE(f.BoolCall("Create", {Arg::Object(nullptr)}));
    struct {
        const char* method;
        std::initializer_list<Arg> args;
        std::vector<std::string> details;
    } cases[] = {
        {"PRGIntValue", {}, {"PepSamplerProgram::PRGIntValue", "Index", "1", "1"}},
        {"PRGIntValue", {Arg(2), Arg("1")}, {"PepSamplerProgram::PRGIntValue", "NewValue", "1", "2"}},
        {"PRGStringValue", {Arg("1")}, {"PepSamplerProgram::PRGStringValue", "Index", "1", "1"}},
        {"PRGStringValue", {Arg(1), Arg(5)}, {"PepSamplerProgram::PRGStringValue", "NewString", "5", "2"}},
    };
    for (auto& c : cases) {
        Reply r;
        Call(f.editor, c.method, c.args, r);
        EXPECT_EQ(r.Kind(), "PepArgTypeException") << c.method;
        EXPECT_EQ(r.Details(), c.details) << c.method;
    }
    // The rejected calls must have left the fields as they were created and the program unmarked.
    EXPECT_EQ(f.IntCall("PRGIntValue", {Arg(2)}), 0);
    EXPECT_EQ(f.TextCall("PRGStringValue", {Arg(1)}), "NEW PROGRAM");
    EXPECT_FALSE(f.editor->IsDirty());
}

}  // namespace
