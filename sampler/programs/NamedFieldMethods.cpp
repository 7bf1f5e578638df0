// The named methods made from the field tables: one per program field (by
// its parameter number), keygroup field, zone field and partner byte; and the
// named methods that stand beside them (PRGname, PRGmasterDetune,
// ModulationSource).
#include <string>
#include <utility>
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

// One script method name tied to the parameter number that ProgramMethod reads, stores and
// reports. The row's position is not the number: row 0 holds 2, and since 45 has no row, row 42
// holds 44 but row 43 holds 46.
struct NamedProgramField {
    const char* method;
    int32_t number;
};

// The named program methods besides PRGname and PRGmasterDetune, in row order.
constexpr NamedProgramField kProgramMethods[] = {
    {"PRGmidiProg", 2},
    {"PRGmidiChannel", 3},
    {"PRGpoly", 4},
    {"PRGprority", 5},
    {"PRGreassignment", 6},
    {"PRGlowKey", 7},
    {"PRGhighKey", 8},
    {"PRGplayOctave", 9},
    {"PRGindyOutput", 10},
    {"PRGindyOutGain", 11},
    {"PRGstereoLevel", 12},
    {"PRGstereoPan", 13},
    {"PRGloudness", 14},
    {"PRGloudVel", 15},
    {"PRGloudKey", 16},
    {"PRGloudPrs", 17},
    {"PRGtune", 18},
    {"PRGmonoLegato", 19},
    {"PRGkeyGrpCrossFade", 20},
    {"PRGkeyGroups", 21},
    {"PRGbendRangeUp", 22},
    {"PRGpitchBendDown", 23},
    {"PRGpitchBendMode", 24},
    {"PRGpressurePitchBend", 25},
    {"PRGLFOwaveform", 26},
    {"PRGLFOspeed", 27},
    {"PRGLFOdepth", 28},
    {"PRGLFOdelay", 29},
    {"PRGLFOdepthWheel", 30},
    {"PRGLFOdepthPrs", 31},
    {"PRGLFOdepthVel", 32},
    {"PRGLFOSpeedModGain", 33},
    {"PRGLFODepthModGain", 34},
    {"PRGLFODelayModGain", 35},
    {"PRGLFO1SpeedModSel", 36},
    {"PRGLFO1DepthModSel", 37},
    {"PRGLFO1DelayModSel", 38},
    {"PRGLFOdesync", 39},
    {"PRGLFO2speed", 40},
    {"PRGLFO2depth", 41},
    {"PRGLFO2delay", 42},
    {"PRGLFO2waveform", 43},
    {"PRGpanKey", 44},
    {"PRGpanModWheel", 46},
    {"PRGsoftPedalLoudness", 47},
    {"PRGsoftPedalAttack", 48},
    {"PRGsoftPedalFilter", 49},
    {"PRGstereoOutSpace", 50},
    {"PRGfilterModSel1", 51},
    {"PRGfilterModSel2", 52},
    {"PRGfilterModSel3", 53},
    {"PRGpitchModSel", 54},
    {"PRGpanModGain1", 55},
    {"PRGpanModGain2", 56},
    {"PRGpanModGain3", 57},
    {"PRGpanModSel1", 58},
    {"PRGpanModSel2", 59},
    {"PRGpanModSel3", 60},
    {"PRGampModGain2", 61},
    {"PRGampModGain3", 62},
    {"PRGampModSel", 63},
    {"PRGampModSel2", 64},
    {"PRGampModSel3", 65},
    {"PRGLFO2retrigger", 66},
    {"PRGLFO1Sync2MIDIClk", 67},
    {"PRGLFO1MIDIClkMul", 68},
    {"PRGLFO1MIDIClkDiv", 69},
    {"PRGLFO2Sync2MIDIClk", 70},
    {"PRGLFO2MIDIClkMul", 71},
    {"PRGLFO2MIDIClkDiv", 72},
    {"PRGextTriggerMode", 73},
    {"PRGextTriggerNote", 74},
    {"PRGextTriggerCtrl", 75},
    {"PRGextTriggerThreshold", 76},
};
// Taken from the table itself, so a row added above also gets its method in NamedFieldRows.
constexpr size_t kProgramMethodCount = sizeof kProgramMethods / sizeof kProgramMethods[0];

// A script method name with the offset of its byte in the header's dravo block. Rows do not follow
// byte order (byte 16 stands between 7 and 8), so code must use the byte member, not the row
// index. isSigned only affects how the byte is answered.
struct PartnerByte {
    const char* method;
    unsigned byte;
    bool isSigned;
};

// The partner block's bytes, in row order.
constexpr PartnerByte kPartnerBytes[] = {
    {"DravoPRGreverb", 0, false},          {"DravoPRGchorus", 1, false},
    {"DravoPRGecho", 2, false},            {"DravoPRGeffect", 3, false},
    {"DravoPRGattack", 4, true},           {"DravoPRGsustain", 5, true},
    {"DravoPRGrelease", 6, true},          {"DravoPRGfilter", 7, true},
    {"DravoPRGstop_before_run", 16, false}, {"DravoPRGreverb_default", 8, false},
    {"DravoPRGchorus_default", 9, false},  {"DravoPRGecho_default", 10, false},
    {"DravoPRGeffect_default", 11, false}, {"DravoPRGattack_default", 12, true},
    {"DravoPRGsustain_default", 13, true}, {"DravoPRGrelease_default", 14, true},
    {"DravoPRGfilter_default", 15, true},
};
constexpr size_t kPartnerByteCount = sizeof kPartnerBytes / sizeof kPartnerBytes[0];

// The smallest 32-bit integer, answered by KeyGroupMethod when the visited keygroups disagree or
// when none is visited.
constexpr int32_t kMixed = static_cast<int32_t>(0x80000000u);

// The keygroups a named keygroup method visits: k alone, -1 all, any other
// negative number the selected ones.
std::vector<int> NamedWalk(const akaiProgram& p, int32_t k) {
    std::vector<int> kgs;
    // An index at or past the count gives an empty list rather than an error. The list is also
    // empty when k is, say, -2 and no keygroup is selected.
    if (k >= 0) {
        if (k < p.keyGroupCount) kgs.push_back(k);
        return kgs;
    }
    for (int kg = 0; kg < p.keyGroupCount; ++kg)
        if (k == -1 || KeyGroupSelected(p, kg)) kgs.push_back(kg);
    return kgs;
}

// The low bits of a value that a program field of kind compares and stores.
uint32_t ProgramFieldBits(ProgramFieldKind kind, int32_t value) {
    // Cutting both sides to the stored width lets equal bit patterns count as no change: for an
    // 8-bit kind, -1 and 255 both become 0xFF, and 256 becomes 0. For I16, 255 and -1 stay
    // different.
    return static_cast<uint32_t>(value) & (kind == ProgramFieldKind::I16 ? 0xFFFFu : 0xFFu);
}

}  // namespace

// Reads, and optionally sets, the program field of row I. The row is a template argument because a
// plain method pointer has no room for an index, so each row needs its own instantiation. The
// method always answers the value from before the call's own write.
template <size_t I>
int PepSamplerProgram::ProgramMethod(ROCParams* args, ROCParam** result) {
    const NamedProgramField& named = kProgramMethods[I];
    const std::string label = Label(named.method);
    if (!Program()) return NoProgram(label.c_str(), result);
    if (int f = CheckType(args, 1, ROC_INT, false, label.c_str(), "NewValue", result)) return f;
    const ProgramField field = ProgramFieldOf(named.number);
    // Must be read before the switch, which may overwrite it; it serves both as the result and as
    // the old value in the comparisons.
    const int32_t answer = ProgramParameter(named.number);
    ROCParam* value = Present(args, 1);
    if (!value) return Answer(result, newROCParam(answer));
    KeepAlive hold(this);
    const int32_t given = value->Int();
    // Owned by this method and freed after the switch, so a case must leave through break; an
    // early return would leak it.
    ROCParam* number = newROCParam(named.number);
    switch (field.kind) {
        case ProgramFieldKind::MidiChannel:
            // Always taken and always told, never marked.
            SetMidiChannel(given);
            NotifyParameterChanged(number, value);
            break;
        // The value is narrowed to signed 8 bits first, so 255 arrives as -1. Marking and
        // notifying are not done in this case itself.
        case ProgramFieldKind::IndyOutput: SetProgramIndyOut(static_cast<int8_t>(given)); break;
        case ProgramFieldKind::KeyGroupCount:
            // Compares the full integers, unlike the default case: with a count of 1, a given 257
            // is a change here, although the low bytes agree.
            if (given != answer) {
                SetDirty(true);
                StoreProgramParameter(named.number, given);
                NotifyParameterChanged(number, value);
            }
            break;
        default:
            // Writing a value whose stored bits are already there neither marks the program nor
            // notifies. The notification follows the store, so whoever reads the parameter in
            // response finds the new value.
            if (ProgramFieldBits(field.kind, answer) != ProgramFieldBits(field.kind, given)) {
                SetDirty(true);
                StoreProgramParameter(named.number, given);
                NotifyParameterChanged(number, value);
            }
            break;
    }
    deleteROCParam(number);
    return Answer(result, newROCParam(answer));
}

// Reads one keygroup field over the keygroups that NamedWalk picks, then writes the optional new
// value to the same ones. The answer is worked out before the writes, so it describes the old
// state.
template <size_t I>
int PepSamplerProgram::KeyGroupMethod(ROCParams* args, ROCParam** result) {
    const KeyGroupField& f = kKeyGroupFields[I];
    const std::string label = Label(f.method);
    akaiProgram* p = Program();
    if (!p) return NoProgram(label.c_str(), result);
    if (int e = CheckType(args, 1, ROC_INT, true, label.c_str(), "KeyGroupIndex", result)) return e;
    const int32_t k = Present(args, 1)->Int();
    // Only the upper bound is checked, because negative numbers are valid here: they choose all or
    // the selected keygroups.
    if (k >= p->keyGroupCount) return PepException(result, "%s: Keygroup index out of range!", label.c_str());
    if (int e = CheckType(args, 2, ROC_INT, false, label.c_str(), "NewValue", result)) return e;
    const std::vector<int> kgs = NamedWalk(*p, k);
    // Starting at kMixed covers an empty walk. Otherwise the first value is taken without
    // comparison, and the first one that differs ends the loop: 5,5,7 answers kMixed, 5,5,5
    // answers 5.
    int32_t answer = kMixed;
    for (size_t i = 0; i < kgs.size(); ++i) {
        int32_t v = ReadField(*p, f, kgs[i]);
        if (i > 0 && v != answer) {
            answer = kMixed;
            break;
        }
        answer = v;
    }
    if (ROCParam* value = Present(args, 2)) {
        // Fields with a resonance store are written below like the others, but this method does
        // not mark the program for them. For the rest, the mark depends on the kind of field and
        // the program's records, not on whether the value differs.
        bool resonance = f.store == FieldStore::ByteResonance || f.store == FieldStore::UShortResonance;
        // An Ext field of a program without extended records takes nothing, so nothing is marked.
        bool storable = f.record == FieldRecord::Rec || p->hasExtended();
        if (!resonance && storable) SetDirty(true);
        // The same list as for reading is used, so the keygroups written are exactly those the
        // answer covers. The zone argument is 0, as these fields are addressed by keygroup alone.
        for (int kg : kgs) WriteField(*p, f, kg, 0, value->Int());
    }
    return Answer(result, newROCParam(answer));
}

// Reads or sets a field of one zone. Keygroup and zone take up the first two arguments, so the new
// value is the third.
template <size_t I>
int PepSamplerProgram::ZoneMethod(ROCParams* args, ROCParam** result) {
    const KeyGroupField& f = kZoneFields[I];
    const std::string label = Label(f.method);
    int32_t kg, zone;
    genericSample* sample;
    if (int e = ZoneArguments(label.c_str(), args, 1, 1, &kg, &zone, &sample, result)) return e;
    if (int e = CheckType(args, 3, ROC_INT, false, label.c_str(), "NewValue", result)) return e;
    akaiProgram* p = Program();
    const int32_t answer = ReadField(*p, f, kg, zone);
    ROCParam* value = Present(args, 3);
    // The order of the tests matters: the write is tried only if the field does not already hold
    // the value, and the program is marked only if that write reports success.
    if (value && !FieldHolds(*p, f, kg, zone, value->Int()) && WriteField(*p, f, kg, zone, value->Int()))
        SetDirty(true);
    return Answer(result, newROCParam(answer));
}

// Reads or sets one byte of the partner block, answering the byte as it was before any write.
template <size_t I>
int PepSamplerProgram::PartnerMethod(ROCParams* args, ROCParam** result) {
    const PartnerByte& b = kPartnerBytes[I];
    const std::string label = Label(b.method);
    akaiProgram* p = Program();
    if (!p) return NoProgram(label.c_str(), result);
    if (int e = CheckType(args, 1, ROC_INT, false, label.c_str(), "NewValue", result)) return e;
    akaiProgramHdr& h = p->hdr;
    // Reading makes the block present as well.
    if (!h.IsDravoChunk()) h.EnableDravoChunk();
    // Must follow the enabling above, since the byte belongs to the block which that step makes
    // present.
    const uint8_t old = h.dravo[b.byte];
    // The same byte reads differently by row: 0xF6 answers -10 in a signed row and 246 in an
    // unsigned one.
    const int32_t answer = b.isSigned ? static_cast<int8_t>(old) : old;
    if (ROCParam* value = Present(args, 1)) {
        // Only the low 8 bits count, so 300 is stored as 44. Comparing bytes rather than the
        // answer keeps signed rows right: 246 given over a stored -10 is no change.
        const uint8_t bits = static_cast<uint8_t>(value->Int());
        if (bits != old) {
            SetDirty(true);
            h.dravo[b.byte] = bits;
            // Comes after the byte is stored and runs only when it changed, so the update sees the
            // new content.
            p->updateLockedDravo();
        }
    }
    return Answer(result, newROCParam(answer));
}

// Reads or sets the program's name. The old name is held in a string of its own, so the answer
// survives the header being overwritten.
int PepSamplerProgram::PRGname(ROCParams* args, ROCParam** result) {
    const char label[] = "PepSamplerProgram::PRGname";
    if (!Program()) return NoProgram(label, result);
    if (int f = CheckType(args, 1, ROC_STRING, false, label, "NewString", result)) return f;
    const std::string answer = ProgramParameterText(1);
    if (ROCParam* text = Present(args, 1)) {
        // Cut to the field's width before the comparison, so a longer text that differs only
        // beyond that width leaves the program untouched and unmarked.
        const std::string given = std::string(text->String()).substr(0, akaiHdr::NameWidth);
        if (given != answer) {
            SetDirty(true);
            Program()->hdr.setText(akaiHdr::Name, akaiHdr::NameWidth, given.c_str());
        }
    }
    return Answer(result, newROCParam(answer.c_str()));
}

// Reads or sets one of thirteen signed bytes that lie in a row from MasterDetune; Index 0 is the
// first and 12 the last, while 13 is refused. The old byte is read before the write.
int PepSamplerProgram::PRGmasterDetune(ROCParams* args, ROCParam** result) {
    const char label[] = "PepSamplerProgram::PRGmasterDetune";
    if (!Program()) return NoProgram(label, result);
    if (int f = CheckType(args, 1, ROC_INT, true, label, "Index", result)) return f;
    const int32_t index = Present(args, 1)->Int();
    if (index < 0 || index > 12) return PepArgValueException(result, label, "Index", 1);
    if (int f = CheckType(args, 2, ROC_INT, false, label, "NewValue", result)) return f;
    akaiProgramHdr& h = Program()->hdr;
    const unsigned at = akaiHdr::MasterDetune + static_cast<unsigned>(index);
    const int32_t answer = h.i8(at);
    if (ROCParam* value = Present(args, 2)) h.set8(at, static_cast<uint32_t>(value->Int()));
    return Answer(result, newROCParam(answer));
}

// Translates a modulation source both ways: a string goes through ModSourceByName, a number gives
// its name. It uses no program, so it also answers when none is loaded.
int PepSamplerProgram::ModulationSource(ROCParams* args, ROCParam** result) {
    const char label[] = "PepSamplerProgram::ModulationSource";
    ROCParam* in = Present(args, 1);
    if (!in || !(in->IsType(ROC_INT) || in->IsType(ROC_STRING)))
        return PepArgUserException(result, label, "Expecting InValue (string) or (int) as first argument", 1);
    if (in->IsType(ROC_STRING)) return Answer(result, newROCParam(ModSourceByName(in)));
    const int32_t number = in->Int();
    // Guards the table lookup below; 0 to 23 are the indices accepted.
    if (number < 0 || number > 23) return PepArgValueException(result, label, "InValue", 1);
    return Answer(result, newROCParam(ModSourceNames[number]));
}

namespace {

using Row = ScriptMethod<PepSamplerProgram>;

// The comma fold appends rows in index order. Taking the address of ProgramMethod<I> also
// instantiates it, which works here because the template's body is in this file. The three
// functions below work the same way on their own tables.
template <size_t... I>
void ProgramRows(std::vector<Row>& rows, std::index_sequence<I...>) {
    (rows.push_back(Row{kProgramMethods[I].method, &PepSamplerProgram::ProgramMethod<I>}), ...);
}
template <size_t... I>
void KeyGroupRows(std::vector<Row>& rows, std::index_sequence<I...>) {
    (rows.push_back(Row{kKeyGroupFields[I].method, &PepSamplerProgram::KeyGroupMethod<I>}), ...);
}
template <size_t... I>
void ZoneRows(std::vector<Row>& rows, std::index_sequence<I...>) {
    (rows.push_back(Row{kZoneFields[I].method, &PepSamplerProgram::ZoneMethod<I>}), ...);
}
template <size_t... I>
void PartnerRows(std::vector<Row>& rows, std::index_sequence<I...>) {
    (rows.push_back(Row{kPartnerBytes[I].method, &PepSamplerProgram::PartnerMethod<I>}), ...);
}

}  // namespace

// Builds the method rows from the four tables: program, keygroup, zone, then partner bytes.
// PRGname, PRGmasterDetune and ModulationSource are not among them.
std::vector<Row> PepSamplerProgram::NamedFieldRows() {
    std::vector<Row> rows;
    ProgramRows(rows, std::make_index_sequence<kProgramMethodCount>());
    // Covers the first kNamedKeyGroupFields + 2 entries of kKeyGroupFields, so the order of that
    // table decides which fields get a method.
    KeyGroupRows(rows, std::make_index_sequence<kNamedKeyGroupFields + 2>());
    // A fixed count, covering kZoneFields entries 0 to 12; a field placed after those gets no
    // method until this number is raised.
    ZoneRows(rows, std::make_index_sequence<13>());
    PartnerRows(rows, std::make_index_sequence<kPartnerByteCount>());
    return rows;
}
