// Script methods over the program's mute, solo and tm mute bytes and its
// channel mask. None marks the program changed or notifies.
#include "platform/akai/akaiProgram.h"
#include "plugin/core/script/ScriptArgs.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/SamplerMethodLabel.h"

using namespace ScriptArgs;
using namespace SamplerMethod;

namespace {
// Passed to PlayFlag as a plain int. Its selection tests for kMute and kSolo and takes anything
// else as tmMute, so a new value here needs its own branch there.
enum Flag { kMute, kSolo, kTmMute };
}

// Shared body of the three byte methods: answers the value held before the call and stores a new
// one only when an argument is present.
int PepSamplerProgram::PlayFlag(const char* method, const char* argName, int which, ROCParams* args,
                                ROCParam** result) {
    std::string label = Label(method);
    if (!Program()) return NoProgram(label.c_str(), result);
    if (int f = CheckType(args, 1, ROC_INT, false, label.c_str(), argName, result)) return f;
    uint8_t& field = which == kMute ? Program()->mute : which == kSolo ? Program()->solo : Program()->tmMute;
    int old = field;
    // The old value is already copied, since field refers to the program's own byte. The cast
    // keeps the low byte: 256 stores 0, and -1 stores 255.
    if (ROCParam* v = Present(args, 1)) field = static_cast<uint8_t>(v->Int());
    return Answer(result, newROCParam(old));
}

int PepSamplerProgram::PRGmute(ROCParams* args, ROCParam** result) {
    return PlayFlag("PRGmute", "Mute", kMute, args, result);
}

int PepSamplerProgram::PRGsolo(ROCParams* args, ROCParam** result) {
    return PlayFlag("PRGsolo", "Solo", kSolo, args, result);
}

int PepSamplerProgram::PRGtmmute(ROCParams* args, ROCParam** result) {
    return PlayFlag("PRGtmmute", "Mute", kTmMute, args, result);
}

int PepSamplerProgram::PRGtmMidiChannel(ROCParams* args, ROCParam** result) {
    const char* label = "PepSamplerProgram::PRGtmMidiChannel";
    if (!Program()) return NoProgram(label, result);
    if (int f = CheckType(args, 1, ROC_INT, false, label, "MidiChannel", result)) return f;
    // A mask with all 32 bits set answers -1, and passing -1 sets them all again.
    int old = static_cast<int>(Program()->channelMask);
    if (ROCParam* v = Present(args, 1)) Program()->channelMask = static_cast<uint32_t>(v->Int());
    return Answer(result, newROCParam(old));
}
