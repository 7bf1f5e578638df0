// Script methods that hand out the program's samples and read and edit their
// frames, and the preset names of a SoundFont file.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/akai/SoundFontPresets.h"
#include "platform/akai/akaiProgram.h"
#include "platform/base/objects/PepExceptions.h"
#include "plugin/core/script/ScriptArgs.h"
#include "sampler/samples/CSample.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/samples/SampleArgument.h"
#include "sampler/SamplerMethodLabel.h"
#include "sampler/pitch/PitchDataManager.h"

using namespace ScriptArgs;
using namespace SamplerMethod;

namespace {

// The record that stands for the library's own sample data in a memory figure.
constexpr int64_t kSampleRecordBytes = 560;

// Required integer arguments at positions first, first + 1, ... under names.
int Integers(ROCParams* args, const char* label, uint32_t first, std::initializer_list<const char*> names,
             ROCParam** result, int32_t* out) {
    // Reads one integer per name into out, which must have room for as many values as there are
    // names. The first argument that fails ends the reading, so after a non-zero answer out may be
    // only partly filled and must not be used.
    uint32_t at = first;
    for (const char* name : names) {
        if (int f = CheckType(args, at, ROC_INT, true, label, name, result)) return f;
        *out++ = Present(args, at++)->Int();
    }
    return 0;
}

// The sample (pos 1) and the required integers after it, under names.
int SampleAndIntegers(PepSamplerProgram* editor, ROCParams* args, const char* label,
                      std::initializer_list<const char*> names, ROCParam** result, CSample** object, int32_t* out) {
    // The sample is checked before the integers, so a call wrong in both reports the sample. The
    // integers start at position 2: out[0] is the argument right after the sample.
    if (int f = SampleArgument(editor, args, 1, label, "Sample", result, object)) return f;
    return Integers(args, label, 2, names, result, out);
}

// A second sample argument (pos 2): a CSample is needed, but one without
// sample data passes (the operation then answers false) and is not released.
int OtherSample(ROCParams* args, const char* label, const char* name, ROCParam** result, CSample** out) {
    // SampleObjectKind is used in place of SampleArgument because the latter would release an
    // object whose sample has gone.
    if (int f = SampleObjectKind(args, 2, 2, true, label, name, result, out)) return f;
    if (!*out) return PepArgValueException(result, label, name, 2);
    return 0;
}

}  // namespace

int PepSamplerProgram::SampleGet(ROCParams* args, ROCParam** result) {
    // The label is kept in a local string because the pointer from c_str() is passed to several
    // calls and must stay valid for all of them.
    std::string label = Label("SampleGet");
    int32_t kg, zone;
    genericSample* s;
    if (int f = ZoneArguments(label.c_str(), args, 1, 1, &kg, &zone, &s, result)) return f;
    // The object comes from the editor's cache, so asking twice for the same zone gives the script
    // the same CSample as long as it stays cached; only a newly made object raises the sample's
    // reference.
    return Answer(result, newROCParam(static_cast<RIOObject*>(ZoneSampleObject(kg, zone))));
}

int PepSamplerProgram::SampleGetByName(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleGetByName");
    // The program is checked before the arguments, since the name search below needs one to look
    // in.
    if (!Program()) return NoProgram(label.c_str(), result);
    if (int f = CheckType(args, 1, ROC_STRING, true, label.c_str(), "Name", result)) return f;
    // When the search yields no sample, SampleObjectFor passes the null on and the script gets a
    // value that holds no object, not an exception.
    genericSample* s = findSampleInPrgFN(Program(), Present(args, 1)->String(), -1);
    return Answer(result, newROCParam(static_cast<RIOObject*>(SampleObjectFor(s))));
}

int PepSamplerProgram::SampleGetSize(ROCParams* args, ROCParam** result) {
    CSample* object;
    if (int f = SampleArgument(this, args, 1, Label("SampleGetSize").c_str(), "Sample", result, &object)) return f;
    return Answer(result, newROCParam(static_cast<long>(object->FrameCount())));
}

int PepSamplerProgram::SampleGetBuffer(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleGetBuffer");
    CSample* object;
    if (int f = SampleArgument(this, args, 1, label.c_str(), "Sample", result, &object)) return f;
    // Buffer is an output: it has to be an integer already, because the address is written into it
    // below.
    if (int f = CheckType(args, 2, ROC_INT, true, label.c_str(), "Buffer", result)) return f;
    if (int f = CheckType(args, 3, ROC_INT, false, label.c_str(), "Channel", result)) return f;
    ROCParam* buffer = Present(args, 2);
    ROCParam* channel = Present(args, 3);
    genericSample* s = object->Sample();
    // These values stand when Channel is outside the sample's channels: the script then gets
    // address 0 and 0 frames, without an exception.
    void* address = nullptr;
    long frames = 0;
    // Leaving Channel out means the presented channel, the one the frame operations work on, so
    // its count comes from FrameCount.
    if (!channel || channel->Int() == s->channel) {
        address = s->getChannelBuffer(-1);
        frames = object->FrameCount();
    } else if (channel->Int() >= 0 && channel->Int() < s->getChannelCount()) {
        // No more frames than that channel's buffer holds.
        address = s->getChannelBuffer(channel->Int());
        // The smaller count wins: for 1000 presented frames and a channel holding 800, the answer
        // is 800, so a script that trusts it stays within the buffer.
        frames = address ? std::min(object->FrameCount(), s->getChannelSize(channel->Int())) : 0;
    }
    // The whole address, at the pointer width of this machine.
    buffer->SetInt(static_cast<int64_t>(reinterpret_cast<intptr_t>(address)));
    return Answer(result, newROCParam(frames));
}

int PepSamplerProgram::SampleDelete(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleDelete");
    CSample* object;
    int32_t range[2];
    if (int f = SampleAndIntegers(this, args, label.c_str(), {"StartIndex", "EndIndex"}, result, &object, range)) return f;
    // The program and the sample are both marked before the deletion runs, so they are dirty even
    // when it answers false.
    SetDirty(true);
    object->Sample()->dirty = 1;
    // EndIndex itself survives: 100 and 199 remove 99 frames, 100 to 198.
    return Answer(result, newROCParam(object->DeleteRange(range[0], range[1])));
}

int PepSamplerProgram::SampleExtract(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleExtract");
    CSample* object;
    int32_t range[2];
    if (int f = SampleAndIntegers(this, args, label.c_str(), {"StartIndex", "EndIndex"}, result, &object, range)) return f;
    SetDirty(true);
    object->Sample()->dirty = 1;
    // Here EndIndex belongs to the range, unlike in SampleDelete: 100 and 199 keep 100 frames.
    // Loop points are moved and cut to fit what remains.
    return Answer(result, newROCParam(object->ExtractRange(range[0], range[1])));
}

int PepSamplerProgram::SampleCopyTo(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleCopyTo");
    CSample *object, *other;
    if (int f = SampleArgument(this, args, 1, label.c_str(), "Sample", result, &object)) return f;
    if (int f = OtherSample(args, label.c_str(), "CopyToSample", result, &other)) return f;
    if (int f = CheckType(args, 3, ROC_INT, false, label.c_str(), "InsertIndex", result)) return f;
    ROCParam* index = Present(args, 3);
    // The frames go from the second argument into the first: the sample at position 1 grows and
    // the one at position 2 is only read. Without InsertIndex they go in front of frame 0. The
    // answer is false, and nothing changes, when the other has frames of a different width.
    return Answer(result, newROCParam(object->InsertSample(other, index ? index->Int() : 0)));
}

int PepSamplerProgram::SampleCopyFrom(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleCopyFrom");
    CSample *object, *other;
    if (int f = SampleArgument(this, args, 1, label.c_str(), "Sample", result, &object)) return f;
    if (int f = OtherSample(args, label.c_str(), "CopyFromSample", result, &other)) return f;
    if (int f = CheckType(args, 3, ROC_INT, false, label.c_str(), "StartIndex", result)) return f;
    if (int f = CheckType(args, 4, ROC_INT, false, label.c_str(), "EndIndex", result)) return f;
    ROCParam* start = Present(args, 3);
    ROCParam* end = Present(args, 4);
    // The other object may have lost its sample, so that is tested first and the answer is then
    // false. Missing indexes count as 0 and both ends are included: with neither given one frame
    // is copied, and with only StartIndex 5 the range 5, 0 is swapped and frames 0 to 5 are
    // copied.
    bool ok = other->Sample() && object->CopyFrom(other, start ? start->Int() : 0, end ? end->Int() : 0);
    return Answer(result, newROCParam(ok));
}

int PepSamplerProgram::SampleSetValues(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleSetValues");
    CSample* object;
    int32_t v[3];
    if (int f = SampleAndIntegers(this, args, label.c_str(), {"StartIndex", "EndIndex", "Value"}, result, &object, v)) return f;
    // The frame at EndIndex is not written, and an EndIndex past the end clamps to the last frame,
    // so this call cannot reach that frame. On a 16-bit sample a Value of 70000 is stored as 4464.
    object->FillValues(v[0], v[1], v[2]);
    object->Sample()->dirty = 1;
    // No result is set, so the script learns nothing about whether frames were changed.
    return 0;
}

int PepSamplerProgram::SampleMultiplyValues(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleMultiplyValues");
    CSample* object;
    int32_t range[2];
    if (int f = SampleAndIntegers(this, args, label.c_str(), {"StartIndex", "EndIndex"}, result, &object, range)) return f;
    // The factor comes after the two integers and is a double, so it cannot go through the integer
    // helper and is checked on its own before anything is edited.
    if (int f = CheckType(args, 4, ROC_DOUBLE, true, label.c_str(), "Value", result)) return f;
    // Products are truncated toward zero, so -3 x 0.5 becomes -1, and one too large for the frame
    // width wraps instead of clipping.
    object->MultiplyValues(range[0], range[1], Present(args, 4)->Double());
    object->Sample()->dirty = 1;
    return 0;
}

int PepSamplerProgram::SampleOffsetValues(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleOffsetValues");
    CSample* object;
    int32_t v[3];
    if (int f = SampleAndIntegers(this, args, label.c_str(), {"StartIndex", "EndIndex", "Value"}, result, &object, v)) return f;
    // Sums clip at the limits of the frame width: on 16 bits, 32000 + 1000 becomes 32767. EndIndex
    // is left out, so equal indexes change nothing.
    object->OffsetValues(v[0], v[1], v[2]);
    object->Sample()->dirty = 1;
    return 0;
}

int PepSamplerProgram::SampleReverseValues(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleReverseValues");
    CSample* object;
    int32_t range[2];
    if (int f = SampleAndIntegers(this, args, label.c_str(), {"StartIndex", "EndIndex"}, result, &object, range)) return f;
    // Both ends take part: indexes 0 and 3 turn 1, 2, 3, 4, 5 into 4, 3, 2, 1, 5.
    object->ReverseValues(range[0], range[1]);
    object->Sample()->dirty = 1;
    return 0;
}

int PepSamplerProgram::SampleGetDCOffset(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleGetDCOffset");
    CSample* object;
    int32_t range[2];
    if (int f = SampleAndIntegers(this, args, label.c_str(), {"StartIndex", "EndIndex"}, result, &object, range)) return f;
    // The mean leaves out the frame at EndIndex and is truncated toward zero, so frames summing to
    // 5 over a count of 3 give 1. Equal indexes give 0.
    return Answer(result, newROCParam(static_cast<long>(object->GetDCOffset(range[0], range[1]))));
}

int PepSamplerProgram::SampleValue(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleValue");
    CSample* object;
    int32_t index;
    if (int f = SampleAndIntegers(this, args, label.c_str(), {"Index"}, result, &object, &index)) return f;
    if (int f = CheckType(args, 3, ROC_INT, false, label.c_str(), "NewValue", result)) return f;
    // The answer is made before any write, so a call with NewValue gives back the value it
    // replaces.
    int rc = Answer(result, newROCParam(static_cast<long>(object->GetValue(index))));
    // The dirty flags are touched only when a new value is given; a plain read leaves both alone.
    // Read and write clamp Index the same way, so they meet the same frame.
    if (ROCParam* next = Present(args, 3)) {
        object->SetValue(index, next->Int());
        SetDirty(true);
        object->Sample()->dirty = 1;
    }
    return rc;
}

int PepSamplerProgram::SampleName(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleName");
    CSample* object;
    if (int f = SampleArgument(this, args, 1, label.c_str(), "Sample", result, &object)) return f;
    if (int f = CheckType(args, 2, ROC_STRING, false, label.c_str(), "NewName", result)) return f;
    genericSample* s = object->Sample();
    // The answer is made from the name before the rename below, and a sample without a name gives
    // an empty string.
    int rc = Answer(result, newROCParam(s->getName() ? s->getName() : ""));
    if (ROCParam* next = Present(args, 2)) {
        RenameSample(s, next->String());  // a worker may be reading the name
        s->dirty = 1;
    }
    return rc;
}

int PepSamplerProgram::SampleMemory(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleMemory");
    CSample* object;
    if (int f = SampleArgument(this, args, 1, label.c_str(), "Sample", result, &object)) return f;
    if (int f = CheckType(args, 2, ROC_BOOL, false, label.c_str(), "LockedMemory", result)) return f;
    ROCParam* lockedOnly = Present(args, 2);
    int64_t bytes = 0;
    // With LockedMemory true, a sample that is not locked counts as 0 bytes; otherwise its size is
    // always worked out. 1000 frames of 2 bytes give 2000 + 560 = 2560, and a sample without
    // frames still gives 560. The product is formed in 64 bits so that it cannot overflow before
    // the cap below.
    if (!lockedOnly || !lockedOnly->Bool() || object->Sample()->lockValue != 0)
        bytes = int64_t(object->BytesPerSample()) * object->FrameCount() + kSampleRecordBytes;
    return Answer(result, newROCParam(static_cast<long>(std::min<int64_t>(bytes, INT32_MAX))));
}

int PepSamplerProgram::GetSFPresetArray(ROCParams* args, ROCParam** result) {
    std::string label = Label("GetSFPresetArray");
    if (int f = CheckType(args, 1, ROC_STRING, true, label.c_str(), "FilePath", result)) return f;
    // ResultArray is an output that the script has to supply; it is resized and filled below.
    if (int f = CheckType(args, 2, ROC_ARRAY, true, label.c_str(), "ResultArray", result)) return f;
    int count = 0;
    char* names = createPresetArray(Present(args, 1)->String(), count);
    // Without a name block the answer is 0 and the script's array keeps its old size and contents.
    if (!names) return Answer(result, newROCParam(0));
    ROCParam* array = Present(args, 2);
    array->SetSize(static_cast<uint32_t>(4 * count));
    // The names lie in one block of fixed-size records, so name i starts kPresetNameRecord * i
    // bytes in. The block belongs to this method and may be freed only after the last name has
    // been handed to the array.
    for (int i = 0; i < count; ++i) array->Element(static_cast<uint32_t>(i))->SetStr(names + kPresetNameRecord * i);
    std::free(names);
    return Answer(result, newROCParam(static_cast<long>(count)));
}
