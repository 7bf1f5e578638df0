// Script methods that keep program parameter values in DSP pads, in slots of
// the pad's byte block, and pass samples through pads as WAV images.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/akai/genericSample.h"
#include "platform/base/pads/DataPads.h"
#include "platform/base/objects/PepExceptions.h"
#include "platform/riff/WavSample.h"
#include "plugin/core/script/ScriptArgs.h"
#include "sampler/samples/CSample.h"
#include "sampler/exchange/PadDataSlots.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/samples/SampleArgument.h"
#include "sampler/SamplerMethodLabel.h"
#include "sampler/samples/TempSampleCache.h"

using namespace ScriptArgs;
using namespace SamplerMethod;

namespace {

// The script type is checked before the host object kind. A nonzero return is the failure code
// that callers pass straight back, and *pad is then not set.
int PadArgument(ROCParams* args, const char* label, ROCParam** result, RODPad** pad) {
    if (int f = CheckType(args, 1, ROC_OBJECT, true, label, "Pad", result)) return f;
    RIOObject* object = nullptr;
    if (int f = CheckHostObjectKind(Present(args, 1), result, label, "Pad", 1, &RIOObject::isRODPad, "RODPad", &object))
        return f;
    *pad = static_cast<RODPad*>(object);
    return 0;
}

// Returns a copy, so changes reach the pad only through SetPadBytes. A pad without data, or with
// data that is not a string, counts as an empty block, and a write then starts a new one.
std::vector<uint8_t> PadBytes(RODPad* pad) {
    const ROCParam& data = pad->Data();
    const auto* bytes = static_cast<const uint8_t*>(data.Data());
    if (!bytes || data.Type() != ROC_STRING) return {};
    return std::vector<uint8_t>(bytes, bytes + data.GetSize());
}

void SetPadBytes(RODPad* pad, const std::vector<uint8_t>& bytes) {
    pad->Data().SetData(ROC_STRING, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

}  // namespace

// Shared checks of the three slot methods, in the order program, pad, SlotID. Both outputs are set
// only when 0 is returned, so callers must leave at once on any other value.
int PepSamplerProgram::PadSlotArguments(const char* method, ROCParams* args, ROCParam** result, RODPad** pad,
                                        int32_t* slotId) {
    const std::string label = Label(method);
    if (!Program()) return NoProgram(label.c_str(), result);
    if (int f = PadArgument(args, label.c_str(), result, pad)) return f;
    if (int f = CheckType(args, 2, ROC_INT, true, label.c_str(), "SlotID", result)) return f;
    *slotId = Present(args, 2)->Int();
    return 0;
}

// Goes through the script method PRGIntValue with a hand-built argument list: the index alone
// reads the parameter, index and value set it. A failed call and a missing answer both give 0, so
// the caller cannot tell them from a real 0.
int32_t PepSamplerProgram::CallPRGIntValue(int32_t index, const int32_t* value) {
    ROCParams args;
    args.AddTail(newROCParam(static_cast<long>(index)));
    if (value) args.AddTail(newROCParam(static_cast<long>(*value)));
    ROCParam* answer = nullptr;
    const int rc = PRGIntValue(&args, &answer);
    const int32_t v = rc == 0 && answer ? answer->Int() : 0;
    // The number has been taken out by now, so the answer can go.
    deleteROCParam(answer);
    return v;
}

int PepSamplerProgram::WriteDataToPad(ROCParams* args, ROCParam** result) {
    RODPad* pad;
    int32_t id;
    if (int f = PadSlotArguments("WriteDataToPad", args, result, &pad, &id)) return f;
    std::vector<PadDataEntry> entries;
    // Arguments count from 1, and those after the pad and SlotID are parameter numbers: a call
    // with five arguments stores three entries. An absent argument counts as number 0.
    for (uint32_t i = 3; i <= args->Count(); ++i) {
        ROCParam* index = args->Arg(i);
        const int32_t number = index ? index->Int() : 0;
        // The current value is fetched with the full number, then both are stored in 16 bits;
        // values within -32768..32767 come back unchanged.
        entries.push_back({static_cast<uint16_t>(number), static_cast<int16_t>(CallPRGIntValue(number, nullptr))});
    }
    // The whole block is read, changed and put back, so slots with other ids in the same pad are
    // kept.
    std::vector<uint8_t> block = PadBytes(pad);
    WritePadDataSlot(block, id, entries);
    SetPadBytes(pad, block);
    return AnswerNothing(result);
}

int PepSamplerProgram::ReadDataFromPad(ROCParams* args, ROCParam** result) {
    RODPad* pad;
    int32_t id;
    if (int f = PadSlotArguments("ReadDataFromPad", args, result, &pad, &id)) return f;
    const std::vector<uint8_t> block = PadBytes(pad);
    std::vector<PadDataEntry> entries;
    // A missing slot, or one of another kind, sets no parameter and is not reported to the script.
    if (ReadPadDataSlot(block, id, &entries))
        for (const PadDataEntry& e : entries) {
            // Widens the stored 16-bit value with its sign, as CallPRGIntValue wants a pointer to
            // 32 bits.
            const int32_t value = e.value;
            CallPRGIntValue(e.number, &value);
        }
    return AnswerNothing(result);
}

int PepSamplerProgram::RemoveDataFromPad(ROCParams* args, ROCParam** result) {
    RODPad* pad;
    int32_t id;
    if (int f = PadSlotArguments("RemoveDataFromPad", args, result, &pad, &id)) return f;
    std::vector<uint8_t> block = PadBytes(pad);
    // The pad is written only when a slot was really removed. Once the last slot goes, its data is
    // set to size 0.
    if (RemovePadDataSlot(block, id)) {
        if (block.empty())
            pad->Data().SetSize(0);
        else
            SetPadBytes(pad, block);
    }
    return AnswerNothing(result);
}

// Needs no program, unlike the slot methods, and drops the pad's whole content, whether slots or a
// WAV image.
int PepSamplerProgram::EmptyPadData(ROCParams* args, ROCParam** result) {
    const std::string label = Label("EmptyPadData");
    RODPad* pad;
    if (int f = PadArgument(args, label.c_str(), result, &pad)) return f;
    pad->Data().SetData(ROC_STRING, "", 0);
    return AnswerNothing(result);
}

int PepSamplerProgram::WriteSampleToPad(ROCParams* args, ROCParam** result) {
    const std::string label = Label("WriteSampleToPad");
    RODPad* pad;
    if (int f = PadArgument(args, label.c_str(), result, &pad)) return f;
    CSample* object;
    if (int f = SampleArgument(this, args, 2, label.c_str(), "Sample", result, &object)) return f;
    genericSample* s = object->Sample();
    WavSample image;
    s->writeValuesToWav(image);
    const int channels = s->getChannelCount();
    image.SetChannelCount(channels);
    // A negative channel size is raised to 0 first, because the cast to unsigned would turn -1
    // into 4294967295.
    for (int c = 0; c < channels; ++c)
        image.SetLinBuffer(s->getChannelBuffer(c), s->getChannelBytesPS(c),
                           static_cast<uint32_t>(std::max<int32_t>(0, s->getChannelSize(c))), c);
    std::vector<uint8_t> bytes;
    // WriteToMem runs only if the interleaving succeeded.
    const bool made = image.CreateInterleavedBuffer() && image.WriteToMem(bytes);
    // The linear buffers came from the sample, so they are detached after the bytes are made and
    // before image goes out of scope, on failure too.
    image.DetachLinBuffers();
    // Emptied before the result is looked at, so a failed conversion leaves an empty pad and not
    // its earlier content.
    pad->Data().SetData(ROC_STRING, "", 0);
    if (made) SetPadBytes(pad, bytes);
    return AnswerNothing(result);
}

// Turns the pad's bytes into a WAV image, then a sample, then a script object. Wrong arguments
// give an error code, but bytes that cannot be used only answer a null object, which the script
// has to check for.
int PepSamplerProgram::ReadSampleFromPad(ROCParams* args, ROCParam** result) {
    const std::string label = Label("ReadSampleFromPad");
    RODPad* pad;
    if (int f = PadArgument(args, label.c_str(), result, &pad)) return f;
    if (int f = CheckType(args, 2, ROC_STRING, false, label.c_str(), "Path", result)) return f;
    ROCParam* path = Present(args, 2);
    const std::vector<uint8_t> block = PadBytes(pad);
    auto* image = new WavSample;
    // The tests stop at the first failure, so linear buffers are made only from an image that was
    // read and found valid.
    if (block.empty() || !image->ReadFromMem(block.data(), block.size()) || !image->IsValid() ||
        !image->CreateLinBuffers(16)) {
        delete image;
        return AnswerObject(result, nullptr);
    }
    // Must follow CreateLinBuffers, which needs the interleaved data as its source.
    image->DeleteInterleavedBuffer();
    auto* s = new genericSample;
    if (!s->setWavSample(image, 0)) {
        s->deleteSample();
        return AnswerObject(result, nullptr);
    }
    // The path is optional and only names the sample; no file is read here.
    if (path) s->setFilePath(path->String());
    auto* object = new CSample(nullptr, s);
    // The object is answered only if the cache takes it; otherwise it is deleted here and the
    // script gets a null object.
    if (!TempSampleCache().AddOnce(object)) {
        delete object;
        return AnswerObject(result, nullptr);
    }
    return AnswerObject(result, object);
}
