// PRGIntValue and PRGStringValue: every program parameter by number, as an
// integer or as text.
#include <string>

#include "platform/akai/akaiProgram.h"
#include "plugin/core/script/ScriptArgs.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/programs/ProgramParameters.h"
#include "sampler/SamplerMethodLabel.h"
#include "sampler/programs/ValueNames.h"

using namespace ScriptArgs;
using namespace SamplerMethod;

// The program check runs before the argument checks, so a call with no program and wrong types
// reports the missing program. Index is required, NewValue optional; without it
// SetProgramParameter only reads.
int PepSamplerProgram::PRGIntValue(ROCParams* args, ROCParam** result) {
    const char label[] = "PepSamplerProgram::PRGIntValue";
    if (!Program()) return NoProgram(label, result);
    if (int f = CheckType(args, 1, ROC_INT, true, label, "Index", result)) return f;
    if (int f = CheckType(args, 2, ROC_INT, false, label, "NewValue", result)) return f;
    int32_t answer = SetProgramParameter(Present(args, 1), Present(args, 2));
    return Answer(result, newROCParam(answer));
}

// Answers the text from before the call. A new text is matched to a value, and in several cases
// the caller's own argument is rewritten to the form that took effect.
int PepSamplerProgram::PRGStringValue(ROCParams* args, ROCParam** result) {
    const char label[] = "PepSamplerProgram::PRGStringValue";
    if (!Program()) return NoProgram(label, result);
    if (int f = CheckType(args, 1, ROC_INT, true, label, "Index", result)) return f;
    if (int f = CheckType(args, 2, ROC_STRING, false, label, "NewString", result)) return f;
    ROCParam* indexArg = Present(args, 1);
    int32_t number = indexArg->Int();
    // Must be read before the switch, which changes the field it describes.
    std::string answer = ProgramParameterText(number);
    ROCParam* text = Present(args, 2);
    if (!text) return Answer(result, newROCParam(answer.c_str()));

    KeepAlive hold(this);
    akaiProgramHdr& h = Program()->hdr;
    std::string given = text->String();
    auto rewrite = [text](const char* to) { text->SetStr(to); };
    switch (number) {
        case 1: {
            // The name is read back after storing so the caller sees the cut at 12 characters: "A
            // NAME OF TWENTY CHR" comes back as "A NAME OF TW".
            h.setText(akaiHdr::Name, akaiHdr::NameWidth, given.c_str());
            char name[akaiHdr::NameWidth + 1];
            h.getText(akaiHdr::Name, akaiHdr::NameWidth, name);
            rewrite(name);
            break;
        }
        case 3: {
            // SetMidiChannelText changes given to the channel text in force, so a refused "33" on
            // channel 16 is rewritten to "16".
            SetMidiChannelText(given);
            rewrite(given.c_str());
            break;
        }
        // The byte holds one less than the text: "8" stores 7. Text without leading digits gives 0
        // - 1, whose low byte is 255.
        case 4: h.set8(akaiHdr::Poly, LeadingNumber(given) - 1u); break;
        case 5: h.set8(akaiHdr::Priority, static_cast<uint32_t>(PriorityByName(text))); break;
        case 6: {
            std::string lower = LowerCase(given);
            // One letter decides, because "oldest" has no q and "quietest" no o. Text with neither
            // letter leaves both the field and the argument alone.
            if (lower.find('o') != std::string::npos) {
                h.set8(akaiHdr::Reassignment, 0);
                rewrite("Oldest");
            } else if (lower.find('q') != std::string::npos) {
                h.set8(akaiHdr::Reassignment, 1);
                rewrite("Quietest");
            }
            break;
        }
        case 10: SetProgramIndyOut(static_cast<int8_t>(ParseIndyOutText(text))); break;
        case 24: {
            std::string lower = LowerCase(given);
            // The h is looked for first, so a text containing both letters means Held.
            if (lower.find('h') != std::string::npos) {
                h.set8(akaiHdr::PitchBendMode, 1);
                rewrite("Held");
            } else if (lower.find('n') != std::string::npos) {
                h.set8(akaiHdr::PitchBendMode, 0);
                rewrite("Normal");
            }
            break;
        }
        case 26:
        case 43:
            h.set8(number == 26 ? akaiHdr::LFOwaveform : akaiHdr::LFO2waveform,
                   static_cast<uint32_t>(LfoWaveformByName(text)));
            break;
        case 45: h.setText(akaiHdr::MasterDetune, 12, given.c_str()); break;
        default:
            if (IsModSourceParameter(number)) {
                // Through the integer form, so its change rule applies.
                ROCParam* value = newROCParam(ModSourceByName(text));
                // The value must outlive this call, which hands it on to the notification; it is
                // deleted only afterwards.
                SetProgramParameter(indexArg, value);
                deleteROCParam(value);
            }
            break;
    }
    return Answer(result, newROCParam(answer.c_str()));
}
