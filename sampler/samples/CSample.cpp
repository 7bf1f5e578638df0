/*
 * Edits the frames of the one genericSample that a CSample holds. Value edits clamp their range
 * and go through the sample's get and set methods in place; the others build a new buffer, copy
 * into it and pass it to setBuffer, so a failed allocation leaves the old frames as they were.
 * Each edit first calls TakeSampleFromPitchWorkers. Insert, extract and delete also adjust the
 * markers and loops after the buffer is replaced. Whether end is part of a range differs between
 * methods, so check it before reusing one.
 */
#include "sampler/samples/CSample.h"

#include "sampler/pitch/PitchDataManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/akai/akaiProgram.h"
#include "sampler/PepSamplerProgram.h"

namespace {

// Room the buffer-building operations leave behind the frames they put in.
constexpr int64_t kSpareFrames = 16;

// A new buffer of frames frames (plus spare ones) of bytes each; none when
// its byte size leaves the 32-bit range the library counts in, or memory is
// exhausted.
uint8_t* NewFrames(int64_t frames, int bytes, int64_t spare) {
    // Limiting the width and testing for negative counts first keeps the 64-bit product below from
    // overflowing.
    if (frames < 0 || bytes < 1 || bytes > 4) return nullptr;
    uint64_t total = static_cast<uint64_t>(frames + spare) * static_cast<uint64_t>(bytes);
    if (total > static_cast<uint64_t>(INT32_MAX)) return nullptr;
    // malloc(0) may return null, which callers take as failure. Asking for one byte lets Resize(0)
    // succeed.
    return static_cast<uint8_t*>(std::malloc(total ? static_cast<size_t>(total) : 1));
}

// Cuts toward zero and limits to lo..hi, which must themselves fit 32 bits. NaN is caught first
// because it passes both comparisons and its conversion to an integer is undefined.
int32_t Saturated(double value, int64_t lo, int64_t hi) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(lo)) return static_cast<int32_t>(lo);
    if (value >= static_cast<double>(hi)) return static_cast<int32_t>(hi);
    return static_cast<int32_t>(static_cast<int64_t>(value));
}

// A position after frames [start, end) went: one inside moves to start, one
// behind moves back by the removed count.
int32_t AfterDelete(int32_t pos, int32_t start, int32_t end) {
    // With frames 10 to 19 removed (start 10, end 20), 8 stays, 15 becomes 10 and 25 becomes 15.
    if (pos <= start) return pos;
    return pos > end ? pos - (end - start) : start;
}

// The max keeps the upper bound at 0 for an empty sample, since std::clamp needs its bounds in
// order.
int32_t Inside(int32_t pos, int32_t frames) { return std::clamp(pos, 0, std::max(frames - 1, 0)); }

// Brings markers and the loop points in use inside a sample of frames frames.
void KeepPositionsInside(genericSample& s, int32_t frames) {
    s.start = Inside(s.start, frames);
    s.end = Inside(s.end, frames);
    // The count is limited to 16 so that a loopCount out of range cannot index past the loops
    // handled here.
    for (int i = 0; i < std::clamp(s.loopCount, 0, 16); ++i) {
        s.loops[i].start = Inside(s.loops[i].start, frames);
        s.loops[i].end = Inside(s.loops[i].end, frames);
    }
}

}  // namespace

// Wraps where TruncateSaturated32 limits: the value is cut to 64 bits and its low 32 bits are
// kept, so 4294967301.0 gives 5.
int32_t TruncateLow32(double value) {
    if (std::isnan(value)) return 0;
    int64_t wide;
    // As a double this literal rounds to 2^63, the first value an int64_t cannot hold. Converting
    // it or anything larger would be undefined, so it is caught here.
    if (value >= 9223372036854775807.0) {
        wide = std::numeric_limits<int64_t>::max();
    } else if (value <= -9223372036854775808.0) {
        wide = std::numeric_limits<int64_t>::min();
    } else {
        wide = static_cast<int64_t>(value);
    }
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
}

int32_t TruncateSaturated32(double value) { return Saturated(value, INT32_MIN, INT32_MAX); }

CSample::CSample(PepSamplerProgram* owner) : owner_(owner), sample_(newSample()) {
    sample_->create(kSampleTypeWav, 2);
}

// Takes charge of a sample made elsewhere: the destructor and Rebind call deleteSample on it just
// as on one created here.
CSample::CSample(PepSamplerProgram* owner, genericSample* sample) : owner_(owner), sample_(sample) {}

// The order matters: modules are notified while the sample is still there, then a held lock is
// given up, and only then is the sample deleted. Without a sample no notice goes out.
CSample::~CSample() {
    if (!sample_) return;
    NotifyDeleting();
    if (locked) unlockSample(sample_);
    sample_->deleteSample();
}

// Swaps the sample under a living object, so no OnDeletingSmpl notice is sent. next may be null;
// the methods then answer 0 or false.
void CSample::Rebind(genericSample* next) {
    if (sample_) sample_->deleteSample();
    sample_ = next;
}

void CSample::NotifyDeleting() {
    if (!owner_ || owner_->registeredModules.Count() == 0) return;
    ROCParams args;
    // Handlers receive the program's owner first and this sample second.
    args.AddTail(newROCParam(owner_->Owner()));
    args.AddTail(newROCParam(static_cast<RIOObject*>(this)));
    // Entries without a live module or script object stay in the list.
    PepSamplerProgram::KeepAlive hold(owner_);
    owner_->registeredModules.Notify("OnDeletingSmpl", &args, false);
}

// A sample with frames is asked for the width of its buffer; an empty one falls back on its
// declared bits, 16 giving 2. Resize relies on this to allocate for a sample without frames.
int CSample::BytesPerSample() const {
    if (!sample_) return 0;
    if (sample_->getFrameCount() > 0) return sample_->getChannelBytesPS(-1);
    return sample_->bitsPerSample / 8;
}

int32_t CSample::FrameCount() const { return sample_ ? sample_->getFrameCount() : 0; }

// Changes the caller's variable: with 10 frames, 99 becomes 9 and -3 becomes 0. It fails only when
// there are no frames, which includes a null sample, so callers need no separate null test.
bool CSample::ClampIndex(int32_t& index) const {
    int32_t frames = FrameCount();
    if (frames < 1) return false;
    index = std::clamp(index, 0, frames - 1);
    return true;
}

// On success 0 <= start <= end <= frames - 1 holds. Reversed arguments are accepted: 8 and 3
// become 3 and 8.
bool CSample::ClampRange(int32_t& start, int32_t& end) const {
    if (!ClampIndex(start) || !ClampIndex(end)) return false;
    if (start > end) std::swap(start, end);
    return true;
}

int32_t CSample::GetValue(int32_t index) const {
    if (!ClampIndex(index)) return 0;
    return (sample_->*sample_->GetBufferGetMethod())(index);
}

bool CSample::SetValue(int32_t index, int32_t value) {
    if (!ClampIndex(index)) return false;
    TakeSampleFromPitchWorkers(sample_);  // no worker reads the frames being changed
    (sample_->*sample_->GetBufferSetMethod(0))(index, value);
    return true;
}

// Changes start up to but not including end. Products lose their fraction toward zero, so -101 *
// 0.5 gives -50, and beyond 32 bits they wrap instead of being limited as in OffsetValues.
bool CSample::MultiplyValues(int32_t start, int32_t end, double factor) {
    if (!ClampRange(start, end)) return false;
    TakeSampleFromPitchWorkers(sample_);  // no worker reads the frames being changed
    auto get = sample_->GetBufferGetMethod();
    auto set = sample_->GetBufferSetMethod(0);
    for (int32_t i = start; i < end; ++i) (sample_->*set)(i, TruncateLow32((sample_->*get)(i) * factor));
    return true;
}

bool CSample::OffsetValues(int32_t start, int32_t end, int32_t offset) {
    if (!ClampRange(start, end)) return false;
    TakeSampleFromPitchWorkers(sample_);  // no worker reads the frames being changed
    int bits = 8 * BytesPerSample();
    // The limits follow the sample's width: 2 bytes give -32768 to 32767, so 30000 + 10000 is
    // stored as 32767. The sum is formed in double, where two 32-bit values cannot overflow.
    int64_t lo = -(int64_t(1) << (bits - 1)), hi = (int64_t(1) << (bits - 1)) - 1;
    auto get = sample_->GetBufferGetMethod();
    auto set = sample_->GetBufferSetMethod(0);
    for (int32_t i = start; i < end; ++i)
        (sample_->*set)(i, Saturated(static_cast<double>((sample_->*get)(i)) + offset, lo, hi));
    return true;
}

// The mean of the frames from start up to but not including end, cut toward zero: 3, 4 and 4 give
// 3. An empty range answers 0, which also avoids dividing by zero.
int32_t CSample::GetDCOffset(int32_t start, int32_t end) const {
    if (!ClampRange(start, end) || start == end) return 0;
    auto get = sample_->GetBufferGetMethod();
    double sum = 0;
    for (int32_t i = start; i < end; ++i) sum += (sample_->*get)(i);
    return static_cast<int32_t>(sum / (end - start));
}

bool CSample::ReverseValues(int32_t start, int32_t end) {
    if (!ClampRange(start, end)) return false;
    TakeSampleFromPitchWorkers(sample_);  // no worker reads the frames being changed
    auto get = sample_->GetBufferGetMethod();
    auto set = sample_->GetBufferSetMethod(0);
    int32_t half = (end - start) / 2;
    // Here end is included. For 0 to 4 the pairs are 0/4, 1/3 and 2/2; both values are read before
    // either is written, so the middle frame swapped with itself is unharmed.
    for (int32_t k = 0; k <= half; ++k) {
        int32_t a = (sample_->*get)(start + k), b = (sample_->*get)(end - k);
        (sample_->*set)(start + k, b);
        (sample_->*set)(end - k, a);
    }
    return true;
}

bool CSample::FillValues(int32_t start, int32_t end, int32_t value) {
    if (!ClampRange(start, end)) return false;
    TakeSampleFromPitchWorkers(sample_);  // no worker reads the frames being changed
    auto set = sample_->GetBufferSetMethod(0);
    // Only the low 16 bits are used, read as signed, whatever the sample's width: 40000 is written
    // as -25536.
    int32_t v = static_cast<int16_t>(static_cast<uint16_t>(value));
    for (int32_t i = start; i < end; ++i) (sample_->*set)(i, v);
    return true;
}

// Replaces the frames with start to end of source, end included, so 2 to 5 gives 4 frames. The
// width comes from source too. Copying precedes setBuffer, so source may be this object.
bool CSample::CopyFrom(const CSample* source, int32_t start, int32_t end) {
    if (!sample_ || !source || !source->ClampRange(start, end)) return false;
    TakeSampleFromPitchWorkers(sample_);  // no worker reads the frames being replaced
    int64_t n = int64_t(end) - start + 1;
    int bytes = source->BytesPerSample();
    uint8_t* buf = NewFrames(n, bytes, kSpareFrames);
    if (!buf) return false;
    std::memcpy(buf, source->sample_->getBufferAdr(start), static_cast<size_t>(n) * bytes);
    sample_->setBuffer(buf, bytes, static_cast<int32_t>(n));
    return true;
}

bool CSample::Resize(int32_t count) {
    if (!sample_ || count < 0) return false;
    TakeSampleFromPitchWorkers(sample_);  // no worker reads the frames being replaced
    int bytes = BytesPerSample();
    uint8_t* buf = NewFrames(count, bytes, 0);
    if (!buf) return false;
    int32_t old = FrameCount();
    // Growing from 100 to 150 frames of 2 bytes copies 200 bytes and zeroes 100; shrinking to 40
    // copies 80 and zeroes none.
    size_t kept = static_cast<size_t>(std::min(old, count)) * bytes;
    const void* from = sample_->getChannelBuffer(-1);
    if (kept && from) std::memcpy(buf, from, kept);
    std::memset(buf + kept, 0, static_cast<size_t>(count) * bytes - kept);
    sample_->setBuffer(buf, bytes, count);
    return true;
}

bool CSample::InsertSample(const CSample* other, int32_t index) {
    if (!other || !other->sample_ || !sample_) return false;
    TakeSampleFromPitchWorkers(sample_);  // no worker reads the frames being replaced
    // Read before any buffer is replaced: other may be this very object.
    const int32_t otherFrames = other->FrameCount();
    const int bytes = other->BytesPerSample();
    const uint8_t* otherData = static_cast<const uint8_t*>(other->sample_->getChannelBuffer(-1));
    const uint8_t* ownData = static_cast<const uint8_t*>(sample_->getChannelBuffer(-1));
    const int32_t ownFrames = ownData ? FrameCount() : 0;
    // Index 0 skips the clamp, which would fail on a sample that has a buffer but no frames.
    if (ownData && index != 0 && !ClampIndex(index)) return false;
    // Frames of different widths cannot share one buffer.
    if (ownFrames > 0 && BytesPerSample() != bytes) return false;
    // Added in 64 bits, because two valid frame counts can exceed a 32-bit int together.
    int64_t total = int64_t(ownFrames) + otherFrames;
    if (total > INT32_MAX || (otherFrames > 0 && !otherData)) return false;
    // Without a buffer of its own only the other's frames go in; the index
    // still decides which positions move.
    const int32_t at = ownData ? std::clamp(index, 0, ownFrames) : 0;
    uint8_t* buf = NewFrames(total, bytes, kSpareFrames);
    if (!buf) return false;
    // The result is own head, inserted frames, own tail: 4 frames put into 10 at index 3 give 3 +
    // 4 + 7 = 14.
    size_t head = static_cast<size_t>(at) * bytes, middle = static_cast<size_t>(otherFrames) * bytes;
    if (head) std::memcpy(buf, ownData, head);
    if (middle) std::memcpy(buf + head, otherData, middle);
    size_t tail = static_cast<size_t>(ownFrames - at) * bytes;
    if (tail) std::memcpy(buf + head + middle, ownData + head, tail);
    sample_->setBuffer(buf, bytes, static_cast<int32_t>(total));
    // A position exactly at index stays and so points to the first inserted frame; with 4 frames
    // inserted at 3, position 5 moves to 9. The count saved earlier is used because setBuffer may
    // have changed other, if it is this object.
    auto shift = [&](int32_t& pos) {
        if (pos > index) pos += otherFrames;
    };
    shift(sample_->start);
    shift(sample_->end);
    for (int i = 0; i < std::clamp(sample_->loopCount, 0, 16); ++i) {
        shift(sample_->loops[i].start);
        shift(sample_->loops[i].end);
    }
    return true;
}

// Keeps start to end, end included, and drops the rest.
bool CSample::ExtractRange(int32_t start, int32_t end) {
    if (!sample_ || !ClampRange(start, end)) return false;
    TakeSampleFromPitchWorkers(sample_);  // no worker reads the frames being replaced
    int32_t n = end - start + 1;
    int bytes = BytesPerSample();
    uint8_t* buf = NewFrames(n, bytes, kSpareFrames);
    if (!buf) return false;
    std::memcpy(buf, sample_->getBufferAdr(start), static_cast<size_t>(n) * bytes);
    sample_->setBuffer(buf, bytes, n);
    genericSample& s = *sample_;
    if (s.end >= n) s.end = n - 1;
    // With a single frame left, end is 0 and start becomes -1 here; KeepPositionsInside then lifts
    // it back to 0.
    if (s.start >= s.end) s.start = s.end - 1;
    for (int i = 0; i < std::clamp(s.loopCount, 0, 16); ++i) {
        genericLoop& l = s.loops[i];
        // Loop points inside the range move with it, and those behind it go to the new sample's
        // edges. Extracting 100 to 199 turns a loop of 150 to 250 into 50 to 99.
        if (l.start >= start) l.start = l.start > end ? 0 : l.start - start;
        if (l.end >= start) l.end = l.end > end ? n - 1 : l.end - start;
    }
    KeepPositionsInside(s, n);
    return true;
}

bool CSample::DeleteRange(int32_t start, int32_t end) {
    if (!sample_ || !ClampRange(start, end)) return false;
    TakeSampleFromPitchWorkers(sample_);  // no worker reads the frames being replaced
    int32_t frames = FrameCount();
    // The frame at end stays: removing 3 to 6 from 10 frames drops 3, 4 and 5 and leaves 7. Since
    // end is at most the last frame, at least one frame remains.
    int32_t n = frames - end + start;
    int bytes = BytesPerSample();
    uint8_t* buf = NewFrames(n, bytes, kSpareFrames);
    if (!buf) return false;
    const auto* from = static_cast<const uint8_t*>(sample_->getChannelBuffer(-1));
    size_t head = static_cast<size_t>(start) * bytes;
    if (head) std::memcpy(buf, from, head);
    if (end < frames) std::memcpy(buf + head, from + static_cast<size_t>(end) * bytes, static_cast<size_t>(frames - end) * bytes);
    sample_->setBuffer(buf, bytes, n);
    genericSample& s = *sample_;
    s.start = AfterDelete(s.start, start, end);
    if (s.end >= n) s.end = n - 1;
    for (int i = 0; i < std::clamp(s.loopCount, 0, 16); ++i) {
        genericLoop& l = s.loops[i];
        l.start = AfterDelete(l.start, start, end);
        l.end = AfterDelete(l.end, start, end);
        // A loop swallowed by the deletion collapses onto one point and is widened by a frame: 4
        // to 5 inside a deleted 3 to 6 becomes 3 to 4. This can step past the last frame, so
        // KeepPositionsInside has to run afterwards.
        if (l.start == l.end) ++l.end;
    }
    KeepPositionsInside(s, n);
    return true;
}

// Creates a sample without an owner, which therefore sends no deletion notice. Exhausted memory is
// answered with null instead of an exception.
RIOObject* CreateCSampleObject(void*) {
    try {
        return new CSample(nullptr);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
