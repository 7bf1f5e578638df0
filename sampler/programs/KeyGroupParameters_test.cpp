// Keygroup and zone fields by number against their named methods, the
// addressing and change rules of both kinds, the text forms, the named
// program methods, the partner extension and the zone-sample numbers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/akai/akaiProgram.h"
#include "platform/riff/OutsideTool.h"
#include "sampler/programs/KeyGroupFields.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/SamplerTestCalls.h"
#include "sampler/programs/ValueNames.h"

namespace {

using namespace sampler_test;
using Calls = std::vector<std::string>;

std::string Changed(int number, int value, int kg = -1, int zone = -1) {
    return "OnProgramParameterChanged(<PepSamplerProgram>, " + std::to_string(number) + ", " + std::to_string(value) +
           ", " + std::to_string(kg) + ", " + std::to_string(zone) + ")";
}

// What a field reads after value was stored in it.
int32_t Widened(FieldType type, int32_t value) {
    switch (type) {
        case FieldType::U8: return static_cast<uint8_t>(value);
        case FieldType::I8: return static_cast<int8_t>(value);
        case FieldType::I16: return static_cast<int16_t>(value);
        case FieldType::U16: return static_cast<uint16_t>(value);
    }
    return 0;
}

// An editor with a program of count keygroups.
struct Program : EditorFixture {
    explicit Program(int count = 3) {
        EXPECT_TRUE(BoolCall("Create", {Arg::Object(nullptr)}));
        for (int k = 1; k < count; ++k) p()->newKeyGroup(k, nullptr, 0);
        editor->SetDirty(false);
    }
    akaiProgram* p() const { return editor->Program(); }
    void Select(std::initializer_list<int> kgs) {
        for (int k : kgs) p()->ext(k)->set8(nimboKg::Selected, 1);
    }
    // The bytes of every record, to see that nothing was stored.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> b;
        for (auto& k : p()->keyGroups) b.insert(b.end(), k.bytes, k.bytes + akaiKg::Size);
        for (auto& e : p()->extKeyGroups) b.insert(b.end(), e.bytes, e.bytes + nimboKg::Size);
        b.insert(b.end(), p()->hdr.bytes, p()->hdr.bytes + akaiHdr::Size);
        return b;
    }
};

TEST(KeyGroupNumbers, EveryFieldByNumberReadsThroughItsNamedMethodAndBack) {
    Program f;
    // Every field stored before any is read, so two fields sharing a byte show.
    for (size_t i = 0; i < kKeyGroupFieldCount; ++i)
        if (kKeyGroupFields[i].number >= 0) f.IntCall("KGIntValue", {1, kKeyGroupFields[i].number, int32_t(i + 1)});
    for (size_t i = 0; i < kZoneFieldCount; ++i) f.IntCall("ZoneIntValue", {1, 2, kZoneFields[i].number, int32_t(i + 90)});
    for (size_t i = 0; i < kKeyGroupFieldCount; ++i) {
        const KeyGroupField& k = kKeyGroupFields[i];
        if (k.number >= 0) EXPECT_EQ(f.IntCall(k.method, {1}), int32_t(i + 1)) << k.method;
    }
    for (size_t i = 0; i < kZoneFieldCount; ++i)
        EXPECT_EQ(f.IntCall(kZoneFields[i].method, {1, 2}), Widened(kZoneFields[i].type, int32_t(i + 90)))
            << kZoneFields[i].method;
    // The other way round, with values that sign-extend in signed fields.
    for (size_t i = 0; i < kKeyGroupFieldCount; ++i) f.IntCall(kKeyGroupFields[i].method, {2, int32_t(i + 120)});
    for (size_t i = 0; i < kZoneFieldCount; ++i) f.IntCall(kZoneFields[i].method, {2, 3, int32_t(i + 240)});
    for (size_t i = 0; i < kKeyGroupFieldCount; ++i) {
        const KeyGroupField& k = kKeyGroupFields[i];
        int32_t expected = Widened(k.type, int32_t(i + 120));
        if (k.number >= 0) EXPECT_EQ(f.IntCall("KGIntValue", {2, k.number}), expected) << k.method;
        EXPECT_EQ(f.IntCall(k.method, {2}), expected) << k.method;
        // Keygroup 0 was never written.
        if (k.number >= 0) EXPECT_NE(f.IntCall("KGIntValue", {0, k.number}), expected) << k.method;
    }
    for (size_t i = 0; i < kZoneFieldCount; ++i) {
        const KeyGroupField& z = kZoneFields[i];
        EXPECT_EQ(f.IntCall("ZoneIntValue", {2, 3, z.number}), Widened(z.type, int32_t(i + 240))) << z.method;
        EXPECT_NE(f.IntCall("ZoneIntValue", {2, 1, z.number}), Widened(z.type, int32_t(i + 240))) << z.method;
    }
    // The zone fields lie where the keygroup record and the extended record say.
    EXPECT_EQ(f.p()->keyGroups[2].u8(akaiKg::Zone(3, akaiKg::ZoneLowVel)), uint8_t(240 + 3));
    EXPECT_EQ(f.p()->extKeyGroups[2].i16(nimboKg::TimeStretchOffset + 6), int16_t(240 + 11));
}

TEST(KeyGroupNumbers, ValuesBeyondTheFieldKeepItsLowBits) {
    Program f;
    struct Case {
        const char* method;
        int number;
        int32_t value, reads;
    } cases[] = {{"KGlowKey", 100, 300, 44},          {"KGfilterKey", 104, 255, -1},
                 {"KGtune", 102, 65534, -2},          {"KGfilterResonance", 169, 65534, 65534},
                 {"KGfilterFreq", 103, -1, 255},      {"KGresonance", 130, 0x1FF, 255}};
    for (const Case& c : cases) {
        f.IntCall(c.method, {0, c.value});
        EXPECT_EQ(f.IntCall(c.method, {0}), c.reads) << c.method;
        f.IntCall("KGIntValue", {1, c.number, c.value});
        EXPECT_EQ(f.IntCall("KGIntValue", {1, c.number}), c.reads) << c.number;
    }
}

TEST(KeyGroupNumbers, NumbersWithoutFieldAnswerMinusOneAndStoreNothing) {
    Program f;
    std::vector<int> none = {149, 170, 171, 98, 200, 300, -5};
    for (int n = 173; n <= 189; ++n) none.push_back(n);
    for (int n = 192; n <= 198; ++n) none.push_back(n);
    std::vector<int> zoneNone = {203, 299 + 1, 199, 100};
    for (int n = 211; n <= 220; ++n) zoneNone.push_back(n);
    for (int n = 224; n <= 229; ++n) zoneNone.push_back(n);
    for (int n = 231; n <= 298; ++n) zoneNone.push_back(n);
    const std::vector<uint8_t> before = f.Bytes();
    for (int n : none) {
        EXPECT_EQ(f.IntCall("KGIntValue", {1, n, 77}), -1) << n;
        EXPECT_EQ(f.IntCall("KGIntValue", {1, n}), -1) << n;
    }
    for (int n : zoneNone) {
        EXPECT_EQ(f.IntCall("ZoneIntValue", {1, 1, n, 77}), -1) << n;
        EXPECT_EQ(f.TextCall("ZoneStringValue", {1, 1, n, "7"}), "") << n;
    }
    EXPECT_EQ(f.Bytes(), before);
    // Read only: the keygroup counted from 1 and from 0, the zone from 1.
    EXPECT_EQ(f.IntCall("KGIntValue", {2, 142, 9}), 3);
    EXPECT_EQ(f.IntCall("KGIntValue", {2, 199, 9}), 2);
    EXPECT_EQ(f.IntCall("ZoneIntValue", {2, 3, 299, 9}), 4);
    EXPECT_EQ(f.Bytes(), before);
    // Such a change still counts as one: marked and told.
    EXPECT_TRUE(f.editor->IsDirty());
}

TEST(KeyGroupNumbers, AddressingAndTheChangeRuleOfBothKinds) {
    Program f;
    Listener l;
    l.RegisterWith(f.editor);
    for (int k = 0; k < 3; ++k) f.p()->keyGroups[k].set8(akaiKg::FilterFreq, k == 2 ? 20 : 10);
    // Number forms: the last visited keygroup; -2 the selected, others all.
    EXPECT_EQ(f.IntCall("KGIntValue", {-1, 103}), 20);
    EXPECT_EQ(f.IntCall("KGIntValue", {-3, 103}), 20);
    EXPECT_EQ(f.IntCall("KGIntValue", {-2, 103}), -1);  // none selected
    // Named forms: the common value or the mixed answer; -1 all, others the selected.
    EXPECT_EQ(f.IntCall("KGfilterFreq", {-1}), int32_t(0x80000000u));
    EXPECT_EQ(f.IntCall("KGfilterFreq", {-3}), int32_t(0x80000000u));  // none selected
    f.Select({0, 1});
    EXPECT_EQ(f.IntCall("KGfilterFreq", {-100}), 10);
    EXPECT_EQ(f.IntCall("KGfilterFreq", {-2}), 10);
    EXPECT_EQ(f.IntCall("KGIntValue", {-2, 103}), 10);
    EXPECT_EQ(f.IntCall("KGIntValue", {-100, 103}), 20);
    EXPECT_EQ(l.Heard(), Calls{});
    EXPECT_FALSE(f.editor->IsDirty());

    // Named keygroup methods always mark, never tell; the resonances never mark.
    EXPECT_EQ(f.IntCall("KGfilterFreq", {-5, 30}), 10);
    EXPECT_EQ(f.IntCall("KGIntValue", {2, 103}), 20);  // only the selected took it
    EXPECT_TRUE(f.editor->IsDirty());
    f.editor->SetDirty(false);
    f.IntCall("KGfilterFreq", {0, 30});
    EXPECT_TRUE(f.editor->IsDirty());
    f.editor->SetDirty(false);
    f.IntCall("KGresonance", {0, 5});
    f.IntCall("KGfilterResonance", {-1, 6});
    EXPECT_FALSE(f.editor->IsDirty());
    EXPECT_EQ(l.Heard(), Calls{});

    // Number methods mark and tell on a change of the full value only, with
    // the keygroup as passed.
    EXPECT_EQ(f.IntCall("KGIntValue", {-1, 100, 40}), 21);
    EXPECT_EQ(l.Heard(), Calls{Changed(100, 40, -1)});
    EXPECT_EQ(f.IntCall("KGlowKey", {-1}), 40);
    f.editor->SetDirty(false);
    EXPECT_EQ(f.IntCall("KGIntValue", {1, 100, 40}), 40);
    EXPECT_EQ(l.Heard(), Calls{});
    EXPECT_FALSE(f.editor->IsDirty());
    EXPECT_EQ(f.IntCall("KGIntValue", {1, 100, 296}), 40);  // same byte, other value
    EXPECT_EQ(l.Heard(), Calls{Changed(100, 296, 1)});
    EXPECT_TRUE(f.editor->IsDirty());

    // Named zone methods mark on a change and never tell.
    f.editor->SetDirty(false);
    f.IntCall("ZonetuneOffset", {1, 2, 5});
    f.editor->SetDirty(false);
    EXPECT_EQ(f.IntCall("ZonetuneOffset", {1, 2, 65541}), 5);
    EXPECT_FALSE(f.editor->IsDirty());
    EXPECT_EQ(f.IntCall("ZonetuneOffset", {1, 2, 6}), 5);
    EXPECT_TRUE(f.editor->IsDirty());
    EXPECT_EQ(l.Heard(), Calls{});

    // Errors: keygroup at the count, zone outside 0 to 3, a text as value; nothing stored.
    const std::vector<uint8_t> before = f.Bytes();
    struct Bad {
        const char* method;
        std::vector<Arg> args;
        const char* kind;
        std::vector<std::string> details;
    } bad[] = {
        {"KGlowKey", {3}, "PepException", {"PepSamplerProgram::KGlowKey: Keygroup index out of range!"}},
        {"KGlowKey", {0, "x"}, "PepArgTypeException", {"PepSamplerProgram::KGlowKey", "NewValue", "1", "2"}},
        {"KGIntValue", {3, 100}, "PepException", {"PepSamplerProgram::KGIntValue: Keygroup index out of range!"}},
        {"ZonelowVel", {-1, 0}, "PepException", {"PepSamplerProgram::ZonelowVel: Keygroup index out of range!"}},
        {"ZonelowVel", {0, 4}, "PepException", {"PepSamplerProgram::ZonelowVel: Zone index out of range!"}},
        {"ZoneIntValue", {0, 4, 204, 1}, "PepException", {"PepSamplerProgram::ZoneIntValue: Zone index out of range!"}},
        {"ZoneIntValue", {0, 0, 204, 1, "x"}, "PepArgTypeException",
         {"PepSamplerProgram::ZoneIntValue", "UpdateKG", "1", "5"}},
        {"Zonename", {0, 0, 5}, "PepArgTypeException", {"PepSamplerProgram::Zonename", "NewString", "5", "3"}},
    };
    for (const Bad& b : bad) {
        Reply r;
        ROCParams args;
        for (const Arg& a : b.args) {
            ROCParam* v = new ROCParam();
            if (a.kind == Arg::kInt) v->SetInt(a.i); else v->SetStr(a.text.c_str());
            args.AddTail(v);
        }
        r.code = f.editor->CallFunctionIndirect(b.method, &args, &r.value);
        EXPECT_EQ(r.Kind(), b.kind) << b.method;
        EXPECT_EQ(r.Details(), b.details) << b.method;
    }
    EXPECT_EQ(f.Bytes(), before);
}

TEST(KeyGroupNumbers, ZoneIntValueTellsTheKeygroupsOfItsSelectorAndGivesTheArgumentsBack) {
    Program f;
    Listener l;
    l.RegisterWith(f.editor);
    ROCParam* kgArg = newROCParam(1);
    EXPECT_EQ(f.IntCall("ZoneIntValue", {Arg::Value(kgArg), 2, 207, 9, -1}), 0);
    EXPECT_EQ(kgArg->Int(), 1);
    EXPECT_EQ(l.Heard(), (Calls{Changed(207, 9, 0, 2), Changed(207, 9, 1, 2), Changed(207, 9, 2, 2)}));
    EXPECT_EQ(f.IntCall("ZoneloudnessOffset", {0, 2}), 0);  // stored in keygroup 1 only
    EXPECT_EQ(f.IntCall("ZoneloudnessOffset", {1, 2}), 9);
    f.Select({2});
    f.IntCall("ZoneIntValue", {Arg::Value(kgArg), 2, 207, 10, -2});
    EXPECT_EQ(l.Heard(), Calls{Changed(207, 10, 2, 2)});
    f.IntCall("ZoneIntValue", {Arg::Value(kgArg), 2, 207, 11, 7});  // a keygroup that does not exist
    EXPECT_EQ(l.Heard(), Calls{Changed(207, 11, 7, 2)});
    EXPECT_EQ(kgArg->Int(), 1);
    deleteROCParam(kgArg);

    // 230: the inner output notices stay quiet, the method's own goes out;
    // a script's switch stays as it set it.
    f.editor->maxIndyOut = 8;
    f.IntCall("PRGIntValue", {10, 2});
    l.Heard();
    EXPECT_EQ(f.IntCall("ZoneIntValue", {0, 1, 230, 5}), 2);
    EXPECT_EQ(l.Heard(), Calls{Changed(230, 5, 0, 1)});
    EXPECT_EQ(f.IntCall("ZoneoutOffset", {0, 1}), 3);
    EXPECT_TRUE(f.BoolCall("EnableRegisterCall", {Arg::Bool(false)}));
    EXPECT_EQ(f.IntCall("ZoneIntValue", {0, 1, 230, 6}), 5);
    EXPECT_FALSE(f.BoolCall("EnableRegisterCall", {}));
    EXPECT_EQ(l.Heard(), Calls{});
    // ZoneStringValue sends the output operation's own notices.
    f.BoolCall("EnableRegisterCall", {Arg::Bool(true)});
    EXPECT_EQ(f.TextCall("ZoneStringValue", {0, 1, 230, "4"}), "7");
    EXPECT_EQ(l.Heard(), (Calls{Changed(201, 3), Changed(230, 3)}));
}

TEST(KeyGroupNumbers, TextFormsAndTheArgumentsTheyRewrite) {
    Program f;
    f.editor->maxIndyOut = 8;
    struct Case {
        const char* method;
        int kg, zone, number;
        const char* given;
        const char* answer;    // the text before
        const char* rewritten;
        const char* after;     // the text now
    } cases[] = {
        {"KGStringValue", 0, -1, 126, "OFF", "Off", "Off", "Off"},
        {"KGStringValue", 0, -1, 126, "on", "Off", "On", "On"},
        {"KGStringValue", 0, -1, 128, "xyz", "Off", "xyz", "Off"},
        {"KGStringValue", 0, -1, 141, "7", "Off", "7", "7"},
        {"KGStringValue", 0, -1, 141, "OFF", "7", "Off", "Off"},
        {"KGStringValue", 0, -1, 168, "", FilterTypeNames[0], "", ""},
        {"ZoneStringValue", 0, 1, 200, "Str/cnst", "Track", "Stretch", "Str/cnst"},
        {"ZoneStringValue", 0, 1, 200, "Ptch/cnst", "Str/cnst", "Ptch/cnst", "Str/cnst"},
        {"ZoneStringValue", 0, 1, 200, "pi/", "Str/cnst", "Pitch", "Ptch/cnst"},
        {"ZoneStringValue", 0, 1, 210, "", PlaybackTypeNames[0], "", ""},
        {"ZoneStringValue", 0, 1, 221, "ROBOT", "Resample", "Robot", "Robot"},
        {"ZoneStringValue", 0, 1, 221, "xyz", "Robot", "<invalid>", "Robot"},
        {"ZoneStringValue", 0, 1, 230, "3", "Off", "3", "3"},
    };
    for (const Case& c : cases) {
        ROCParam* text = newROCParam(c.given);
        if (c.zone < 0) {
            EXPECT_EQ(f.TextCall(c.method, {c.kg, c.number, Arg::Value(text)}), c.answer) << c.number << c.given;
            EXPECT_EQ(f.TextCall(c.method, {c.kg, c.number}), c.after) << c.number << c.given;
        } else {
            EXPECT_EQ(f.TextCall(c.method, {c.kg, c.zone, c.number, Arg::Value(text)}), c.answer) << c.number << c.given;
            EXPECT_EQ(f.TextCall(c.method, {c.kg, c.zone, c.number}), c.after) << c.number << c.given;
        }
        EXPECT_STREQ(text->String(), c.rewritten) << c.number << c.given;
        deleteROCParam(text);
    }
    // An empty name matches nothing, so the field takes 255.
    EXPECT_EQ(f.IntCall("KGfilterType", {0}), 255);
    EXPECT_EQ(f.IntCall("Zoneplaybacktype", {0, 1}), 255);
    // Text methods neither mark nor tell (the output's own notices aside).
    EXPECT_FALSE(f.editor->IsDirty());
}

TEST(KeyGroupNumbers, ExtendedFieldsOfAProgramWithoutExtendedRecordsReadZeroAndTakeNothing) {
    Program f(2);
    f.IntCall("KGfilterType", {1, 3});
    f.TextCall("ZoneSamplePath", {1, 0, "/x/a.wav"});
    std::string path = outside_tool::Dir() + "/plain.akp";
    ASSERT_EQ(writeAkaiProgram(f.p(), nullptr, path.c_str(), 50), 1);
    ASSERT_TRUE(f.BoolCall("Read", {path.c_str()}));
    ASSERT_FALSE(f.p()->hasExtended());
    f.editor->SetDirty(false);
    EXPECT_EQ(f.IntCall("KGfilterType", {1, 9}), 0);
    EXPECT_EQ(f.IntCall("DravoKGreverb", {-1, 9}), 0);
    EXPECT_EQ(f.IntCall("ZonePitchPlay", {1, 0, 2}), 0);
    EXPECT_FALSE(f.editor->IsDirty());
    EXPECT_EQ(f.IntCall("KGIntValue", {1, 190, 4}), 0);
    EXPECT_EQ(f.IntCall("KGIntValue", {1, 190}), 0);
    EXPECT_EQ(f.IntCall("KGfilterType", {1}), 0);
    EXPECT_EQ(f.TextCall("ZoneSamplePath", {1, 0, "/y.wav"}), "");
    EXPECT_EQ(f.TextCall("ZoneSamplePath", {1, 0}), "");
    EXPECT_FALSE(f.BoolCall("KGSelect", {1, Arg::Bool(true)}));
    EXPECT_FALSE(f.BoolCall("KGSelect", {1}));
    EXPECT_EQ(f.IntCall("KGIntValue", {-2, 100}), -1);  // -2 selects nothing
    EXPECT_FALSE(f.p()->hasExtended());
}

TEST(PartnerExtension, BytesByTypeTheBlockMadePresentAndUpdatesOnlyOnAChange) {
    Program f;
    const char* const methods[] = {"DravoPRGreverb", "DravoPRGchorus", "DravoPRGecho", "DravoPRGeffect",
                                   "DravoPRGattack", "DravoPRGsustain", "DravoPRGrelease", "DravoPRGfilter",
                                   "DravoPRGreverb_default", "DravoPRGchorus_default", "DravoPRGecho_default",
                                   "DravoPRGeffect_default", "DravoPRGattack_default", "DravoPRGsustain_default",
                                   "DravoPRGrelease_default", "DravoPRGfilter_default", "DravoPRGstop_before_run"};
    ASSERT_FALSE(f.p()->hdr.IsDravoChunk());
    EXPECT_EQ(f.IntCall("DravoPRGchorus", {}), 20);  // a read makes the block present
    EXPECT_TRUE(f.p()->hdr.IsDravoChunk());
    EXPECT_FALSE(f.editor->IsDirty());
    for (unsigned b = 0; b < 17; ++b) f.IntCall(methods[b], {int32_t(200 + b)});
    for (unsigned b = 0; b < 17; ++b) {
        bool isSigned = (b >= 4 && b <= 7) || (b >= 12 && b <= 15);
        int32_t v = 200 + b;
        EXPECT_EQ(f.IntCall(methods[b], {}), isSigned ? int8_t(v) : v) << methods[b];
        EXPECT_EQ(f.p()->hdr.dravo[b], uint8_t(v)) << methods[b];
    }
    f.editor->SetDirty(false);
    uint32_t updates = f.p()->dravoUpdates;
    EXPECT_EQ(f.IntCall("DravoPRGattack", {int32_t(204 - 256)}), 204 - 256);  // the same byte
    EXPECT_EQ(f.p()->dravoUpdates, updates);
    EXPECT_FALSE(f.editor->IsDirty());
    EXPECT_EQ(f.IntCall("DravoPRGstop_before_run", {1}), 216);
    EXPECT_EQ(f.p()->dravoUpdates, updates + 1);
    EXPECT_TRUE(f.editor->IsDirty());

    // Keygroup amounts: every addressed record written and marked, no others.
    f.IntCall("DravoKGecho", {1, 5});
    EXPECT_EQ(f.IntCall("KGIntValue", {1, 191}), 5);
    EXPECT_FALSE(f.p()->ext(0)->IsDravoChunk());
    EXPECT_TRUE(f.p()->ext(1)->IsDravoChunk());
    f.IntCall("KGIntValue", {2, 190, 7});
    EXPECT_TRUE(f.p()->ext(2)->IsDravoChunk());
    EXPECT_FALSE(f.p()->ext(0)->IsDravoChunk());
    EXPECT_EQ(f.IntCall("DravoKGreverb", {-1}), int32_t(0x80000000u));
    f.IntCall("DravoKGreverb", {-1, 8});
    EXPECT_EQ(f.IntCall("DravoKGreverb", {-1}), 8);
    EXPECT_TRUE(f.p()->ext(0)->IsDravoChunk());
    EXPECT_EQ(f.p()->dravoUpdates, updates + 1);

    // Written and read back: the partner block, the Ext fields and the paths stay.
    f.IntCall("KGfilterType", {2, 6});
    f.TextCall("ZoneSamplePath", {2, 3, "/samples/kick.wav"});
    std::string path = outside_tool::Dir() + "/partner.akp";
    ASSERT_EQ(writeAkaiProgram(f.p(), nullptr, path.c_str(), 51), 1);
    ASSERT_TRUE(f.BoolCall("Read", {path.c_str()}));
    EXPECT_TRUE(f.p()->hdr.IsDravoChunk());
    EXPECT_EQ(f.IntCall("DravoPRGstop_before_run", {}), 1);
    EXPECT_EQ(f.IntCall("DravoKGecho", {1}), 5);
    EXPECT_EQ(f.IntCall("DravoKGreverb", {-1}), 8);
    EXPECT_EQ(f.IntCall("KGfilterType", {2}), 6);
    EXPECT_EQ(f.TextCall("ZoneSamplePath", {2, 3}), "/samples/kick.wav");
}

TEST(ProgramMethods, EveryProgramNumberAgainstItsNamedMethodWithItsStoreRule) {
    Program f;
    Listener l;
    l.RegisterWith(f.editor);
    f.editor->maxIndyOut = 8;
    const char* const* names = kSamplerMethodNames;
    // Rows 47 to 122 and their numbers, as the row table pairs them.
    struct Named { const char* method; int number; };
    std::vector<Named> named;
    for (int row = 48; row <= 122; ++row) {
        if (std::string(names[row]) == "PRGmasterDetune") continue;
        named.push_back({names[row], row - 46});
    }
    // Stored through the number, read through the name, for every field but
    // the channel, the output and the count, which have their own rules.
    for (const Named& n : named) {
        if (n.number == 3 || n.number == 10 || n.number == 21) continue;
        f.IntCall("PRGIntValue", {n.number, 11 + n.number});
    }
    for (const Named& n : named) {
        if (n.number == 3 || n.number == 10 || n.number == 21) continue;
        EXPECT_EQ(f.IntCall(n.method, {}), 11 + n.number) << n.method;
    }
    l.Heard();
    // A change marks and tells the number with the value passed; the same
    // stored bits do neither (300 against 44 in an 8-bit field).
    f.editor->SetDirty(false);
    EXPECT_EQ(f.IntCall("PRGmidiProg", {44}), 13);
    EXPECT_EQ(l.Heard(), Calls{Changed(2, 44)});
    EXPECT_TRUE(f.editor->IsDirty());
    f.editor->SetDirty(false);
    EXPECT_EQ(f.IntCall("PRGmidiProg", {300}), 44);
    EXPECT_EQ(f.IntCall("PRGtune", {65536 + 29}), 29);
    EXPECT_EQ(f.IntCall("PRGstereoPan", {-5}), 24);
    l.Heard();
    f.editor->SetDirty(false);
    EXPECT_EQ(f.IntCall("PRGstereoPan", {-5}), -5);
    EXPECT_EQ(l.Heard(), Calls{});
    EXPECT_FALSE(f.editor->IsDirty());
    // The channel is always taken and told, never marked.
    const int channel = f.IntCall("PRGIntValue", {3});
    EXPECT_EQ(f.IntCall("PRGmidiChannel", {channel}), channel);
    EXPECT_EQ(l.Heard(), Calls{Changed(3, channel)});
    EXPECT_FALSE(f.editor->IsDirty());
    // The output is always set through its operation, never marked.
    EXPECT_EQ(f.IntCall("PRGindyOutput", {-1}), -1);
    EXPECT_EQ(l.Heard(), (Calls{Changed(10, -1), Changed(230, -1)}));
    EXPECT_FALSE(f.editor->IsDirty());
    // The count compares its full value and stores only what the records hold.
    EXPECT_EQ(f.IntCall("PRGkeyGroups", {2}), 3);
    EXPECT_EQ(l.Heard(), Calls{Changed(21, 2)});
    EXPECT_EQ(f.IntCall("PRGkeyGroups", {256 + 2}), 2);
    EXPECT_EQ(l.Heard(), Calls{Changed(21, 258)});
    EXPECT_EQ(f.IntCall("PRGkeyGroups", {}), 2);
    // The name: at most 12 characters, marked on a change, never told.
    f.editor->SetDirty(false);
    EXPECT_EQ(f.TextCall("PRGname", {"A NAME OF TWENTY CHR"}), "NEW PROGRAM");
    EXPECT_EQ(f.TextCall("PRGStringValue", {1}), "A NAME OF TW");
    EXPECT_TRUE(f.editor->IsDirty());
    f.editor->SetDirty(false);
    EXPECT_EQ(f.TextCall("PRGname", {"A NAME OF TWxx"}), "A NAME OF TW");
    EXPECT_FALSE(f.editor->IsDirty());
    // Master detune: by note index 0 to 12, never compared, marked or told.
    EXPECT_EQ(f.IntCall("PRGmasterDetune", {12, -3}), 0);
    EXPECT_EQ(f.IntCall("PRGmasterDetune", {12}), -3);
    EXPECT_EQ(f.p()->hdr.i8(akaiHdr::MasterDetune + 12), -3);
    EXPECT_FALSE(f.editor->IsDirty());
    EXPECT_EQ(l.Heard(), Calls{});
    Reply bad, missing;
    Call(f.editor, "PRGmasterDetune", {13}, bad);
    EXPECT_EQ(bad.Kind(), "PepArgValueException");
    Call(f.editor, "PRGmasterDetune", {}, missing);
    EXPECT_EQ(missing.Kind(), "PepArgTypeException");
}

TEST(ProgramMethods, ModulationSourceNamesAndNumbers) {
    EditorFixture f;  // no program needed
    EXPECT_EQ(f.TextCall("ModulationSource", {5}), "Velocity");
    EXPECT_EQ(f.TextCall("ModulationSource", {23}), "External10");
    ROCParam* text = newROCParam("env");
    EXPECT_EQ(f.IntCall("ModulationSource", {Arg::Value(text)}), 9);
    EXPECT_STREQ(text->String(), "Env1");
    deleteROCParam(text);
    EXPECT_EQ(f.IntCall("ModulationSource", {""}), -1);
    for (int bad : {24, -1}) {
        Reply r;
        Call(f.editor, "ModulationSource", {bad}, r);
        EXPECT_EQ(r.Kind(), "PepArgValueException") << bad;
    }
    Reply real;
    Call(f.editor, "ModulationSource", {Arg::Double(1.5)}, real);
    EXPECT_EQ(real.Kind(), "PepArgUserException");
    std::string details;
    for (const std::string& d : real.Details()) details += d + "|";
    EXPECT_NE(details.find("Expecting InValue (string) or (int) as first argument"), std::string::npos) << details;
}

}  // namespace

namespace {

// A stereo 16-bit WAV at 22050 Hz made by sox, and what soxi says of it.
struct SoxWav {
    std::string path = outside_tool::Dir() + "/tone.wav";
    int rate = 0, bits = 0, frames = 0;
    bool made = false;
    SoxWav() {
        std::string sox = outside_tool::Find("sox"), soxi = outside_tool::Find("soxi");
        if (sox.empty() || soxi.empty()) return;
        outside_tool::Run(sox + " -n -r 22050 -b 16 -c 2 " + path + " synth 0.1 sine 440");
        rate = std::atoi(outside_tool::Run(soxi + " -r " + path).c_str());
        bits = std::atoi(outside_tool::Run(soxi + " -b " + path).c_str());
        frames = std::atoi(outside_tool::Run(soxi + " -s " + path).c_str());
        made = frames > 0;
    }
};

TEST(ZoneSampleNumbers, AnswersAgainstTheFileLimitsAndTheRewrittenArgument) {
    SoxWav wav;
    if (!wav.made) GTEST_SKIP() << "sox is not installed";
    Program f(2);
    Listener l;
    l.RegisterWith(f.editor);
    auto get = [&](int n) { return f.IntCall("SampleIntValue", {0, 1, n}); };
    auto set = [&](int n, int v) { return f.IntCall("SampleIntValue", {0, 1, n, v}); };
    // An empty zone answers -1 and takes nothing.
    EXPECT_EQ(set(300, 5), -1);
    EXPECT_EQ(f.TextCall("SampleStringValue", {0, 1, 312}), "");
    EXPECT_EQ(l.Heard(), Calls{});
    EXPECT_FALSE(f.editor->IsDirty());

    f.TextCall("ZoneSampleSet", {0, 1, wav.path.c_str()});
    ASSERT_TRUE(f.BoolCall("ZoneSampleExists", {0, 1}));
    f.editor->SetDirty(false);
    EXPECT_EQ(get(311), wav.rate);
    EXPECT_EQ(get(313), wav.bits);
    EXPECT_EQ(get(314), (wav.bits + 7) / 8);
    EXPECT_EQ(get(306), 0);
    EXPECT_EQ(f.TextCall("SampleStringValue", {0, 1, 312}), wav.path);
    EXPECT_EQ(f.TextCall("SampleStringValue", {0, 1, 307}), "tone");
    EXPECT_EQ(f.TextCall("SampleStringValue", {0, 1, 306}), "Left");
    for (int n : {299, 307, 312, 316, -1}) EXPECT_EQ(get(n), -1) << n;

    // Key and playback type keep their low 8 bits; tune its low 16, signed.
    EXPECT_EQ(set(300, 0x148), 60);
    EXPECT_EQ(get(300), 0x48);
    EXPECT_EQ(set(305, 0x1FFFE), 0);
    EXPECT_EQ(get(305), -2);
    EXPECT_EQ(set(304, 255), 0);
    EXPECT_EQ(get(304), -1);
    EXPECT_TRUE(f.editor->IsDirty());
    EXPECT_TRUE(f.p()->zoneSample(0, 1)->dirty);
    EXPECT_EQ(l.Heard(), (Calls{Changed(300, 0x148, 0, 1), Changed(305, 0x1FFFE, 0, 1), Changed(304, 255, 0, 1)}));

    // The loop: an end above the start makes the first loop; each limit holds.
    const int last = wav.frames - 1;
    struct Limit {
        int number, value, answer, reads;
    } limits[] = {
        {303, 1500, 0, 1500},      {302, 2000, 0, 1500}, {302, -4, 1500, 0},   {302, 700, 0, 700},
        {303, 100, 1500, 700},     {303, wav.frames, 700, last},               {308, -1, 0, -1},
        {309, wav.frames + 5, 0, get(310)}, {309, -3, get(310), 0},           {309, 50, 0, 50},
        {310, 10, get(310), 50},   {310, wav.frames, 50, last},
    };
    for (const Limit& c : limits) {
        EXPECT_EQ(set(c.number, c.value), c.answer) << c.number << "=" << c.value;
        EXPECT_EQ(get(c.number), c.reads) << c.number << "=" << c.value;
    }
    EXPECT_EQ(f.p()->zoneSample(0, 1)->loopCount, 1);

    // Bytes per sample: the argument limited in place.
    ROCParam* bytes = newROCParam(7);
    EXPECT_EQ(f.IntCall("SampleIntValue", {0, 1, 314, Arg::Value(bytes)}), 2);
    EXPECT_EQ(bytes->Int(), 4);
    EXPECT_EQ(get(313), 32);
    bytes->SetInt(0);
    f.IntCall("SampleIntValue", {0, 1, 314, Arg::Value(bytes)});
    EXPECT_EQ(bytes->Int(), 1);
    EXPECT_EQ(get(313), 8);
    deleteROCParam(bytes);
    ROCParam* text = newROCParam("12");
    EXPECT_EQ(f.TextCall("SampleStringValue", {0, 1, 314, Arg::Value(text)}), "8");
    EXPECT_STREQ(text->String(), "16");
    text->SetStr("24x");
    EXPECT_EQ(f.TextCall("SampleStringValue", {0, 1, 313, Arg::Value(text)}), "16");
    EXPECT_STREQ(text->String(), "24");
    text->SetStr("as sample");
    f.IntCall("SampleIntValue", {0, 1, 301, 3});
    f.editor->SetDirty(false);
    EXPECT_EQ(f.TextCall("SampleStringValue", {0, 1, 301, Arg::Value(text)}), "To end");
    EXPECT_STREQ(text->String(), "As sample");
    EXPECT_EQ(get(301), 0);
    EXPECT_TRUE(f.editor->IsDirty());
    deleteROCParam(text);

    // Pitch data: 1 clears and restarts (no pitch-data manager here, so
    // nothing starts), 0 clears.
    const float data[] = {1.f, 2.f};
    f.p()->zoneSample(0, 1)->setPitchData(data, 2);
    EXPECT_EQ(set(315, 1), 1);
    EXPECT_EQ(get(315), 0);
    f.p()->zoneSample(0, 1)->setPitchData(data, 2);
    EXPECT_EQ(set(315, 0), 1);
    EXPECT_EQ(get(315), 0);

    // The channel: another channel of the same file takes the zone.
    l.Heard();
    EXPECT_EQ(set(306, 1), 0);
    EXPECT_EQ(get(306), 1);
    EXPECT_EQ(set(306, 2), 1);  // no such channel: ignored
    EXPECT_EQ(get(306), 1);
    f.editor->SetDirty(false);
    ROCParam* left = newROCParam("left");
    EXPECT_EQ(f.TextCall("SampleStringValue", {0, 1, 306, Arg::Value(left)}), "Right");
    deleteROCParam(left);
    EXPECT_EQ(get(306), 0);
    EXPECT_TRUE(f.editor->IsDirty());
    EXPECT_TRUE(f.p()->zoneSample(0, 1)->dirty);

    // The use count: the same sample in two zones.
    f.TextCall("ZoneSampleSet", {1, 3, wav.path.c_str()});
    ASSERT_EQ(f.p()->zoneSample(1, 3), f.p()->zoneSample(0, 1));
    EXPECT_EQ(f.TextCall("SampleStringValue", {1, 3, 307}), "tone (2)");

    for (auto args : {std::vector<int>{-1, 0, 300}, std::vector<int>{0, 4, 300}, std::vector<int>{2, 0, 300}}) {
        Reply r;
        ROCParams list;
        for (int a : args) list.AddTail(newROCParam(a));
        r.code = f.editor->CallFunctionIndirect("SampleIntValue", &list, &r.value);
        EXPECT_EQ(r.Kind(), "PepException") << args[0] << " " << args[1];
    }
}

TEST(ZoneSampleNumbers, ChangesUnderAScriptsObjectAreAnnouncedAndZonesEmptied) {
    SoxWav wav;
    if (!wav.made) GTEST_SKIP() << "sox is not installed";
    Program f(1);
    PepScriptObject* module = PepScriptObject::NewModule({"OnDeletingSmpl", "OnProgramParameterChanged"});
    module->AddHostRef();
    {
        Reply r;
        Call(f.editor, "Register", {Arg::Object(module->Target())}, r);
    }
    f.TextCall("ZoneSampleSet", {0, 0, wav.path.c_str()});
    {
        Reply object;
        Call(f.editor, "SampleGet", {0, 0}, object);
        ASSERT_NE(object.value, nullptr);
        const size_t before = module->Calls().size();
        f.IntCall("SampleIntValue", {0, 0, 313, 8});
        ASSERT_GT(module->Calls().size(), before);
        EXPECT_NE(module->Calls()[before].find("OnDeletingSmpl"), std::string::npos) << module->Calls()[before];
    }
    // A zone emptied: marked even when it was empty already.
    f.TextCall("ZoneSampleSet", {0, 0});
    EXPECT_FALSE(f.BoolCall("ZoneSampleExists", {0, 0}));
    EXPECT_EQ(f.TextCall("Zonename", {0, 0}), "");
    f.editor->SetDirty(false);
    f.TextCall("ZoneSampleSet", {0, 0});
    EXPECT_TRUE(f.editor->IsDirty());
    // A new path neither loads nor marks.
    f.editor->SetDirty(false);
    EXPECT_EQ(f.TextCall("ZoneSamplePath", {0, 2, wav.path.c_str()}), "");
    EXPECT_EQ(f.TextCall("ZoneSamplePath", {0, 2}), wav.path);
    EXPECT_FALSE(f.BoolCall("ZoneSampleExists", {0, 2}));
    EXPECT_FALSE(f.editor->IsDirty());
    module->DropHostRef();
}

}  // namespace

// With no keygroup left, a walk visits none: the answers are -1 and the
// mixed one, yet a new value still marks, and the number forms tell as the
// selector says.
TEST(KeyGroupNumbers, AProgramWithoutKeygroupsVisitsNoneButMarksAndTells) {
    Program f;
    Listener l;
    l.RegisterWith(f.editor);
    f.IntCall("PRGkeyGroups", {0});
    ASSERT_EQ(f.p()->keyGroupCount, 0);
    l.Heard();
    f.editor->SetDirty(false);
    const std::vector<uint8_t> before = f.Bytes();
    EXPECT_EQ(f.IntCall("KGIntValue", {-1, 100, 5}), -1);
    EXPECT_TRUE(f.editor->IsDirty());
    EXPECT_EQ(l.Heard(), Calls{Changed(100, 5, -1)});
    f.editor->SetDirty(false);
    EXPECT_EQ(f.IntCall("KGlowKey", {-1, 5}), int32_t(0x80000000u));
    EXPECT_TRUE(f.editor->IsDirty());
    EXPECT_EQ(f.IntCall("ZoneIntValue", {-1, 0, 204, 5}), -1);  // all keygroups: none to tell
    EXPECT_EQ(l.Heard(), Calls{});
    EXPECT_EQ(f.IntCall("ZoneIntValue", {-2, 0, 204, 5, 4}), -1);  // a selector of its own
    EXPECT_EQ(l.Heard(), Calls{Changed(204, 5, 4, 0)});
    EXPECT_EQ(f.TextCall("KGStringValue", {-1, 141, "3"}), "");
    EXPECT_EQ(f.Bytes(), before);
    Reply r;
    ROCParams args;
    args.AddTail(newROCParam(0));
    r.code = f.editor->CallFunctionIndirect("KGlowKey", &args, &r.value);
    EXPECT_EQ(r.Details(), std::vector<std::string>{"PepSamplerProgram::KGlowKey: Keygroup index out of range!"});
}
