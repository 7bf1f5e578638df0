// The editor's sample cache: the CSample objects over the samples of its
// program that scripts have been given.
#include "platform/akai/akaiProgram.h"
#include "sampler/samples/CSample.h"
#include "sampler/PepSamplerProgram.h"

CSample* PepSamplerProgram::ZoneSampleObject(int32_t keyGroup, int32_t zone) {
    genericSample* s = Program() ? Program()->zoneSample(keyGroup, zone) : nullptr;
    return s ? SampleObjectFor(s) : nullptr;
}

CSample* PepSamplerProgram::SampleObjectFor(genericSample* sample) {
    if (!sample) return nullptr;
    if (CSample* cached = sampleCache.FindBySample(sample)) return cached;
    ++sample->refCount;
    auto* object = new CSample(this, sample);
    if (!sampleCache.AddOnce(object)) {
        delete object;  // no node for it: the script gets no object rather than one nobody deletes
        return nullptr;
    }
    return object;
}

void PepSamplerProgram::ReleaseSample(CSample*& object) {
    if (!object) return;
    sampleCache.Release(object);
    object = nullptr;
}

void PepSamplerProgram::SampleDeletionNotice(const genericSample* sample) {
    if (CSample* object = sample ? sampleCache.FindBySample(sample) : nullptr) object->NotifyDeleting();
}

void PepSamplerProgram::ZoneSampleLeaves(int32_t keyGroup, int32_t zone) {
    if (genericSample* s = Program() ? Program()->zoneSample(keyGroup, zone) : nullptr) sampleCache.RemoveBySample(s);
}

void PepSamplerProgram::NotifySampleParameter(int32_t number, ROCParam* value) {
    ROCParam* index = newROCParam(static_cast<long>(number));
    NotifyParameterChanged(index, value);  // no keygroup and zone: -1 and -1
    deleteROCParam(index);
}
