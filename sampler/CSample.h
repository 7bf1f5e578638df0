#pragma once
#include <cstdint>

#include "platform/base/RIOObject.h"

class genericSample;
class PepSamplerProgram;

// The host object type under which scripts hold a sample: one CSample wraps
// one sample of the akai library and holds one of its references.
class CSample : public RIOObject {
public:
    static constexpr int kTypeId = 5587;
    static constexpr int kBaseTypeId = 5500;

    // Over a new empty sample (a two-channel "wav").
    explicit CSample(PepSamplerProgram* owner);
    // Over sample, whose reference the caller has already raised.
    CSample(PepSamplerProgram* owner, genericSample* sample);
    ~CSample() override;

    int GetTypeID() const override { return kTypeId; }
    const char* GetTypeName() const override { return "CSample"; }
    bool isCSample() const override { return true; }

    genericSample* Sample() const { return sample_; }
    PepSamplerProgram* Owner() const { return owner_; }
    int32_t refCount = 1;
    bool locked = false;

private:
    PepSamplerProgram* owner_;
    genericSample* sample_;
};

// The factory the host calls for "CSample": a new CSample without owner over a
// new empty sample, or none when memory is exhausted.
RIOObject* CreateCSampleObject(void* ignored);
