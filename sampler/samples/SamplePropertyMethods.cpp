// Script methods over the header values of one sample a script holds.
#include <cmath>
#include <string>

#include "platform/akai/akaiProgram.h"
#include "platform/base/services/FileString.h"
#include "platform/base/objects/PepExceptions.h"
#include "platform/base/services/UnitAttribute.h"
#include "plugin/core/script/ScriptArgs.h"
#include "sampler/samples/CSample.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/samples/SampleArgument.h"
#include "sampler/SamplerMethodLabel.h"
#include "sampler/pitch/PitchDataManager.h"

using namespace ScriptArgs;
using namespace SamplerMethod;

namespace {

// How a header field stores a new value.
enum class Store { Low8, Low8Signed, Whole };

// Cuts a script's number down to what the field keeps, before it is compared or stored. 300
// becomes 44 with Low8, 200 becomes -56 with Low8Signed, and Whole passes both through unchanged.
int32_t Stored(Store how, int32_t value) {
    switch (how) {
        case Store::Low8: return value & 0xFF;
        case Store::Low8Signed: return static_cast<int8_t>(static_cast<uint8_t>(value));
        default: return value;
    }
}

}  // namespace

// Shared body of the seven header methods below. Argument 1 names the sample and argument 2 may
// carry a new value; without it the call only reads. The first failed check hands its code back
// before anything in the sample has changed, and the code of the answer is returned even when a
// store follows it.
int PepSamplerProgram::SampleHeaderValue(const char* method, int field, ROCParams* args, ROCParam** result) {
    std::string label = Label(method);
    CSample* object;
    if (int f = SampleArgument(this, args, 1, label.c_str(), "Sample", result, &object)) return f;
    if (int f = CheckType(args, 2, ROC_INT, false, label.c_str(), "NewValue", result)) return f;
    genericSample& s = *object->Sample();
    int32_t old = 0;
    Store how = Store::Whole;
    switch (field) {
        case kKey: old = s.key, how = Store::Low8; break;
        case kPlaybackType: old = s.playbackType, how = Store::Low8; break;
        case kHoldLoopTuneOff: old = s.holdLoopTuneOff, how = Store::Low8Signed; break;
        case kTune: old = s.tune; break;
        case kSampleRate: old = static_cast<int32_t>(s.sampleRate); break;
        case kStart: old = s.start; break;
        default: old = s.end; break;
    }
    // The answer is the value before the change; the rate reads unsigned.
    int rc = field == kSampleRate ? Answer(result, newROCParam(static_cast<long>(s.sampleRate)))
                                  : Answer(result, newROCParam(static_cast<long>(old)));
    if (ROCParam* next = Present(args, 2)) {
        // Cut down first, so that writing 300 to a key that holds 44 compares as equal and leaves
        // both dirty flags alone.
        int32_t value = Stored(how, next->Int());
        if (value != old) {
            SetDirty(true);
            s.dirty = 1;
        }
        switch (field) {
            case kKey: s.key = value; break;
            case kPlaybackType: s.playbackType = value; break;
            case kHoldLoopTuneOff: s.holdLoopTuneOff = static_cast<int8_t>(value); break;
            case kTune: s.tune = value; break;
            case kSampleRate: {
                // The guard lives until the end of this case block, so it is gone again before
                // updateChannels runs.
                const auto fields = LockSampleFieldsForWorkers();  // a worker may be reading the rate
                s.sampleRate = static_cast<uint32_t>(value);
                break;
            }
            case kStart: s.start = value; break;
            default:
                // Only the sample's own flag is forced here; the program is marked above and just
                // when the end differs.
                s.end = value;
                s.dirty = 1;  // the end marks the sample changed even when it stays
                break;
        }
        // Comes after the field is written, and runs for each store, even one that repeats the old
        // value.
        s.updateChannels();
    }
    return rc;
}

// The name goes into the label of error texts, and the constant picks the field in both switches
// of SampleHeaderValue.
int PepSamplerProgram::Samplekey(ROCParams* a, ROCParam** r) { return SampleHeaderValue("Samplekey", kKey, a, r); }
int PepSamplerProgram::SampleplaybackType(ROCParams* a, ROCParam** r) {
    return SampleHeaderValue("SampleplaybackType", kPlaybackType, a, r);
}
int PepSamplerProgram::SampleholdLoopTuneOff(ROCParams* a, ROCParam** r) {
    return SampleHeaderValue("SampleholdLoopTuneOff", kHoldLoopTuneOff, a, r);
}
int PepSamplerProgram::Sampletune(ROCParams* a, ROCParam** r) { return SampleHeaderValue("Sampletune", kTune, a, r); }
int PepSamplerProgram::SampleSampleRate(ROCParams* a, ROCParam** r) {
    return SampleHeaderValue("SampleSampleRate", kSampleRate, a, r);
}
int PepSamplerProgram::SampleStart(ROCParams* a, ROCParam** r) { return SampleHeaderValue("SampleStart", kStart, a, r); }
int PepSamplerProgram::SampleEnd(ROCParams* a, ROCParam** r) { return SampleHeaderValue("SampleEnd", kEnd, a, r); }

namespace {

// The tune corrected for the ratio of the sample's rate to the host's.
int32_t RecalculatedTune(uint32_t sampleRate, int32_t tune, double hostRate) {
    // A doubled rate counts as 3072 tune units: 88200 on a host at 44100 gives r = 2 and d =
    // -3072. With tune 0 the difference is 3072, and shifted up by 16 bits the result is
    // 201326592.
    double r = static_cast<double>(sampleRate) / hostRate;
    // Written as a negation so that NaN fails too. A sample rate of 0 gives r = 0 and a host rate
    // of 0 gives infinity or NaN, and log2 has no usable tune for those.
    if (!(r > 0) || !std::isfinite(r)) return 0;
    int32_t d = TruncateSaturated32(-3072.0 * std::log2(r));
    // The subtraction is done in 64 bits so it cannot overflow, and the shift on an unsigned
    // value, where high bits just drop off. Only the low 16 bits of the difference survive: 32768
    // turns into the lowest int32_t value.
    return static_cast<int32_t>(static_cast<uint32_t>(tune - static_cast<int64_t>(d)) << 16);
}

}  // namespace

int PepSamplerProgram::SampleRecalcTune(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleRecalcTune");
    CSample* object;
    if (int f = SampleArgument(this, args, 1, label.c_str(), "Sample", result, &object)) return f;
    if (int f = CheckType(args, 2, ROC_INT, false, label.c_str(), "NewValue", result)) return f;
    const genericSample& s = *object->Sample();
    return Answer(result, newROCParam(static_cast<long>(RecalculatedTune(s.sampleRate, s.tune, UnitAttribute::sampleRate))));
}

int PepSamplerProgram::SampleSize(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleSize");
    CSample* object;
    if (int f = SampleArgument(this, args, 1, label.c_str(), "Sample", result, &object)) return f;
    if (int f = CheckType(args, 2, ROC_INT, false, label.c_str(), "NewSize", result)) return f;
    // Taken before Resize, so the script receives the frame count the sample had when the call
    // began.
    int rc = Answer(result, newROCParam(static_cast<long>(object->FrameCount())));
    if (ROCParam* size = Present(args, 2)) object->Resize(size->Int());
    return rc;
}

int PepSamplerProgram::SampleGetRefCount(ROCParams* args, ROCParam** result) {
    CSample* object;
    if (int f = SampleArgument(this, args, 1, Label("SampleGetRefCount").c_str(), "Sample", result, &object)) return f;
    return Answer(result, newROCParam(static_cast<long>(object->Sample()->refCount)));
}

int PepSamplerProgram::SampleChannelCount(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleChannelCount");
    CSample* object;
    if (int f = SampleArgument(this, args, 1, label.c_str(), "Sample", result, &object)) return f;
    if (int f = CheckType(args, 2, ROC_INT, false, label.c_str(), "NewValue", result)) return f;
    int rc = Answer(result, newROCParam(static_cast<long>(object->Sample()->getChannelCount())));
    if (ROCParam* count = Present(args, 2)) {
        // Channels dropped or added: no worker may read the old ones.
        TakeSampleFromPitchWorkers(object->Sample());
        object->Sample()->setChannelCount(count->Int());
    }
    return rc;
}

int PepSamplerProgram::SampleFilePath(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleFilePath");
    CSample* object;
    if (int f = SampleArgument(this, args, 1, label.c_str(), "Sample", result, &object)) return f;
    if (int f = CheckType(args, 2, ROC_STRING, false, label.c_str(), "NewValue", result)) return f;
    const char* path = object->Sample()->getFilePath();
    // Made before setFilePath, so it carries the old path; a sample without a path answers an
    // empty text.
    int rc = Answer(result, newROCParam(path ? path : ""));
    if (ROCParam* next = Present(args, 2)) object->Sample()->setFilePath(next->String());
    return rc;
}

int PepSamplerProgram::SampleFileName(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleFileName");
    const genericSample* sample = nullptr;
    // Position of the optional text argument: 2 after a sample object, 3 after a keygroup and zone
    // pair. When argument 1 is missing or of another type, sample stays null and the answer is an
    // empty text.
    uint32_t next = 2;
    ROCParam* first = Present(args, 1);
    if (first && first->IsType(ROC_OBJECT)) {
        CSample* object;
        if (int f = SampleObjectKind(args, 1, 1, true, label.c_str(), "SampleOrKeyGroup", result, &object)) return f;
        if (!object) return PepArgValueException(result, label.c_str(), "SampleOrKeyGroup", 1);
        sample = object->Sample();
        if (!sample) ReleaseSample(object);  // goes on without a sample
    } else if (first && first->IsType(ROC_INT)) {
        if (!Program()) return NoProgram(label.c_str(), result);
        int32_t kg = first->Int();
        if (kg < 0 || kg >= Program()->keyGroupCount)
            return PepException(result, "%s: Keygroup index out of range!", label.c_str());
        if (int f = CheckType(args, 2, ROC_INT, true, label.c_str(), "ZoneIndex", result)) return f;
        int32_t zone = Present(args, 2)->Int();
        if (zone < 0 || zone > 3) return PepException(result, "%s: Zone index out of range!", label.c_str());
        sample = Program()->zoneSample(kg, zone);
        next = 3;
    }
    if (int f = CheckType(args, next, ROC_STRING, false, label.c_str(), "NewValue", result)) return f;
    std::string name;
    if (sample && sample->getFilePath()) {
        FileString parts(sample->getFilePath());
        name = parts.Name();
        // The dot joins two parts only: with the name snare and the extension wav the result is
        // snare.wav, with an empty name just wav.
        if (!parts.Extension().empty()) name += (name.empty() ? "" : ".") + parts.Extension();
    }
    return Answer(result, newROCParam(name.c_str()));
}

int PepSamplerProgram::SampleBits(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleBits");
    CSample* object;
    if (int f = SampleArgument(this, args, 1, label.c_str(), "Sample", result, &object)) return f;
    if (int f = CheckType(args, 2, ROC_INT, false, label.c_str(), "NewValue", result)) return f;
    genericSample& s = *object->Sample();
    int rc = Answer(result, newROCParam(static_cast<long>(s.bitsPerSample)));
    if (ROCParam* next = Present(args, 2)) {
        // Only the low 16 bits count, so 65552 asks for 16. The cut comes before the comparison,
        // which lets an equal depth pass without touching flags or workers.
        uint16_t bits = static_cast<uint16_t>(next->Int());
        if (bits != s.bitsPerSample) {
            SetDirty(true);
            s.dirty = 1;
            // Must come before setBitsPerSample, so that no pitch worker still reads the sample
            // while its depth changes.
            TakeSampleFromPitchWorkers(&s);
            s.setBitsPerSample(bits);
        }
    }
    return rc;
}
