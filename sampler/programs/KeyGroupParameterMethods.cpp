// KGIntValue, KGStringValue, ZoneIntValue and ZoneStringValue: keygroup and
// zone fields by number, and the editor operations behind them.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/akai/akaiProgram.h"
#include "plugin/core/script/ScriptArgs.h"
#include "sampler/programs/KeyGroupFields.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/programs/ProgramParameters.h"
#include "sampler/SamplerMethodLabel.h"
#include "sampler/programs/ValueNames.h"

using namespace ScriptArgs;
using namespace SamplerMethod;

namespace {

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The keygroups that selector k of the number forms visits, in order.
std::vector<int> NumberWalk(const akaiProgram& p, int32_t k) {
    // A selector from 0 up names one keygroup, or none when it is past the end. -2 visits the
    // selected ones and any other negative value visits all. The result can be empty, and callers
    // then keep their starting answer.
    std::vector<int> kgs;
    if (k >= 0) {
        if (k < p.keyGroupCount) kgs.push_back(k);
        return kgs;
    }
    for (int kg = 0; kg < p.keyGroupCount; ++kg)
        if (k != -2 || KeyGroupSelected(p, kg)) kgs.push_back(kg);
    return kgs;
}

// What a new text of a keygroup or zone number stores, and the text it is
// rewritten to (null: left as it is); none when nothing changes.
struct TextStore {
    bool store = false;
    int32_t value = 0;
    const char* rewrite = nullptr;
};

// Counterpart of the text matching for number 200 in ZoneText; the values must agree in both
// places. 0 and everything above 5 read "Track".
const char* ConstantPitchName(uint8_t v) {
    switch (v) {
        case 1: return "Const";
        case 2: return "Pitch";
        case 3: return "Ptch/cnst";
        case 4: return "Stretch";
        case 5: return "Str/cnst";
        default: return "Track";
    }
}

const char* PitchPlayName(uint8_t v) {
    // The position of a name is the value stored for it by number 221 in ZoneText, so the order
    // must not change. v is unsigned, so one comparison covers the range.
    static const char* const names[] = {"Resample", "PitchShift", "Formant", "Robot"};
    return v < 4 ? names[v] : "<invalid>";
}

// Reads the argument without a null test, so it is only for positions that a required CheckType
// has already passed.
int32_t ArgInt(ROCParams* args, uint32_t position) { return Present(args, position)->Int(); }

}  // namespace

// Answers the value held before the change by the last keygroup visited. With 10, 10 and 20
// stored, selector -1 answers 20. An unknown number, a missing program or an empty walk answers
// -1.
int32_t PepSamplerProgram::KeyGroupValue(int32_t number, int32_t keyGroup, const int32_t* newValue) {
    akaiProgram* p = Program();
    const KeyGroupField* f = KeyGroupFieldOf(number);
    if (!p || (!f && number != 142 && number != 199)) return -1;
    int32_t answer = -1;
    for (int kg : NumberWalk(*p, keyGroup)) {
        if (!f) {
            // 142 counts the keygroup from 1 and 199 from 0. Both are computed from the walk, so a
            // new value is ignored.
            answer = number == 142 ? kg + 1 : kg;
            continue;
        }
        // Must come before the write, or the answer would be the new value and KGIntValue could no
        // longer tell whether something changed.
        answer = ReadField(*p, *f, kg);
        if (newValue) WriteField(*p, *f, kg, 0, *newValue);
    }
    return answer;
}

// Works in two steps: the new text is first turned into one value, then the walk reads each
// keygroup's old text and stores that value. The answer comes from the last keygroup visited and
// is empty when there is none.
std::string PepSamplerProgram::KeyGroupText(int32_t number, int32_t keyGroup, ROCParam* newText) {
    akaiProgram* p = Program();
    if (!p || (number != 126 && number != 128 && number != 141 && number != 168)) return "";
    // The pointer is used without a test, so each number let through above needs an entry in the
    // field table.
    const KeyGroupField& f = *KeyGroupFieldOf(number);
    TextStore store;
    if (newText && newText->IsType(ROC_STRING)) {
        std::string lower = LowerCase(newText->String());
        if (number == 168) {
            store = {true, FilterTypeByName(newText), nullptr};
        } else if (number == 141) {
            // An "o" anywhere counts as off for 141. Other texts are read as a number, and an
            // empty one stores nothing.
            if (Has(lower, "o"))
                store = {true, 0, "Off"};
            else if (!lower.empty())
                store = {true, static_cast<int32_t>(LeadingNumber(lower)), nullptr};
        } else if (Has(lower, "of")) {
            store = {true, 0, "Off"};
        } else if (Has(lower, "on")) {
            store = {true, 1, "On"};
        }
        // Changes the caller's own argument to the standard spelling, so "OFF" comes back as
        // "Off". This happens before the walk and so even when no keygroup is visited.
        if (store.rewrite) newText->SetStr(store.rewrite);
    }
    std::string answer;
    for (int kg : NumberWalk(*p, keyGroup)) {
        int32_t v = ReadField(*p, f, kg);
        if (number == 168) {
            const char* name = FilterTypeName(static_cast<uint8_t>(v));
            answer = name ? name : "";
        } else if (number == 141) {
            answer = v == 0 ? "Off" : std::to_string(v);
        } else {
            answer = v ? "On" : "Off";
        }
        if (store.store) WriteField(*p, f, kg, 0, store.value);
    }
    return answer;
}

// Follows the rules of KeyGroupValue for one zone in each visited keygroup. 299 is only the zone
// counted from 1, and 230 goes through the output operation instead of a table field.
int32_t PepSamplerProgram::ZoneValue(int32_t number, int32_t keyGroup, int32_t zone, const int32_t* newValue) {
    akaiProgram* p = Program();
    const KeyGroupField* f = ZoneFieldOf(number);
    if (!p || (!f && number != 230 && number != 299)) return -1;
    int32_t answer = -1;
    for (int kg : NumberWalk(*p, keyGroup)) {
        if (number == 299) {
            answer = zone + 1;
        } else if (number == 230) {
            // The narrowing to a signed byte makes a stored 255 read as -1.
            answer = static_cast<int8_t>(GetZoneIndyOut(kg, zone));
            if (newValue) SetZoneIndyOut(kg, zone, static_cast<int8_t>(*newValue));
        } else {
            answer = ReadField(*p, *f, kg, zone);
            if (newValue) WriteField(*p, *f, kg, zone, *newValue);
        }
    }
    return answer;
}

void PepSamplerProgram::ZoneText(int32_t number, int32_t keyGroup, int32_t zone, std::string& answer,
                                 ROCParam* newText) {
    akaiProgram* p = Program();
    answer.clear();
    if (!p || (number != 200 && number != 210 && number != 221 && number != 230)) return;
    // May be null for 230, which is why the walk below deals with that number and continues before
    // f is used.
    const KeyGroupField* f = ZoneFieldOf(number);
    TextStore store;
    if (newText && newText->IsType(ROC_STRING)) {
        std::string lower = LowerCase(newText->String());
        switch (number) {
            case 200:
                // "str" has to be tested before "tr", because "stretch" contains both and would
                // otherwise be stored as Track. A slash picks the neighbouring value: "Str/cnst"
                // stores 5 and "Stretch" stores 4, while the argument is rewritten to "Stretch"
                // for both.
                if (Has(lower, "str"))
                    store = {true, Has(lower, "/") ? 5 : 4, "Stretch"};
                else if (Has(lower, "tr"))
                    store = {true, 0, "Track"};
                else if (Has(lower, "co"))
                    store = {true, 1, "Const"};
                else if (Has(lower, "pi"))
                    store = {true, Has(lower, "/") ? 3 : 2, "Pitch"};
                break;
            // Stored without a test for a match: an empty name gives 255, which the field then
            // holds.
            case 210: store = {true, PlaybackTypeByName(newText), nullptr}; break;
            case 221:
                if (Has(lower, "re"))
                    store = {true, 0, nullptr};
                else if (Has(lower, "pi"))
                    store = {true, 1, nullptr};
                else if (Has(lower, "fo"))
                    store = {true, 2, nullptr};
                else if (Has(lower, "ro"))
                    store = {true, 3, nullptr};
                // The argument is rewritten in either case. "ROBOT" stores 3 and becomes "Robot";
                // "xyz" stores nothing and becomes "<invalid>".
                store.rewrite = store.store ? PitchPlayName(static_cast<uint8_t>(store.value)) : "<invalid>";
                break;
            case 230: store = {true, static_cast<int8_t>(ParseIndyOutText(newText)), nullptr}; break;
        }
        if (store.rewrite) newText->SetStr(store.rewrite);
    }
    for (int kg : NumberWalk(*p, keyGroup)) {
        if (number == 230) {
            answer = IndyOutText(static_cast<int8_t>(GetZoneIndyOut(kg, zone)));
            if (store.store) SetZoneIndyOut(kg, zone, static_cast<int8_t>(store.value));
            continue;
        }
        uint8_t v = static_cast<uint8_t>(ReadField(*p, *f, kg, zone));
        if (number == 200) {
            answer = ConstantPitchName(v);
        } else if (number == 221) {
            answer = PitchPlayName(v);
        } else {
            // A stored value without a name gives a null pointer, which must not be assigned to
            // the string.
            const char* name = PlaybackTypeName(v);
            answer = name ? name : "";
        }
        if (store.store) WriteField(*p, *f, kg, zone, store.value);
    }
}

int PepSamplerProgram::KGIntValue(ROCParams* args, ROCParam** result) {
    const char label[] = "PepSamplerProgram::KGIntValue";
    if (!Program()) return NoProgram(label, result);
    if (int f = CheckType(args, 1, ROC_INT, true, label, "KeyGroupIndex", result)) return f;
    // Only the upper end is refused, since negative values are selectors. The check comes before
    // the type check of Index, so it wins when both are wrong.
    if (ArgInt(args, 1) >= Program()->keyGroupCount) return PepException(result, "%s: Keygroup index out of range!", label);
    if (int f = CheckType(args, 2, ROC_INT, true, label, "Index", result)) return f;
    if (int f = CheckType(args, 3, ROC_INT, false, label, "NewValue", result)) return f;
    ROCParam* value = Present(args, 3);
    int32_t given = value ? value->Int() : 0;
    // In place before the first call that can reach listeners, and held until the method returns.
    KeepAlive hold(this);
    int32_t answer = KeyGroupValue(ArgInt(args, 2), ArgInt(args, 1), value ? &given : nullptr);
    // Compares the full value passed, not the bits stored. With 40 in a byte field, 296 stores 40
    // again but still marks and notifies. The notice carries the selector as passed, so -1 goes
    // out once and not per keygroup.
    if (value && given != answer) {
        SetDirty(true);
        NotifyParameterChanged(Present(args, 2), value, Present(args, 1));
    }
    return Answer(result, newROCParam(answer));
}

int PepSamplerProgram::KGStringValue(ROCParams* args, ROCParam** result) {
    const char label[] = "PepSamplerProgram::KGStringValue";
    if (!Program()) return NoProgram(label, result);
    if (int f = CheckType(args, 1, ROC_INT, true, label, "KeyGroupIndex", result)) return f;
    if (ArgInt(args, 1) >= Program()->keyGroupCount) return PepException(result, "%s: Keygroup index out of range!", label);
    if (int f = CheckType(args, 2, ROC_INT, true, label, "Index", result)) return f;
    if (int f = CheckType(args, 3, ROC_STRING, false, label, "NewString", result)) return f;
    // No mark or notice follows a change made by text. The third argument may come back rewritten.
    std::string answer = KeyGroupText(ArgInt(args, 2), ArgInt(args, 1), Present(args, 3));
    return Answer(result, newROCParam(answer.c_str()));
}

namespace {

// The checks the two zone number methods share, up to "Index".
int ZoneNumberArguments(akaiProgram* p, ROCParams* args, const char* label, ROCParam** result) {
    if (int f = CheckType(args, 1, ROC_INT, true, label, "KeyGroupIndex", result)) return f;
    if (ArgInt(args, 1) >= p->keyGroupCount) return PepException(result, "%s: Keygroup index out of range!", label);
    if (int f = CheckType(args, 2, ROC_INT, true, label, "ZoneIndex", result)) return f;
    int32_t zone = ArgInt(args, 2);
    // A zone has no selector form, so a negative index is an error here, unlike a negative
    // keygroup.
    if (zone < 0 || zone > 3) return PepException(result, "%s: Zone index out of range!", label);
    // The result of this last check is the result of the whole function: 0 lets the caller go on,
    // anything else is returned by it.
    return CheckType(args, 3, ROC_INT, true, label, "Index", result);
}

}  // namespace

int PepSamplerProgram::ZoneIntValue(ROCParams* args, ROCParam** result) {
    const char label[] = "PepSamplerProgram::ZoneIntValue";
    if (!Program()) return NoProgram(label, result);
    if (int f = ZoneNumberArguments(Program(), args, label, result)) return f;
    if (int f = CheckType(args, 4, ROC_INT, false, label, "NewValue", result)) return f;
    if (int f = CheckType(args, 5, ROC_INT, false, label, "UpdateKG", result)) return f;
    ROCParam* kgArg = Present(args, 1);
    ROCParam* zoneArg = Present(args, 2);
    ROCParam* value = Present(args, 4);
    ROCParam* update = Present(args, 5);
    int32_t given = value ? value->Int() : 0;
    int32_t keyGroup = kgArg->Int();
    KeepAlive hold(this);
    // The inner notices of the output operation stay quiet; afterwards the
    // switch is as the script left it, and so are this method's own notices.
    bool wasEnabled = enableRegisterCall;
    enableRegisterCall = false;
    int32_t answer = ZoneValue(ArgInt(args, 3), keyGroup, zoneArg->Int(), value ? &given : nullptr);
    // Has to be restored before the notices below, or they would be silenced as well.
    enableRegisterCall = wasEnabled;
    if (value && given != answer) {
        SetDirty(true);
        // UpdateKG decides which keygroups are announced, not which are stored. Without it the
        // keygroup argument serves for both.
        int32_t u = update ? update->Int() : keyGroup;
        std::vector<int> kgs;
        // An index from 0 up is announced as given, without a range check: with three keygroups, 7
        // still sends one notice for 7. Negative values are walked like any selector.
        if (u >= 0)
            kgs.push_back(u);
        else
            kgs = NumberWalk(*Program(), u);
        for (int kg : kgs) {
            // The caller's own argument carries each index into the notice. Storing in keygroup 1
            // with UpdateKG -1 announces 0, 1 and 2 in a program of three, and the line after the
            // loop gives the argument its 1 back.
            kgArg->SetInt(kg);
            NotifyParameterChanged(Present(args, 3), value, kgArg, zoneArg);
        }
        kgArg->SetInt(keyGroup);
    }
    return Answer(result, newROCParam(answer));
}

int PepSamplerProgram::ZoneStringValue(ROCParams* args, ROCParam** result) {
    const char label[] = "PepSamplerProgram::ZoneStringValue";
    if (!Program()) return NoProgram(label, result);
    if (int f = ZoneNumberArguments(Program(), args, label, result)) return f;
    if (int f = CheckType(args, 4, ROC_STRING, false, label, "NewString", result)) return f;
    KeepAlive hold(this);
    std::string answer;
    // Unlike ZoneIntValue, the notice switch is left alone here, so for number 230 the output
    // operation sends its own notices. This method adds neither a notice nor a mark.
    ZoneText(ArgInt(args, 3), ArgInt(args, 1), ArgInt(args, 2), answer, Present(args, 4));
    return Answer(result, newROCParam(answer.c_str()));
}
