// The zone-sample numbers 300 to 315 (SampleIntValue, SampleStringValue and
// the editor operations behind them) and the zone-sample methods Zonename,
// ZoneSamplePath, ZoneSampleSet and ZoneSampleExists.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/akai/akaiProgram.h"
#include "platform/base/services/FileString.h"
#include "platform/base/services/ScreenCursor.h"
#include "plugin/core/script/ScriptArgs.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/pitch/PitchDataManager.h"
#include "sampler/SamplerMethodLabel.h"
#include "sampler/programs/ValueNames.h"

using namespace ScriptArgs;
using namespace SamplerMethod;

namespace {

int32_t Clamp(int32_t v, int32_t low, int32_t high) { return v > high ? high : v < low ? low : v; }

// A decimal number at the start of a text (sign allowed), 0 without one.
int32_t DecimalOf(const std::string& text) { return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10)); }

}  // namespace

// Answers the value held before the call and, when newValue is given, stores it. -1 stands for no
// program, no sample in the zone or a number without an integer form, such as 307 and 312. Apart
// from 314, which writes the limited count back, newValue is left as it came, and dirty flags are
// the caller's task.
int32_t PepSamplerProgram::ZoneSampleValue(int32_t number, int32_t keyGroup, int32_t zone, ROCParam* newValue) {
    akaiProgram* p = Program();
    genericSample* s = p ? p->zoneSample(keyGroup, zone) : nullptr;
    if (!s) return -1;
    const bool store = newValue != nullptr;
    const int32_t v = store ? newValue->Int() : 0;
    // Taken even when loopCount is 0, so the loop cases check the count before they answer from
    // it.
    genericLoop& loop = s->loops[0];
    const int32_t frames = s->getFrameCount();
    switch (number) {
        case 300: {
            int32_t answer = s->key;
            if (store) s->key = v & 0xFF;
            return answer;
        }
        case 301: {
            int32_t answer = s->playbackType;
            if (store) s->playbackType = v & 0xFF;
            return answer;
        }
        case 302: {
            int32_t answer = s->loopCount > 0 ? loop.start : 0;
            if (store) {
                if (s->loopCount == 0) s->loopCount = 1;
                // Kept within 0 and loop.end: with an end of 1000, 1500 becomes 1000 and -5
                // becomes 0. While the end is still 0 each start becomes 0, so a new loop needs
                // its end set first.
                loop.start = v > loop.end ? loop.end : v < 0 ? 0 : v;
            }
            return answer;
        }
        case 303: {
            int32_t answer = s->loopCount > 0 ? loop.end : 0;
            if (store) {
                // A loop comes into being only for an end beyond the sample's start; a smaller one
                // is stored without switching a loop on.
                if (v > s->start && s->loopCount == 0) s->loopCount = 1;
                // The last frame is the highest end: with 1000 frames, 1000 becomes 999. The test
                // against loop.start comes first and wins.
                loop.end = v < loop.start ? loop.start : v >= frames ? frames - 1 : v;
            }
            return answer;
        }
        case 304: {
            int32_t answer = s->holdLoopTuneOff;
            if (store) s->holdLoopTuneOff = static_cast<int8_t>(v);
            return answer;
        }
        case 305: {
            int32_t answer = s->tune;
            if (store) s->tune = static_cast<int16_t>(v);
            return answer;
        }
        case 306: {
            int32_t answer = s->channel;
            // An output the sample does not have is ignored. Otherwise the zone is set anew from
            // the same path with channel v, which replaces the sample and does not edit it.
            if (store && v >= 0 && v < s->getChannelCount()) {
                // The path outlives the sample it came from, which the store may free.
                const std::string path = s->getFilePath() ? s->getFilePath() : "";
                // The notice needs s while it still exists, so it goes out before setSample; after
                // PurgeSamples s must not be used, and the answer was read beforehand.
                SampleDeletionNotice(s);
                p->setSample(path.c_str(), keyGroup, zone, v, 0);
                PurgeSamples();
            }
            return answer;
        }
        case 308: {
            int32_t answer = s->loopCount > 0 ? static_cast<int32_t>(loop.fineLen) : 0;
            if (store) loop.fineLen = static_cast<uint32_t>(v);
            return answer;
        }
        case 309: {
            int32_t answer = s->start;
            // Start and end limit each other: this one stays within 0 and s->end, and number 310
            // keeps the end between s->start and the last frame.
            if (store) s->start = v > s->end ? s->end : v < 0 ? 0 : v;
            return answer;
        }
        case 310: {
            int32_t answer = s->end;
            if (store) s->end = v < s->start ? s->start : v >= frames ? frames - 1 : v;
            return answer;
        }
        case 311: {
            int32_t answer = static_cast<int32_t>(s->sampleRate);
            if (store) {
                const auto fields = LockSampleFieldsForWorkers();  // a worker may be reading the rate
                s->sampleRate = static_cast<uint32_t>(v);
            }
            return answer;
        }
        case 313: {
            int32_t answer = s->bitsPerSample;
            if (store) {
                // The order matters here and in 314 and 315: give notice, take the sample from the
                // workers, and only then change what they may read.
                SampleDeletionNotice(s);
                TakeSampleFromPitchWorkers(s);
                s->setBitsPerSample(v & 0xFFFF);
            }
            return answer;
        }
        case 314: {
            int32_t answer = (s->bitsPerSample + 7) / 8;
            if (store) {
                int32_t bytes = Clamp(v, 1, 4);
                // Written back so that SampleIntValue compares and reports what was stored: 9
                // becomes 4, and the sample gets 32 bits.
                newValue->SetInt(bytes);
                SampleDeletionNotice(s);
                TakeSampleFromPitchWorkers(s);
                s->setBitsPerSample(8 * bytes);
            }
            return answer;
        }
        case 315: {
            int32_t answer = PitchDataEntries(s) != 0 ? 1 : 0;
            if (store) {
                ScreenCursor busy;
                SampleDeletionNotice(s);
                TakeSampleFromPitchWorkers(s);
                if (v != 0) {
                    // The old data goes first; without a manager the sample is then left with none
                    // and nothing is started.
                    s->clearPitchData();
                    if (CPitchDataManager* m = ThePitchDataManager()) m->StartSampleCalculation(s, CurrentPitchSettings());
                } else {
                    s->setPitchData(nullptr, 0);
                }
            }
            return answer;
        }
        default: return -1;
    }
}

// Text form of the same numbers. The answer is cleared first, so a missing sample or a number
// without text gives an empty one. For 301 and 306 the dirty flags are set here when the stored
// value changes.
void PepSamplerProgram::ZoneSampleText(int32_t number, int32_t keyGroup, int32_t zone, std::string& answer,
                                       ROCParam* newText) {
    answer.clear();
    akaiProgram* p = Program();
    genericSample* s = p ? p->zoneSample(keyGroup, zone) : nullptr;
    if (!s) return;
    const bool store = newText && newText->IsType(ROC_STRING);
    char text[32];
    switch (number) {
        case 301: {
            // The names are shifted by one against the stored type: 255 or -1 wraps to entry 0 and
            // type 0 is entry 1. Storing takes the one off again, and a result below 0 becomes 0.
            const char* name = PlaybackTypeName(static_cast<uint8_t>(s->playbackType + 1));
            answer = name ? name : "";
            if (store) {
                int32_t type = PlaybackTypeByName(newText) - 1;
                if (type < 0) type = 0;
                const int32_t old = s->playbackType;
                s->playbackType = type;
                s->updateChannels();
                if (old != type) {
                    s->dirty = 1;
                    SetDirty(true);
                }
            }
            return;
        }
        case 306: {
            const char* name = OutputName(static_cast<uint8_t>(s->channel), s->getChannelCount());
            answer = name ? name : "";
            if (store) {
                const int32_t channel = OutputByName(newText, s->getChannelCount());
                if (channel < 0 || channel >= s->getChannelCount()) return;
                const int32_t before = s->channel;
                // The change goes through number 306 of ZoneSampleValue, which swaps the zone's
                // sample; the parameter made for it is freed right after.
                ROCParam* value = newROCParam(channel);
                ZoneSampleValue(306, keyGroup, zone, value);
                deleteROCParam(value);
                // The zone's sample as it stands now: the store may have freed s.
                genericSample* now = p->zoneSample(keyGroup, zone);
                if (now && now->channel != before) {
                    now->dirty = 1;
                    SetDirty(true);
                }
            }
            return;
        }
        case 307: {
            const char* path = s->getFilePath();
            answer = path ? FileString(path).Name() : "";
            int32_t uses = getSampleUseCount(s);
            // A count is added from two uses on: a sample named kick used three times reads kick
            // (3).
            if (uses >= 2) {
                std::snprintf(text, sizeof text, " (%d)", uses);
                answer += text;
            }
            return;
        }
        case 312: answer = s->getFilePath() ? s->getFilePath() : ""; return;
        case 313:
        case 314: {
            answer = std::to_string(s->bitsPerSample);
            if (!store) return;
            int32_t n = DecimalOf(newText->String());
            if (number == 313) {
                // Text without a leading number reads as 0 and, like a negative one, changes
                // nothing under 313.
                if (n > 0) {
                    SampleDeletionNotice(s);
                    TakeSampleFromPitchWorkers(s);
                    s->setBitsPerSample(n & 0xFFFF);
                }
            } else {
                // Here the text is a depth in bits, while 314 in ZoneSampleValue takes bytes. 12
                // gives 19 / 8 = 2 bytes, so 16 bits; 0 gives 8 bits and 100 stops at 32. The sum
                // is 64 bits wide because n + 7 could overflow.
                int64_t sum = static_cast<int64_t>(n) + 7;
                int32_t bytes = sum < 8 ? 1 : static_cast<int32_t>(std::min<int64_t>(sum / 8, 4));
                SampleDeletionNotice(s);
                TakeSampleFromPitchWorkers(s);
                s->setBitsPerSample(8 * bytes);
            }
            // The caller's text then shows the depth in force, even when the typed one was rounded
            // or refused.
            newText->SetStr(std::to_string(s->bitsPerSample).c_str());
            return;
        }
        default: return;
    }
}

int PepSamplerProgram::SampleIntValue(ROCParams* args, ROCParam** result) {
    const char label[] = "PepSamplerProgram::SampleIntValue";
    int32_t kg, zone;
    genericSample* sample;
    if (int f = ZoneArguments(label, args, 1, 1, &kg, &zone, &sample, result)) return f;
    if (int f = CheckType(args, 3, ROC_INT, true, label, "Index", result)) return f;
    if (int f = CheckType(args, 4, ROC_INT, false, label, "NewValue", result)) return f;
    ROCParam* indexArg = Present(args, 3);
    ROCParam* value = Present(args, 4);
    KeepAlive hold(this);
    const int32_t answer = ZoneSampleValue(indexArg->Int(), kg, zone, value);
    if (value && value->Int() != answer) {
        // Looked up again because number 306 may have replaced the sample that ZoneArguments
        // found.
        if (genericSample* now = Program()->zoneSample(kg, zone)) {
            SetDirty(true);
            now->dirty = 1;
            now->updateChannels();
            NotifyParameterChanged(indexArg, value, Present(args, 1), Present(args, 2));
        }
    }
    return Answer(result, newROCParam(answer));
}

int PepSamplerProgram::SampleStringValue(ROCParams* args, ROCParam** result) {
    const char label[] = "PepSamplerProgram::SampleStringValue";
    int32_t kg, zone;
    genericSample* sample;
    if (int f = ZoneArguments(label, args, 1, 1, &kg, &zone, &sample, result)) return f;
    if (int f = CheckType(args, 3, ROC_INT, true, label, "Index", result)) return f;
    if (int f = CheckType(args, 4, ROC_STRING, false, label, "NewString", result)) return f;
    KeepAlive hold(this);
    std::string answer;
    ZoneSampleText(Present(args, 3)->Int(), kg, zone, answer, Present(args, 4));
    return Answer(result, newROCParam(answer.c_str()));
}

// The zone-sample methods: one keygroup and zone, checked as every zone method.
int PepSamplerProgram::Zonename(ROCParams* args, ROCParam** result) {
    const char label[] = "PepSamplerProgram::Zonename";
    int32_t kg, zone;
    genericSample* sample;
    if (int f = ZoneArguments(label, args, 1, 1, &kg, &zone, &sample, result)) return f;
    if (int f = CheckType(args, 3, ROC_STRING, false, label, "NewString", result)) return f;
    const char* name = sample ? sample->getName() : nullptr;
    return Answer(result, newROCParam(name ? name : ""));
}

int PepSamplerProgram::ZoneSamplePath(ROCParams* args, ROCParam** result) {
    const char label[] = "PepSamplerProgram::ZoneSamplePath";
    int32_t kg, zone;
    genericSample* sample;
    if (int f = ZoneArguments(label, args, 1, 1, &kg, &zone, &sample, result)) return f;
    if (int f = CheckType(args, 3, ROC_STRING, false, label, "NewPath", result)) return f;
    nimboKeyGroup* ext = Program()->ext(kg);
    const char* old = ext ? ext->getSamplePath(zone) : nullptr;
    // A copy, because setSamplePath may replace the text that old points to.
    const std::string answer = old ? old : "";
    if (ROCParam* path = Present(args, 3))
        if (ext) ext->setSamplePath(zone, path->String(), true);
    return Answer(result, newROCParam(answer.c_str()));
}

int PepSamplerProgram::ZoneSampleSet(ROCParams* args, ROCParam** result) {
    const char label[] = "PepSamplerProgram::ZoneSampleSet";
    int32_t kg, zone;
    genericSample* sample;
    if (int f = ZoneArguments(label, args, 1, 1, &kg, &zone, &sample, result)) return f;
    if (int f = CheckType(args, 3, ROC_STRING, false, label, "NewSample", result)) return f;
    KeepAlive hold(this);
    // Called while the old sample is still in the zone, and only when there is one.
    if (sample) ZoneSampleLeaves(kg, zone);
    // A path puts its channel 0 into the zone; without one a null sample empties it.
    if (ROCParam* path = Present(args, 3))
        Program()->setSample(path->String(), kg, zone, 0, 0);
    else
        Program()->setSample(static_cast<genericSample*>(nullptr), kg, zone);
    SetDirty(true);
    PurgeSamples();
    return AnswerNothing(result);
}

int PepSamplerProgram::ZoneSampleExists(ROCParams* args, ROCParam** result) {
    const char label[] = "PepSamplerProgram::ZoneSampleExists";
    int32_t kg, zone;
    genericSample* sample;
    if (int f = ZoneArguments(label, args, 1, 1, &kg, &zone, &sample, result)) return f;
    // An empty zone passes ZoneArguments and answers false; only bad arguments fail.
    return Answer(result, sample != nullptr);
}
