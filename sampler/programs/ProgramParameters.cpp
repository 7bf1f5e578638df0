// The program range of the parameter numbers: reading, storing, the text
// forms and the change rule of the integer methods.
#include "sampler/programs/ProgramParameters.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/akai/akaiProgram.h"
#include "platform/hvwindows/hvMemory.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/programs/ValueNames.h"

namespace {

using K = ProgramFieldKind;

// One row of the table below. The offset is 0 for kinds whose value is not reached through an
// offset in the block.
struct Numbered {
    int32_t number;
    ProgramField field;
};

// Every number of the program range that has a field.
constexpr Numbered kFields[] = {
    {2, {K::U8, akaiHdr::MidiProg}},
    {3, {K::MidiChannel, 0}},
    {4, {K::U8, akaiHdr::Poly}},
    {5, {K::U8, akaiHdr::Priority}},
    {6, {K::U8, akaiHdr::Reassignment}},
    {7, {K::U8, akaiHdr::LowKey}},
    {8, {K::U8, akaiHdr::HighKey}},
    {9, {K::I8, akaiHdr::PlayOctave}},
    {10, {K::IndyOutput, akaiHdr::IndyOutput}},
    {11, {K::U8, akaiHdr::IndyOutGain}},
    {12, {K::U8, akaiHdr::StereoLevel}},
    {13, {K::I8, akaiHdr::StereoPan}},
    {14, {K::U8, akaiHdr::Loudness}},
    {15, {K::I8, akaiHdr::LoudVel}},
    {16, {K::I8, akaiHdr::LoudKey}},
    {17, {K::I8, akaiHdr::LoudPrs}},
    {18, {K::I16, akaiHdr::Tune}},
    {19, {K::U8, akaiHdr::MonoLegato}},
    {20, {K::U8, akaiHdr::KeyGrpCrossFade}},
    {21, {K::KeyGroupCount, akaiHdr::KeyGroupCount}},
    {22, {K::U8, akaiHdr::BendRangeUp}},
    {23, {K::U8, akaiHdr::PitchBendDown}},
    {24, {K::U8, akaiHdr::PitchBendMode}},
    {25, {K::I8, akaiHdr::PressurePitchBend}},
    {26, {K::U8, akaiHdr::LFOwaveform}},
    {27, {K::U8, akaiHdr::LFOspeed}},
    {28, {K::U8, akaiHdr::LFOdepth}},
    {29, {K::U8, akaiHdr::LFOdelay}},
    {30, {K::U8, akaiHdr::LFOdepthWheel}},
    {31, {K::U8, akaiHdr::LFOdepthPrs}},
    {32, {K::U8, akaiHdr::LFOdepthVel}},
    {33, {K::I8, akaiHdr::LFOSpeedModGain}},
    {34, {K::I8, akaiHdr::LFODepthModGain}},
    {35, {K::I8, akaiHdr::LFODelayModGain}},
    {36, {K::U8, akaiHdr::LFO1SpeedModSel}},
    {37, {K::U8, akaiHdr::LFO1DepthModSel}},
    {38, {K::U8, akaiHdr::LFO1DelayModSel}},
    {39, {K::U8, akaiHdr::LFOdesync}},
    {40, {K::U8, akaiHdr::LFO2speed}},
    {41, {K::U8, akaiHdr::LFO2depth}},
    {42, {K::U8, akaiHdr::LFO2delay}},
    {43, {K::U8, akaiHdr::LFO2waveform}},
    {44, {K::I8, akaiHdr::PanKey}},
    {46, {K::I8, akaiHdr::PanModWheel}},
    {47, {K::U8, akaiHdr::SoftPedalLoudness}},
    {48, {K::U8, akaiHdr::SoftPedalAttack}},
    {49, {K::U8, akaiHdr::SoftPedalFilter}},
    {50, {K::U8, akaiHdr::StereoOutSpace}},
    {51, {K::U8, akaiHdr::FilterModSel1}},
    {52, {K::U8, akaiHdr::FilterModSel1 + 1}},
    {53, {K::U8, akaiHdr::FilterModSel1 + 2}},
    {54, {K::U8, akaiHdr::PitchModSel}},
    {55, {K::I8, akaiHdr::PanModGain1}},
    {56, {K::I8, akaiHdr::PanModGain1 + 1}},
    {57, {K::I8, akaiHdr::PanModGain1 + 2}},
    {58, {K::U8, akaiHdr::PanModSel1}},
    {59, {K::U8, akaiHdr::PanModSel1 + 1}},
    {60, {K::U8, akaiHdr::PanModSel1 + 2}},
    {61, {K::I8, akaiHdr::AmpModGain2}},
    {62, {K::I8, akaiHdr::AmpModGain3}},
    {63, {K::U8, akaiHdr::AmpModSel}},
    {64, {K::U8, akaiHdr::AmpModSel2}},
    {65, {K::U8, akaiHdr::AmpModSel3}},
    {66, {K::U8, akaiHdr::LFO2retrigger}},
    {67, {K::U8, akaiHdr::LFO1Sync2MIDIClk}},
    {68, {K::U8, akaiHdr::LFO1MIDIClkMul}},
    {69, {K::U8, akaiHdr::LFO1MIDIClkDiv}},
    {70, {K::U8, akaiHdr::LFO2Sync2MIDIClk}},
    {71, {K::U8, akaiHdr::LFO2MIDIClkMul}},
    {72, {K::U8, akaiHdr::LFO2MIDIClkDiv}},
    {73, {K::U8, akaiHdr::ExtTriggerMode}},
    {74, {K::U8, akaiHdr::ExtTriggerNote}},
    {75, {K::U8, akaiHdr::ExtTriggerCtrl}},
    {76, {K::U8, akaiHdr::ExtTriggerThreshold}},
    {80, {K::Mute, 0}},
    {81, {K::Solo, 0}},
    {82, {K::TmMute, 0}},
    {90, {K::Statistic, 0}},
    {91, {K::Statistic, 0}},
    {92, {K::Statistic, 0}},
    {93, {K::Statistic, 0}},
    {94, {K::Statistic, 0}},
    {95, {K::Statistic, 0}},
};

// Gives the address inside the program, so reading and storing share one selection. The kind must
// be Mute, Solo or TmMute; any other would land on tmMute.
uint8_t* PlayByte(akaiProgram* p, ProgramFieldKind kind) {
    return kind == K::Mute ? &p->mute : kind == K::Solo ? &p->solo : &p->tmMute;
}

// The program's part and the library's total of a memory figure.
void Figure(const akaiProgram* p, int32_t number, int32_t* part, int32_t* total) {
    // Numbers 90 to 92 describe locked memory, 93 to 95 all memory. Within each three, the first
    // is a size, the second a share of the library's total and the third a share of physical
    // memory.
    bool locked = number <= 92;
    *part = locked ? p->getTotalLockedMem(true) : p->getTotalMem(true);
    if (number == 92 || number == 95)
        *total = hvGetTotalPhysicalMemory();
    else
        *total = locked ? getTotalLockedMem() : getTotalMem();
}

}  // namespace

// Numbers 1 and 45 have no row, so the integer form answers -1 for them; their values are reached
// only through the text form.
ProgramField ProgramFieldOf(int32_t number) {
    for (const Numbered& n : kFields)
        if (n.number == number) return n.field;
    return {K::None, 0};
}

// Each number listed here is a U8 row in kFields. Keep it so, because ProgramParameterText narrows
// the value to a byte before looking up its name.
bool IsModSourceParameter(int32_t number) {
    return (number >= 36 && number <= 38) || (number >= 51 && number <= 54) || (number >= 58 && number <= 60) ||
           (number >= 63 && number <= 65);
}

// Stops at the first character that is not a digit: "12ab" gives 12, while " 12" and "-3" give 0.
uint32_t LeadingNumber(const std::string& text) {
    uint32_t n = 0;
    for (char c : text) {
        // The cast is needed because isdigit is undefined for a negative char, which a byte above
        // 127 can be.
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        n = n * 10u + static_cast<uint32_t>(c - '0');
    }
    return n;
}

double MemoryPercentage(int32_t part, int32_t total) {
    // Avoids a division by zero. The marker passes through both forms: the integer answers -1 and
    // the text reads "-1.0 %".
    if (total == 0) return -1.0;
    return static_cast<double>(part) / static_cast<double>(total) * 100.0;
}

// Each limit belongs to the smaller unit, so 1048576 prints as "1024.0 KB" and one byte more as
// "1.0 MB". A negative size falls into the byte form.
void MemorySizeText(int32_t bytes, char* text, unsigned size) {
    if (bytes <= 1024)
        std::snprintf(text, size, "%d byte", bytes);
    else if (bytes <= 1048576)
        std::snprintf(text, size, "%3.1f KB", bytes / 1024.0);
    else
        std::snprintf(text, size, "%3.1f MB", bytes / 1048576.0);
}

// Reads the value in its field's width and sign. -1 stands for a missing program or field but is
// also a valid value of the signed fields, so the answer alone does not tell them apart.
int32_t PepSamplerProgram::ProgramParameter(int32_t number) const {
    akaiProgram* p = Program();
    if (!p) return -1;
    ProgramField f = ProgramFieldOf(number);
    switch (f.kind) {
        case K::None: return -1;
        case K::U8: return p->hdr.u8(f.offset);
        case K::I8:
        case K::IndyOutput: return p->hdr.i8(f.offset);
        case K::I16: return p->hdr.i16(f.offset);
        case K::MidiChannel: return GetMidiChannel();
        case K::KeyGroupCount: return p->keyGroupCount;
        case K::Mute:
        case K::Solo:
        case K::TmMute: return *PlayByte(p, f.kind);
        case K::Statistic: {
            int32_t part, total;
            Figure(p, number, &part, &total);
            if (number == 90 || number == 93) return part;
            // The cast cuts the fraction off: a third of the total, 33.3 percent, answers 33.
            return static_cast<int32_t>(MemoryPercentage(part, total));
        }
    }
    return -1;
}

// Stores without setting the dirty flag; SetProgramParameter applies the change rule around it.
// Numbers without a field and the statistics are ignored silently.
void PepSamplerProgram::StoreProgramParameter(int32_t number, int32_t value) {
    akaiProgram* p = Program();
    if (!p) return;
    ProgramField f = ProgramFieldOf(number);
    switch (f.kind) {
        case K::None:
        case K::Statistic: return;
        case K::U8:
        // Signed and unsigned bytes store alike, as the low eight bits; the sign appears on
        // reading. 251 stored in an I8 field reads back as -5, and 300 in a U8 field as 44.
        case K::I8: p->hdr.set8(f.offset, static_cast<uint32_t>(value)); return;
        case K::I16: p->hdr.set16(f.offset, static_cast<uint32_t>(value)); return;
        case K::MidiChannel: SetMidiChannel(value); return;
        // Narrowed before the call, so the output operation works with the byte that is kept:
        // 0x104 arrives there as 4.
        case K::IndyOutput: SetProgramIndyOut(static_cast<int8_t>(value)); return;
        case K::KeyGroupCount:
            // Only a count of records the program holds, so none goes missing.
            if (value >= 0 && static_cast<size_t>(value) <= p->keyGroups.size()) p->setKeyGroupCount(value);
            return;
        case K::Mute:
        case K::Solo:
        case K::TmMute: *PlayByte(p, f.kind) = static_cast<uint8_t>(value); return;
    }
}

// Switches on the number instead of the field kind, because 1 and 45 have no field and the other
// texts are particular to single numbers. Numbers without a text form give an empty string.
std::string PepSamplerProgram::ProgramParameterText(int32_t number) const {
    akaiProgram* p = Program();
    if (!p) return "";
    char text[32];
    const akaiProgramHdr& h = p->hdr;
    switch (number) {
        case 1: {
            char name[akaiHdr::NameWidth + 1];
            h.getText(akaiHdr::Name, akaiHdr::NameWidth, name);
            return name;
        }
        case 3: return GetMidiChannelText();
        // Polyphony is stored one lower than shown: a byte of 31 reads "32", and 255 reads "256".
        case 4: std::snprintf(text, sizeof text, "%d", h.u8(akaiHdr::Poly) + 1); return text;
        case 5: {
            const char* name = PriorityName(h.u8(akaiHdr::Priority));
            // A byte without a name yields a null pointer, from which a std::string must not be
            // built. The waveform and modulation source lookups below need the same test.
            return name ? name : "";
        }
        // Any value other than 0 reads as "Quietest", as any other than 0 reads as "Held" for the
        // bend mode.
        case 6: return h.u8(akaiHdr::Reassignment) == 0 ? "Oldest" : "Quietest";
        case 10: return IndyOutText(static_cast<int8_t>(GetProgramIndyOut()));
        case 24: return h.u8(akaiHdr::PitchBendMode) == 0 ? "Normal" : "Held";
        case 26:
        case 43: {
            const char* name = LfoWaveformName(h.u8(number == 26 ? akaiHdr::LFOwaveform : akaiHdr::LFO2waveform));
            return name ? name : "";
        }
        case 45: {
            // The 13 detune bytes up to the first zero; never past them.
            char detune[14];
            h.getText(akaiHdr::MasterDetune, 13, detune);
            return detune;
        }
        case 90:
        case 93: MemorySizeText(ProgramParameter(number), text, sizeof text); return text;
        case 91:
        case 92:
        case 94:
        case 95: {
            int32_t part, total;
            Figure(p, number, &part, &total);
            // Formats the uncut percentage, so the text can show "33.3 %" where the integer form
            // answers 33.
            std::snprintf(text, sizeof text, "%3.1f %%", MemoryPercentage(part, total));
            return text;
        }
        default:
            if (IsModSourceParameter(number)) {
                const char* name = ModSourceName(static_cast<uint8_t>(ProgramParameter(number)));
                return name ? name : "";
            }
            return "";
    }
}

// The integer form's read and write in one: answers the value from before the call, and without a
// new value changes nothing. A null number becomes -1, which has no field.
int32_t PepSamplerProgram::SetProgramParameter(ROCParam* number, ROCParam* value) {
    int32_t index = number ? number->Int() : -1;
    // Read before the store, since it serves both as the answer and as the other side of the
    // comparison below.
    int32_t answer = ProgramParameter(index);
    if (!value) return answer;
    KeepAlive hold(this);
    StoreProgramParameter(index, value->Int());
    // Compares the value as passed, not as stored. With -5 in the pan byte, 251 leaves the same
    // byte but still counts as a change, and so does a value the store ignored. Listeners receive
    // the passed value too.
    if (value->Int() != answer) {
        SetDirty(true);
        NotifyParameterChanged(number, value);
    }
    return answer;
}
