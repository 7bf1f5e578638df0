// Script methods that write samples to files, merge samples into one file and
// read a sample file again.
#include <strings.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/akai/akaiProgram.h"
#include "platform/base/services/FileString.h"
#include "platform/base/objects/PepExceptions.h"
#include "platform/riff/AifSample.h"
#include "platform/riff/RiffFile.h"
#include "platform/riff/WavSample.h"
#include "plugin/core/script/ScriptArgs.h"
#include "sampler/samples/CSample.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/samples/SampleArgument.h"
#include "sampler/SamplerMethodLabel.h"

using namespace ScriptArgs;
using namespace SamplerMethod;

// Path and mask are optional: without a path the sample goes to its own file path, and without a
// mask 0 is passed on. A write that fails is answered as false, while a bad argument returns the
// error code of its check.
int PepSamplerProgram::SampleWrite(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleWrite");
    CSample* object;
    if (int f = SampleArgument(this, args, 1, label.c_str(), "Sample", result, &object)) return f;
    if (int f = CheckType(args, 2, ROC_STRING, false, label.c_str(), "NewPath", result)) return f;
    if (int f = CheckType(args, 3, ROC_INT, false, label.c_str(), "ChannelMask", result)) return f;
    ROCParam* path = Present(args, 2);
    ROCParam* mask = Present(args, 3);
    genericSample* s = object->Sample();
    bool ok = writeSample(s, path ? path->String() : s->getFilePath(), mask ? mask->Int() : 0);
    return Answer(result, newROCParam(ok));
}

// Takes the target path and then pairs of sample and channel; the pair at index k becomes output
// channel k. Wrong types are script errors, whereas an unusable path, pair list or channel is
// answered as false before any file is opened.
int PepSamplerProgram::SampleWriteMerged(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleWriteMerged");
    if (int f = CheckType(args, 1, ROC_STRING, true, label.c_str(), "NewPath", result)) return f;
    const char* target = Present(args, 1)->String();
    FileString parts(target);
    // This comes before the pairs are looked at, so a path without extension is answered as false
    // even when the arguments after it have wrong types.
    if (!parts.HasExtension() || args->Count() < 2) return Answer(result, newROCParam(false));
    struct Pair {
        genericSample* sample;
        int32_t channel;
    };
    std::vector<Pair> pairs;
    // Positions count from 1, so pairs start at 2, 4 and so on. With four arguments the second
    // pair has no channel: position 5 is required and its check fails.
    for (uint32_t at = 2; at <= args->Count(); at += 2) {
        CSample* object;
        if (int f = SampleObjectKind(args, at, at, true, label.c_str(), "Sample", result, &object)) return f;
        if (int f = CheckType(args, at + 1, ROC_INT, true, label.c_str(), "Channel", result)) return f;
        // A pair without a sample is dropped and takes up no output channel.
        if (object && object->Sample()) pairs.push_back({object->Sample(), Present(args, at + 1)->Int()});
    }
    if (pairs.empty()) return Answer(result, newROCParam(false));
    std::unique_ptr<RiffSample> image;
    // The extension is compared without regard to case, and the first pair that holds a sample
    // supplies the header values of the merged file.
    if (strcasecmp(parts.Extension().c_str(), "wav") == 0) {
        auto wav = std::make_unique<WavSample>();
        pairs[0].sample->writeValuesToWav(*wav);
        image = std::move(wav);
    } else if (strcasecmp(parts.Extension().c_str(), "aif") == 0) {
        auto aif = std::make_unique<AifSample>();
        pairs[0].sample->writeValuesToAif(*aif);
        image = std::move(aif);
    } else {
        return Answer(result, newROCParam(false));
    }
    // A channel a sample does not have gives no buffer: nothing is written.
    for (const Pair& p : pairs)
        if (p.channel < -1 || p.channel >= p.sample->getChannelCount()) return Answer(result, newROCParam(false));
    image->SetChannelCount(static_cast<int>(pairs.size()));
    image->SetName(parts.Name().c_str());
    for (size_t k = 0; k < pairs.size(); ++k) {
        genericSample* s = pairs[k].sample;
        int32_t c = pairs[k].channel;
        // The buffers are lent to the image, not copied here. A negative size becomes 0, as the
        // cast to unsigned would turn it into a huge length.
        image->SetLinBuffer(s->getChannelBuffer(c), s->getChannelBytesPS(c),
                            static_cast<uint32_t>(std::max(s->getChannelSize(c), 0)), static_cast<int>(k));
    }
    bool ok = image->CreateInterleavedBuffer() && image->IsValid();
    if (ok) {
        RiffFile file(target, image->IsBigEndian());
        ok = image->Write(file);
    }
    // Runs after a failed build or write as well, and before image is destroyed.
    image->DetachLinBuffers();  // the samples keep their buffers
    return Answer(result, newROCParam(ok));
}

// The reload has to come before Rebind, which moves the editor's cached objects over to the newly
// read sample. Objects in the temporary cache are not touched here, and nothing is put into
// result.
int PepSamplerProgram::SampleReload(ROCParams* args, ROCParam** result) {
    std::string label = Label("SampleReload");
    if (int f = CheckType(args, 1, ROC_STRING, true, label.c_str(), "SamplePath", result)) return f;
    const char* path = Present(args, 1)->String();
    reloadSample(path);
    sampleCache.Rebind(path);
    return 0;
}
