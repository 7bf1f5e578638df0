// Script methods that lock a sample, choose its channel, mark it changed and
// put a new sample into a zone, through a sample object or a zone.
#include <algorithm>
#include <cctype>
#include <string>

#include "platform/akai/akaiProgram.h"
#include "platform/base/objects/PepExceptions.h"
#include "plugin/core/script/ScriptArgs.h"
#include "sampler/samples/CSample.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/samples/SampleArgument.h"
#include "sampler/SamplerMethodLabel.h"
#include "sampler/samples/TempSampleCache.h"
#include "sampler/pitch/PitchDataManager.h"

using namespace ScriptArgs;
using namespace SamplerMethod;

// Reads the keygroup at position first and the zone right after it, checking program, type and
// range in that order, and returns 0 when all fit. Errors name the position reported instead:
// SampleLock passes 1 and 2, so a bad zone index at position 2 is reported as 3. The sample can
// come out null for an empty zone, so callers test it.
int PepSamplerProgram::ZoneArguments(const char* label, ROCParams* args, uint32_t first, uint32_t reported,
                                     int32_t* kg, int32_t* zone, genericSample** sample, ROCParam** result) {
    if (!Program()) return NoProgram(label, result);
    ROCParam* kgArg = Present(args, first);
    if (!kgArg || !kgArg->IsType(ROC_INT))
        return PepArgTypeException(result, label, "KeyGroupIndex", ROC_INT, static_cast<int>(reported));
    *kg = kgArg->Int();
    if (*kg < 0 || *kg >= Program()->keyGroupCount) return PepException(result, "%s: Keygroup index out of range!", label);
    ROCParam* zoneArg = Present(args, first + 1);
    if (!zoneArg || !zoneArg->IsType(ROC_INT))
        return PepArgTypeException(result, label, "ZoneIndex", ROC_INT, static_cast<int>(reported + 1));
    *zone = zoneArg->Int();
    // A keygroup has four zones, 0 to 3.
    if (*zone < 0 || *zone > 3) return PepException(result, "%s: Zone index out of range!", label);
    *sample = Program()->zoneSample(*kg, *zone);
    return 0;
}

namespace {

// An optional argument of type at place, reported one position higher.
int Shifted(ROCParams* args, uint32_t place, int32_t type, const char* label, const char* name, ROCParam** result,
            ROCParam** out) {
    *out = Present(args, place);
    // An absent argument passes with *out null, which callers take as a request to read without
    // changing.
    if (*out && !(*out)->IsType(type)) return PepArgTypeException(result, label, name, type, static_cast<int>(place + 1));
    return 0;
}

// Tells the two call forms apart: a sample object first, or keygroup and zone. Only the type
// counts, so a null object still selects the object form and then fails in SampleArgument; a call
// without arguments selects the zone form.
bool ObjectForm(ROCParams* args) {
    ROCParam* first = Present(args, 1);
    return first && first->IsType(ROC_OBJECT);
}

}  // namespace

// Answers the lock state from before the change in both forms. The argument types are checked
// first, so a bad call changes no lock.
int PepSamplerProgram::SampleLock(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleLock");
    if (ObjectForm(args)) {
        CSample* object;
        if (int f = SampleArgument(this, args, 1, 2, label.c_str(), "Sample", result, &object)) return f;
        ROCParam *lock, *temp;
        if (int f = Shifted(args, 2, ROC_BOOL, label.c_str(), "NewValue", result, &lock)) return f;
        if (int f = Shifted(args, 3, ROC_INT, label.c_str(), "TempSample", result, &temp)) return f;
        genericSample* s = object->Sample();
        // The answer is built before the lock is touched; built later, it would give the new
        // state.
        int rc = Answer(result, newROCParam(s->lockValue != 0));
        if (lock) {
            if (lock->Bool()) {
                lockSample(s);
            } else {
                unlockSample(s);
            }
            // The script takes the lock over: the object no longer gives it back.
            if (temp && TempSampleCache().Contains(object)) object->locked = false;
        }
        return rc;
    }
    int32_t kg, zone;
    genericSample* s;
    if (int f = ZoneArguments(label.c_str(), args, 1, 2, &kg, &zone, &s, result)) return f;
    ROCParam* lock;
    if (int f = Shifted(args, 3, ROC_BOOL, label.c_str(), "NewValue", result, &lock)) return f;
    // An empty zone is answered as unlocked.
    int rc = Answer(result, newROCParam(s && s->lockValue != 0));
    if (lock) {
        if (lock->Bool()) {
            // The zone form goes through the program, which is given the indexes rather than the
            // sample.
            Program()->lockSample(kg, zone);
        } else {
            Program()->unlockSample(kg, zone);
        }
    }
    return rc;
}

// Answers the earlier channel in both forms. The object form switches the channel on the sample
// itself, while the zone form has the program set the zone again from the same path with the new
// channel.
int PepSamplerProgram::SampleChannel(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleChannel");
    if (ObjectForm(args)) {
        CSample* object;
        if (int f = SampleArgument(this, args, 1, 2, label.c_str(), "Sample", result, &object)) return f;
        ROCParam* next;
        if (int f = Shifted(args, 2, ROC_INT, label.c_str(), "NewValue", result, &next)) return f;
        genericSample* s = object->Sample();
        int rc = Answer(result, newROCParam(static_cast<long>(s->channel)));
        // A channel outside 0 to count - 1 is no error: nothing changes and the current channel is
        // answered.
        if (next && next->Int() >= 0 && next->Int() < s->getChannelCount()) {
            const auto fields = LockSampleFieldsForWorkers();  // a worker may be reading the channel
            s->setChannel(next->Int());
        }
        return rc;
    }
    int32_t kg, zone;
    genericSample* s;
    if (int f = ZoneArguments(label.c_str(), args, 1, 2, &kg, &zone, &s, result)) return f;
    // An empty zone is answered with -1 before the new value's type is checked.
    if (!s) return Answer(result, newROCParam(-1));
    ROCParam* next;
    if (int f = Shifted(args, 3, ROC_INT, label.c_str(), "NewValue", result, &next)) return f;
    // The channel must be read here, as s may not outlive the setSample call below.
    int rc = Answer(result, newROCParam(static_cast<long>(s->channel)));
    if (next && next->Int() >= 0 && next->Int() < s->getChannelCount()) {
        // The copy keeps the path valid should setSample let go of the sample that holds the
        // string.
        std::string path = s->getFilePath() ? s->getFilePath() : "";
        Program()->setSample(path.empty() ? nullptr : path.c_str(), kg, zone, next->Int(), 0);
        // Drops cached script objects whose samples have left their zones.
        PurgeSamples();
    }
    return rc;
}

// Unlike SampleLock and SampleChannel, this answers the state after the change. It has no object
// form, so errors report the true positions. An empty zone stores nothing and is answered as
// false.
int PepSamplerProgram::SampleDirty(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleDirty");
    int32_t kg, zone;
    genericSample* s;
    if (int f = ZoneArguments(label.c_str(), args, 1, 1, &kg, &zone, &s, result)) return f;
    if (int f = CheckType(args, 3, ROC_BOOL, false, label.c_str(), "NewValue", result)) return f;
    ROCParam* next = Present(args, 3);
    if (next && s) s->dirty = next->Bool() ? 1 : 0;
    return Answer(result, newROCParam(s && s->dirty != 0));
}

// Puts a new sample into the zone, its type chosen by extension without the dot and in any case:
// "WAV" gives a WAV sample, while ".wav" matches nothing, leaves the zone's sample in place and is
// answered as false.
int PepSamplerProgram::SampleCreate(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleCreate");
    int32_t kg, zone;
    genericSample* old;
    if (int f = ZoneArguments(label.c_str(), args, 1, 1, &kg, &zone, &old, result)) return f;
    if (int f = CheckType(args, 3, ROC_STRING, true, label.c_str(), "Extension", result)) return f;
    if (int f = CheckType(args, 4, ROC_INT, false, label.c_str(), "Channels", result)) return f;
    std::string ext = Present(args, 3)->String();
    // tolower is defined only for unsigned char values and EOF, hence the parameter type.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    ROCParam* channels = Present(args, 4);
    int type = ext == "wav" ? kSampleTypeWav : ext == "aif" ? kSampleTypeAif : ext == "s" ? kSampleTypeS : kSampleTypeNone;
    if (type != kSampleTypeNone) {
        genericSample* s = newSample();
        // Without a channel count the sample is mono.
        s->create(type, channels ? channels->Int() : 1);
        s->dirty = 1;
        Program()->setSample(s, kg, zone);
    }
    SetDirty(true);
    return Answer(result, newROCParam(type != kSampleTypeNone));
}
