// Individual outputs of the program and its zones, their text form, the
// output limit and the memory figures.
#include <cctype>
#include <cstdio>

#include "platform/akai/akaiProgram.h"
#include "platform/hvwindows/hvMemory.h"
#include "plugin/core/script/ScriptArgs.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/programs/ProgramParameters.h"

using namespace ScriptArgs;

// Outputs count from 0, and a byte of 128 or more is negative as int8_t and means off. Without a
// program the answer is 0, the first output.
uint8_t PepSamplerProgram::GetProgramIndyOut() const {
    return Program() ? Program()->hdr.u8(akaiHdr::IndyOutput) : 0;
}

void PepSamplerProgram::SetProgramIndyOut(int8_t value) {
    if (!Program()) return;
    // Stored before the notifications, so a listener that reads the output back gets the new
    // value.
    Program()->hdr.set8(akaiHdr::IndyOutput, static_cast<uint8_t>(value));
    KeepAlive hold(this);
    NotifyParameterChanged(10, value);
    NotifyParameterChanged(230, value);
}

uint8_t PepSamplerProgram::GetZoneIndyOut(int keyGroup, int zone) const {
    const akaiKeyGroup* kg = Program() ? Program()->keyGroup(keyGroup) : nullptr;
    if (!kg || zone < 0 || zone > 3) return 255;
    // The sum wraps at 8 bits, which makes negative offsets work: offset 253 (-3) with program
    // output 4 gives 257, kept as 1.
    uint8_t output = static_cast<uint8_t>(kg->u8(akaiKg::OutOffset + static_cast<unsigned>(zone)) + GetProgramIndyOut());
    // Compared as a signed value, so a negative sum passes a limit of 0 or more and is returned as
    // it is, still reading as off.
    return static_cast<int8_t>(output) < maxIndyOut ? output : 255;
}

void PepSamplerProgram::SetZoneIndyOut(int keyGroup, int zone, int8_t value) {
    akaiKeyGroup* kg = Program() ? Program()->keyGroup(keyGroup) : nullptr;
    if (!kg || zone < 0 || zone > 3) return;
    // Stored as the distance from the program's output, so the zone moves along when that changes.
    // Output 1 under program output 4 is stored as 253; listeners are told the 1.
    kg->set8(akaiKg::OutOffset + static_cast<unsigned>(zone), static_cast<uint8_t>(value) - GetProgramIndyOut());
    KeepAlive hold(this);
    NotifyParameterChanged(201, value);
    NotifyParameterChanged(230, value);
}

std::string PepSamplerProgram::IndyOutText(int8_t output) {
    if (output < 0) return "Off";
    char text[8];
    std::snprintf(text, sizeof text, "%d", output + 1);
    return text;
}

uint8_t PepSamplerProgram::ParseIndyOutText(std::string& text) const {
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Cut to 8 bits: "258" becomes 1, while "0" wraps to 255, whose high bit means off.
    uint8_t less = static_cast<uint8_t>(LeadingNumber(lower) - 1u);
    // An "o" anywhere turns the output off, even in "2 o". Empty text is kept out of the high bit
    // test and stands for output 0.
    if ((!text.empty() && (less & 0x80)) || lower.find('o') != std::string::npos) {
        text = "Off";
        return 255;
    }
    int8_t output = text.empty() ? 0 : static_cast<int8_t>(less);
    if (output < maxIndyOut) return static_cast<uint8_t>(output);
    // Text above the limit is rewritten to the last output: with limit 8, "12" gives 7 and "8".
    // Limit 0 leaves no output, so the answer is 255 and the text "0".
    uint8_t last = static_cast<uint8_t>(maxIndyOut - 1);
    char number[8];
    std::snprintf(number, sizeof number, "%d", static_cast<int8_t>(last) + 1);
    text = number;
    return last;
}

uint8_t PepSamplerProgram::ParseIndyOutText(ROCParam* text) const {
    std::string value = text && text->IsType(ROC_STRING) ? text->String() : "";
    uint8_t output = ParseIndyOutText(value);
    // Written back only when parsing changed the text; a missing or non-string parameter is parsed
    // as empty text.
    if (text && text->IsType(ROC_STRING) && value != text->String()) text->SetStr(value.c_str());
    return output;
}

int PepSamplerProgram::MaxIndyOut(ROCParams* args, ROCParam** result) {
    if (int f = CheckType(args, 1, ROC_INT, false, "PepSamplerProgram::MaxIndyOut", "NewMaxIndyOut", result))
        return f;
    // The answer is the limit from before the call, so a call without an argument just reads it.
    int32_t old = maxIndyOut;
    if (ROCParam* limit = Present(args, 1)) maxIndyOut = limit->Int();
    return Answer(result, newROCParam(old));
}

int PepSamplerProgram::GetTotalPhysicalMemory(ROCParams*, ROCParam** result) {
    return Answer(result, newROCParam(hvGetTotalPhysicalMemory()));
}

int PepSamplerProgram::GetLockedMemory(ROCParams*, ROCParam** result) {
    return Answer(result, newROCParam(hvGetLockedMemory()));
}

int PepSamplerProgram::GetUsedPhysicalMemory(ROCParams* args, ROCParam** result) {
    if (int f = CheckType(args, 1, ROC_BOOL, false, "PepSamplerProgram::GetUsedPhysicalMemory", "Locked", result))
        return f;
    ROCParam* locked = Present(args, 1);
    // A missing argument counts as true and gives the locked figure.
    return Answer(result, newROCParam(!locked || locked->Bool() ? getTotalLockedMem() : getTotalMem()));
}
