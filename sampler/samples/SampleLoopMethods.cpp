// Script methods over the loops of a sample: count, points, fine length,
// repeat count, the quality of a join and the search for a smooth one.
#include <cmath>
#include <string>

#include "platform/akai/akaiProgram.h"
#include "platform/base/objects/PepExceptions.h"
#include "plugin/core/script/ScriptArgs.h"
#include "sampler/samples/CSample.h"
#include "sampler/samples/LoopQuality.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/samples/SampleArgument.h"
#include "sampler/SamplerMethodLabel.h"

using namespace ScriptArgs;
using namespace SamplerMethod;

namespace {

// Parameter numbers of the change notices, those of the first loop's fields.
constexpr int32_t kLoopStartNumber = 302;
constexpr int32_t kLoopEndNumber = 303;
constexpr int32_t kFineLengthNumber = 308;

// "LoopIndex" at position 2, required, 0 to last.
int LoopIndex(ROCParams* args, const char* label, int32_t last, ROCParam** result, int32_t* index) {
    // The argument is required, so past this check Present cannot give null on the next line.
    if (int f = CheckType(args, 2, ROC_INT, true, label, "LoopIndex", result)) return f;
    *index = Present(args, 2)->Int();
    // last itself is allowed. An index can pass here and still lie beyond the sample's loopCount;
    // the methods that read a loop's fields answer that with -1 instead of an error.
    if (*index < 0 || *index > last) return PepArgValueException(result, label, "LoopIndex", 2);
    return 0;
}

}  // namespace

// Answers the earlier count. A new value equal to it leaves the records and the dirty marks alone.
int PepSamplerProgram::SampleLoopCount(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleLoopCount");
    CSample* object;
    if (int f = SampleArgument(this, args, 1, label.c_str(), "Sample", result, &object)) return f;
    if (int f = CheckType(args, 2, ROC_INT, false, label.c_str(), "NewValue", result)) return f;
    genericSample& s = *object->Sample();
    int rc = Answer(result, newROCParam(static_cast<long>(s.loopCount)));
    ROCParam* next = Present(args, 2);
    // A count outside the 16 records stores nothing.
    if (next && next->Int() != s.loopCount && next->Int() >= 0 && next->Int() <= 16) {
        int32_t count = next->Int();
        // Going from 2 loops to 1 resets records 1 to 15, so raising the count later does not
        // bring back the old points.
        for (int32_t i = count; i < 16; ++i) s.loops[i].Init();
        s.loopCount = count;
        SetDirty(true);
        s.dirty = 1;
        s.updateChannels();
    }
    return rc;
}

// Shared body of the start, end and times methods; field selects the record's member and the index
// limit, 7 for times and 15 for the others. Beyond loopCount the answer is -1 and a new value is
// not stored.
int PepSamplerProgram::LoopValue(const char* method, int field, ROCParams* args, ROCParam** result) {
    std::string label = Label(method);
    CSample* object;
    if (int f = SampleArgument(this, args, 1, label.c_str(), "Sample", result, &object)) return f;
    int32_t i;
    if (int f = LoopIndex(args, label.c_str(), field == kLoopTimes ? 7 : 15, result, &i)) return f;
    if (int f = CheckType(args, 3, ROC_INT, false, label.c_str(), "NewValue", result)) return f;
    genericSample& s = *object->Sample();
    if (i >= s.loopCount) return Answer(result, newROCParam(-1));
    // A reference, so the read for the answer and the write below reach the same member.
    int32_t& value = field == kLoopStart ? s.loops[i].start : field == kLoopEnd ? s.loops[i].end : s.loops[i].times;
    // Takes the earlier value, so it has to stand before the assignment.
    int rc = Answer(result, newROCParam(static_cast<long>(value)));
    if (ROCParam* next = Present(args, 3)) {
        value = next->Int();
        s.updateChannels();
        SetDirty(true);
        s.dirty = 1;
        // Times changes send no notice. For the others the number is the same whichever loop
        // changed: setting the start of loop 2 is told as 302.
        if (field != kLoopTimes) NotifySampleParameter(field == kLoopStart ? kLoopStartNumber : kLoopEndNumber, next);
    }
    return rc;
}

int PepSamplerProgram::SampleLoopStart(ROCParams* a, ROCParam** r) { return LoopValue("SampleLoopStart", kLoopStart, a, r); }
int PepSamplerProgram::SampleLoopEnd(ROCParams* a, ROCParam** r) { return LoopValue("SampleLoopEnd", kLoopEnd, a, r); }
int PepSamplerProgram::SampleLoopTimes(ROCParams* a, ROCParam** r) { return LoopValue("SampleLoopTimes", kLoopTimes, a, r); }

// The fine length is a double for the script but an unsigned 32-bit number in the record, so a new
// value is converted twice, once for storing and once for the notice.
int PepSamplerProgram::SampleLoopFineLen(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleLoopFineLen");
    CSample* object;
    if (int f = SampleArgument(this, args, 1, label.c_str(), "Sample", result, &object)) return f;
    int32_t i;
    if (int f = LoopIndex(args, label.c_str(), 15, result, &i)) return f;
    if (int f = CheckType(args, 3, ROC_DOUBLE, false, label.c_str(), "NewValue", result)) return f;
    genericSample& s = *object->Sample();
    // -1.0 and not -1, so the script gets a double in either case.
    if (i >= s.loopCount) return Answer(result, newROCParam(-1.0));
    int rc = Answer(result, newROCParam(static_cast<double>(s.loops[i].fineLen)));
    if (ROCParam* next = Present(args, 3)) {
        double value = next->Double();
        // Keeps the low 32 bits of the whole part: 5e9 is stored as 5000000000 - 4294967296 =
        // 705032704.
        s.loops[i].fineLen = static_cast<uint32_t>(TruncateLow32(value));
        s.updateChannels();
        SetDirty(true);
        s.dirty = 1;
        // Listeners hear the value clamped instead, 5e9 as 2147483647. The parameter made for the
        // notice belongs to this method and is deleted after it.
        ROCParam* told = newROCParam(static_cast<long>(TruncateSaturated32(value)));
        NotifySampleParameter(kFineLengthNumber, told);
        deleteROCParam(told);
    }
    return rc;
}

// The index is checked against the 16 records only and then handed to LoopQuality, whose result
// LoopQualityFigure turns into the script's integer.
int PepSamplerProgram::SampleLoopQual(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleLoopQual");
    CSample* object;
    if (int f = SampleArgument(this, args, 1, label.c_str(), "Sample", result, &object)) return f;
    int32_t i;
    if (int f = LoopIndex(args, label.c_str(), 15, result, &i)) return f;
    return Answer(result, newROCParam(static_cast<long>(LoopQualityFigure(LoopQuality(*object->Sample(), i)))));
}

// Shared body of both searches; forStart selects the end of the loop to look for. All three
// numbers are required, and the chosen frame is answered. No parameter notice is sent from here,
// unlike in LoopValue.
int PepSamplerProgram::LoopSearch(const char* method, bool forStart, ROCParams* args, ROCParam** result) {
    std::string label = Label(method);
    CSample* object;
    if (int f = SampleArgument(this, args, 1, label.c_str(), "Sample", result, &object)) return f;
    int32_t i;
    if (int f = LoopIndex(args, label.c_str(), 15, result, &i)) return f;
    if (int f = CheckType(args, 3, ROC_INT, true, label.c_str(), "StartIndex", result)) return f;
    if (int f = CheckType(args, 4, ROC_INT, true, label.c_str(), "LastIndex", result)) return f;
    if (int f = CheckType(args, 5, ROC_INT, true, label.c_str(), "Treshold", result)) return f;
    int32_t chosen = SearchLoopPoint(*object->Sample(), i, forStart, Present(args, 3)->Int(), Present(args, 4)->Int(),
                                     Present(args, 5)->Int());
    return Answer(result, newROCParam(static_cast<long>(chosen)));
}

int PepSamplerProgram::SampleLoopFindStart(ROCParams* a, ROCParam** r) { return LoopSearch("SampleLoopFindStart", true, a, r); }
int PepSamplerProgram::SampleLoopFindEnd(ROCParams* a, ROCParam** r) { return LoopSearch("SampleLoopFindEnd", false, a, r); }
