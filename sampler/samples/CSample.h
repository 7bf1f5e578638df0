#pragma once
#include <cstdint>

#include "platform/base/objects/RIOObject.h"

class genericSample;
class PepSamplerProgram;

// The host object type under which scripts hold a sample: one CSample wraps
// one sample of the akai library and holds one of its references.
//
// Frame operations work on the presented channel of the sample. Indexes are
// clamped into 0 to frame count - 1 and a reversed range is swapped; fill,
// multiply, offset, mean and delete touch start <= i < end, reverse, extract
// and copy start <= i <= end. A false answer means nothing was changed. None
// of them sets a dirty flag or notifies; the script methods do that.
class CSample : public RIOObject {
public:
    static constexpr int kTypeId = 5587;
    static constexpr int kBaseTypeId = 5500;

    // Over a new empty sample (a two-channel "wav").
    explicit CSample(PepSamplerProgram* owner);
    // Over sample, whose reference the caller has already raised.
    CSample(PepSamplerProgram* owner, genericSample* sample);
    // Tells the owner's modules, unlocks a sample this object locked, and
    // gives back the object's reference to the sample.
    ~CSample() override;

    int GetTypeID() const override { return kTypeId; }
    const char* GetTypeName() const override { return "CSample"; }
    bool isCSample() const override { return true; }

    genericSample* Sample() const { return sample_; }
    PepSamplerProgram* Owner() const { return owner_; }
    // Gives back the old sample's reference and takes next, whose reference
    // the caller has already raised.
    void Rebind(genericSample* next);

    // "OnDeletingSmpl" to the owner's registered modules; nothing without owner.
    void NotifyDeleting();

    // The caches' holds on the object.
    int32_t refCount = 1;
    // The object itself locked its sample, so its destructor unlocks it.
    bool locked = false;

    bool ClampIndex(int32_t& index) const;
    bool ClampRange(int32_t& start, int32_t& end) const;
    int32_t GetValue(int32_t index) const;
    bool SetValue(int32_t index, int32_t value);
    bool MultiplyValues(int32_t start, int32_t end, double factor);
    bool OffsetValues(int32_t start, int32_t end, int32_t offset);
    int32_t GetDCOffset(int32_t start, int32_t end) const;
    bool ReverseValues(int32_t start, int32_t end);
    bool FillValues(int32_t start, int32_t end, int32_t value);
    bool CopyFrom(const CSample* source, int32_t start, int32_t end);
    bool Resize(int32_t count);
    bool InsertSample(const CSample* other, int32_t index);
    bool ExtractRange(int32_t start, int32_t end);
    bool DeleteRange(int32_t start, int32_t end);

    // Bytes of one frame: the presented channel's, or the bit width / 8 for
    // a sample without frames.
    int BytesPerSample() const;
    int32_t FrameCount() const;

private:
    PepSamplerProgram* owner_;
    genericSample* sample_;
};

// The low 32 bits of value truncated toward zero, taken through a 64-bit
// integer that saturates beyond its range; NaN gives 0.
int32_t TruncateLow32(double value);
// value truncated toward zero, saturated to the 32-bit range; NaN gives 0.
int32_t TruncateSaturated32(double value);

// The factory the host calls for "CSample": a new CSample without owner over a
// new empty sample, or none when memory is exhausted.
RIOObject* CreateCSampleObject(void* ignored);
