/*
 * Ties one reference to a library sample to the life of its script object, whose destructor first
 * undoes a lock still held and then gives the reference back.
 */
#include "sampler/CSample.h"

#include <new>

#include "platform/akai/akaiProgram.h"

CSample::CSample(PepSamplerProgram* owner) : owner_(owner), sample_(newSample()) {
    sample_->create(kSampleTypeWav, 2);
}

CSample::CSample(PepSamplerProgram* owner, genericSample* sample) : owner_(owner), sample_(sample) {}

CSample::~CSample() {
    if (!sample_) return;
    if (locked) unlockSample(sample_);
    sample_->deleteSample();
}

RIOObject* CreateCSampleObject(void*) {
    try {
        return new CSample(nullptr);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
