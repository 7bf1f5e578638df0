/*
 * Holds sample frames in a reference-counted block that several genericSample objects can share,
 * while each object keeps its own header values and its own choice of channel. Frames come in
 * through setBuffer or are taken over from a RIFF image, and are then reached through accessors
 * that treat channel -1 as the presented one. A change to the block, such as a new width or
 * channel count, shows in every object on it; header values spread to the others only through
 * updateChannels, apart from the bit depth, which setBitsPerSample sets for all. An object must
 * enter and leave the block's member list whenever its frames_ pointer changes.
 */
#include "platform/akai/genericSample.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/akai/AkaiInfoDispatcher.h"
#include "platform/akai/akaiRegistry.h"
#include "platform/riff/AifSample.h"
#include "platform/riff/WavSample.h"

AkaiInfoDispatcher* g_pInfoDispatcher = nullptr;

// The frames of one file, shared by the samples that present its channels.
struct SampleChannels {
    struct Channel {
        // Owned by the block and released with std::free, so it must come from malloc or calloc.
        uint8_t* buffer = nullptr;
        int bytesPerSample = 2;
        int32_t frames = 0;
    };
    std::vector<Channel> channels;
    // Plain pointers that own nothing; the samples add and remove themselves.
    std::vector<genericSample*> members;

    ~SampleChannels() {
        for (Channel& c : channels) std::free(c.buffer);
    }
};

namespace {

// Assembles a little-endian value of 1 to 4 bytes, then moves its sign bit up to bit 31 and shifts
// back to extend it. The bytes FE FF give 0xFFFE, shifted up 0xFFFE0000, and shifted back -2. A
// width of 0 would shift by 32 bits, which is undefined.
int32_t LoadSigned(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    unsigned shift = 32 - 8 * static_cast<unsigned>(bytes);
    return static_cast<int32_t>(v << shift) >> shift;
}

// Keeps the low bytes and does not clamp: 300 stored in one byte becomes 44.
void StoreSigned(uint8_t* p, int bytes, int32_t value) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

}  // namespace

namespace {
// Counting starts at 1, so 0 is not handed out before the counter wraps.
std::atomic<uint32_t> g_nextIdentity{1};
}  // namespace

// A new sample begins with a private block of one empty channel, so the accessors have a channel
// list to look into before create is called.
genericSample::genericSample() : identity(g_nextIdentity.fetch_add(1)), frames_(std::make_shared<SampleChannels>()) {
    frames_->channels.resize(1);
    frames_->members.push_back(this);
    akai_registry::Samples().push_back(this);
}

genericSample::~genericSample() {
    akai_registry::Forget(akai_registry::Samples(), this);
    // Runs while frames_ still holds the block; the buffers are freed afterwards if this was the
    // last sample on it.
    akai_registry::Forget(frames_->members, this);
}

void genericSample::deleteSample() {
    if (--refCount > 0) return;
    // The dispatcher is told before the delete, while the object is still whole. After a call that
    // drops the last reference, the caller must not use the pointer again.
    if (g_pInfoDispatcher) g_pInfoDispatcher->OnDeletingSample(this);
    delete this;
}

bool genericSample::create(int newType, int channels) {
    // Checked before anything changes, so a refused call leaves the sample as it was.
    if (newType < kSampleTypeS || newType > kSampleTypeAif || channels < 1 || channels > 64) return false;
    // Other samples on the old block keep it and its frames; only this one moves to a new block.
    akai_registry::Forget(frames_->members, this);
    frames_ = std::make_shared<SampleChannels>();
    frames_->channels.resize(static_cast<size_t>(channels));
    frames_->members.push_back(this);
    type = newType;
    // With several channels the sample starts at -1 rather than on one chosen channel.
    channel = channels > 1 ? -1 : 0;
    sampleRate = 44100;
    bitsPerSample = 16;
    start = end = 0;
    loopCount = 0;
    for (genericLoop& l : loops) l.Init();
    pitch_.clear();
    return true;
}

genericSample* genericSample::createChannelRef(int c) {
    if (c < -1 || c >= getChannelCount()) return nullptr;
    auto* s = new genericSample;
    // The constructor gave the new object a block of its own. It leaves that block here and joins
    // this sample's block, so frames are shared and not copied. Pitch data is not carried over.
    akai_registry::Forget(s->frames_->members, s);
    s->frames_ = frames_;
    frames_->members.push_back(s);
    s->channel = c;
    s->type = type;
    s->path_ = path_;
    s->name_ = name_;
    s->copyHeaderFrom(*this);
    return s;
}

int genericSample::getChannelCount() const { return static_cast<int>(frames_->channels.size()); }

int32_t genericSample::getFrameCount() const { return getChannelSize(-1); }

bool genericSample::setChannelCount(int channels) {
    if (channels < 1 || channels > 64) return false;
    // Length and width are read before the list changes, because the presented channel may be
    // among those cut.
    int32_t frames = getFrameCount();
    int bps = getChannelBytesPS(-1);
    auto& list = frames_->channels;
    // Channel has no destructor, so resize alone would lose these buffers.
    for (size_t i = static_cast<size_t>(channels); i < list.size(); ++i) std::free(list[i].buffer);
    size_t old = list.size();
    list.resize(static_cast<size_t>(channels));
    for (size_t i = old; i < list.size(); ++i) {
        list[i].bytesPerSample = bps;
        list[i].frames = frames;
        // Added channels are silent and as long as the presented one. At least one frame is
        // requested, since calloc with size 0 may return null.
        list[i].buffer = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(std::max(frames, 1)), bps));
    }
    // A channel of -1 passes through unchanged.
    if (channel >= channels) channel = channels - 1;
    return true;
}

bool genericSample::setChannel(int c) {
    // Unlike createChannelRef, this does not accept -1.
    if (c < 0 || c >= getChannelCount()) return false;
    channel = c;
    return true;
}

bool genericSample::setBitsPerSample(int bits) {
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    int width = bits / 8;
    for (SampleChannels::Channel& c : frames_->channels) {
        if (c.bytesPerSample == width) continue;
        auto* buf = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(std::max(c.frames, 1)), width));
        if (!buf) return false;
        // Positive when widening, negative when narrowing. From 8 to 16 bits it is 8 and 0x12
        // becomes 0x1200; from 24 to 16 bits it is -8 and 0x123456 becomes 0x1234.
        int shift = 8 * (width - c.bytesPerSample);
        bool fast = c.buffer && ((c.bytesPerSample == 2 && width == 4) || (c.bytesPerSample == 4 && width == 2));
        if (fast && width == 4) {
            // The common widenings and narrowings without the general loop.
            const auto* from = reinterpret_cast<const int16_t*>(c.buffer);
            auto* to = reinterpret_cast<int32_t*>(buf);
            // Shifts as unsigned, because a left shift of a negative value is undefined before
            // C++20. The 16-bit value -2 becomes 0xFFFE0000, which is -131072.
            for (int32_t i = 0; i < c.frames; ++i) to[i] = static_cast<int32_t>(static_cast<uint32_t>(from[i]) << 16);
        } else if (fast) {
            const auto* from = reinterpret_cast<const int32_t*>(c.buffer);
            auto* to = reinterpret_cast<int16_t*>(buf);
            for (int32_t i = 0; i < c.frames; ++i) to[i] = static_cast<int16_t>(from[i] >> 16);
        }
        // A channel without a buffer skips the conversion and ends up with zeroed frames of the
        // new width.
        for (int32_t i = 0; c.buffer && !fast && i < c.frames; ++i) {
            int64_t v = LoadSigned(c.buffer + static_cast<size_t>(i) * c.bytesPerSample, c.bytesPerSample);
            // Multiplying instead of shifting left keeps negative values well defined.
            v = shift >= 0 ? v * (int64_t(1) << shift) : v >> -shift;
            StoreSigned(buf + static_cast<size_t>(i) * width, width, static_cast<int32_t>(v));
        }
        // The old frames may go only now, after the conversion has read them.
        std::free(c.buffer);
        c.buffer = buf;
        c.bytesPerSample = width;
    }
    // The members share these buffers, so the new width applies to each of their headers.
    for (genericSample* s : frames_->members) s->bitsPerSample = static_cast<uint16_t>(bits);
    return true;
}

// The list includes this sample itself and belongs to the shared block, so it changes as samples
// join or leave.
const std::vector<genericSample*>& genericSample::channelChain() const { return frames_->members; }

void genericSample::updateChannels() {
    for (genericSample* s : frames_->members)
        if (s != this) s->copyHeaderFrom(*this);
}

// Copies playing values only. Channel, type, name, path and pitch data stay with each sample.
void genericSample::copyHeaderFrom(const genericSample& from) {
    sampleRate = from.sampleRate;
    bitsPerSample = from.bitsPerSample;
    key = from.key;
    playbackType = from.playbackType;
    holdLoopTuneOff = from.holdLoopTuneOff;
    tune = from.tune;
    start = from.start;
    end = from.end;
    loopCount = from.loopCount;
    std::copy(std::begin(from.loops), std::end(from.loops), loops);
}

void* genericSample::getChannelBuffer(int c) const {
    if (c == -1) c = presented();
    // A channel outside the block gives null here, and 0 from the two size getters below.
    return c >= 0 && c < getChannelCount() ? frames_->channels[static_cast<size_t>(c)].buffer : nullptr;
}

int genericSample::getChannelBytesPS(int c) const {
    if (c == -1) c = presented();
    return c >= 0 && c < getChannelCount() ? frames_->channels[static_cast<size_t>(c)].bytesPerSample : 0;
}

int32_t genericSample::getChannelSize(int c) const {
    if (c == -1) c = presented();
    return c >= 0 && c < getChannelCount() ? frames_->channels[static_cast<size_t>(c)].frames : 0;
}

void* genericSample::getBufferAdr(int32_t index) const {
    auto* buf = static_cast<uint8_t*>(getChannelBuffer(-1));
    if (!buf || index < 0 || index >= getFrameCount()) return nullptr;
    // The index counts frames, and the product is formed in size_t so that long buffers do not
    // overflow 32 bits.
    return buf + static_cast<size_t>(index) * getChannelBytesPS(-1);
}

// Takes over the buffer for the presented channel. Passing the pointer already held is allowed and
// only changes its width and length. A null buffer, a width outside 1 to 4 or a negative length
// leaves the channel empty but keeps its old width.
void genericSample::setBuffer(void* buffer, int bytesPerSample, int32_t frames) {
    if (presented() >= getChannelCount()) return;
    SampleChannels::Channel& c = frames_->channels[static_cast<size_t>(presented())];
    if (c.buffer != buffer) std::free(c.buffer);
    bool usable = buffer && bytesPerSample >= 1 && bytesPerSample <= 4 && frames >= 0;
    c.buffer = usable ? static_cast<uint8_t*>(buffer) : nullptr;
    c.bytesPerSample = usable ? bytesPerSample : c.bytesPerSample;
    c.frames = usable ? frames : 0;
    if (usable) bitsPerSample = static_cast<uint16_t>(8 * bytesPerSample);
}

// The address steps by the channel's stored width while the value uses the width in the method's
// name, so the two must match. An index outside the frames reads as 0 and is ignored on writing.
#define KIVO_FRAME_ACCESS(bits, bytes)                                                         \
    int32_t genericSample::get##bits(int32_t i) const {                                         \
        auto* p = static_cast<const uint8_t*>(getBufferAdr(i));                                 \
        return p ? LoadSigned(p, bytes) : 0;                                                    \
    }                                                                                           \
    void genericSample::set##bits(int32_t i, int32_t v) {                                       \
        if (auto* p = static_cast<uint8_t*>(getBufferAdr(i))) StoreSigned(p, bytes, v);         \
    }
KIVO_FRAME_ACCESS(8, 1)
KIVO_FRAME_ACCESS(16, 2)
KIVO_FRAME_ACCESS(24, 3)
KIVO_FRAME_ACCESS(32, 4)
#undef KIVO_FRAME_ACCESS

genericSample::GetMethod genericSample::GetBufferGetMethod() const {
    // Lets a loop pick the accessor once for the presented channel. Pick again after
    // setBitsPerSample, as the pointer does not follow a new width. A missing channel has width 0
    // and falls to get16, which then answers 0.
    switch (getChannelBytesPS(-1)) {
        case 1: return &genericSample::get8;
        case 3: return &genericSample::get24;
        case 4: return &genericSample::get32;
        default: return &genericSample::get16;
    }
}

genericSample::SetMethod genericSample::GetBufferSetMethod(int) const {
    switch (getChannelBytesPS(-1)) {
        case 1: return &genericSample::set8;
        case 3: return &genericSample::set24;
        case 4: return &genericSample::set32;
        default: return &genericSample::set16;
    }
}

void genericSample::setPitchData(const float* data, int32_t count) {
    // Null data or a count below 1 removes the pitch data.
    if (!data || count <= 0) {
        pitch_.clear();
        return;
    }
    pitch_.assign(data, data + count);
}

bool genericSample::setImageValues(RiffSample& image) {
    int channels = image.GetChannelCount();
    if (channels < 1) return false;
    // All channels are checked first, so an incomplete image leaves the sample untouched.
    for (int c = 0; c < channels; ++c)
        if (!image.GetLinBuffer(c)) return false;
    akai_registry::Forget(frames_->members, this);
    frames_ = std::make_shared<SampleChannels>();
    frames_->members.push_back(this);
    frames_->channels.resize(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        SampleChannels::Channel& ch = frames_->channels[static_cast<size_t>(c)];
        ch.buffer = static_cast<uint8_t*>(image.GetLinBuffer(c));
        ch.bytesPerSample = image.GetLinBytesPerSample(c);
        ch.frames = static_cast<int32_t>(std::min<uint32_t>(image.GetLinSize(c), 0x7FFFFFFF));
    }
    // The block now owns these buffers and will free them, so the image has to let go of them once
    // the pointers are copied.
    image.DetachLinBuffers();
    channel = channels > 1 ? -1 : 0;
    sampleRate = image.GetSampleRate();
    bitsPerSample = static_cast<uint16_t>(8 * frames_->channels[0].bytesPerSample);
    key = static_cast<int8_t>(image.GetKey());
    tune = static_cast<int16_t>(image.GetFineTune());
    name_ = image.GetName();
    start = 0;
    // The end is the last frame itself: 1000 frames give 999, and an empty sample gives 0. The
    // channel must be set before this, as getFrameCount asks the presented one.
    end = std::max(getFrameCount() - 1, 0);
    const auto& rl = image.Loops();
    loopCount = static_cast<int32_t>(std::min<size_t>(rl.size(), 16));
    // All 16 entries are reset, so loops from an earlier image do not linger behind a smaller
    // loopCount.
    for (int i = 0; i < 16; ++i) {
        loops[i].Init();
        if (i < loopCount) {
            // Positions are capped because a larger unsigned value would turn negative in int32_t.
            loops[i].start = static_cast<int32_t>(std::min<uint32_t>(rl[i].start, 0x7FFFFFFF));
            loops[i].end = static_cast<int32_t>(std::min<uint32_t>(rl[i].end, 0x7FFFFFFF));
            loops[i].times = static_cast<int32_t>(std::min<uint32_t>(rl[i].playCount, 0x7FFFFFFF));
        }
    }
    return true;
}

bool genericSample::setWavSample(WavSample* image, int) {
    if (!image) return false;
    bool ok = setImageValues(*image);
    if (ok) type = kSampleTypeWav;
    // The image is used up whether or not its values were accepted, so the caller must not delete
    // it.
    delete image;
    return ok;
}

void genericSample::writeValues(RiffSample& image) const {
    image.SetSampleRate(sampleRate);
    image.SetBitsPerSample(bitsPerSample);
    image.SetKey(key);
    // A tune of 200 is written as 127.
    image.SetFineTune(std::clamp<int>(tune, -128, 127));
    image.SetName(name_.c_str());
    image.Loops().clear();
    for (int i = 0; i < std::clamp(loopCount, 0, 16); ++i) {
        // Skips loops that would go wrong as unsigned positions: a start of -1 would become
        // 4294967295. A loop of a single frame, with start equal to end, is kept.
        if (loops[i].start < 0 || loops[i].end < loops[i].start) continue;
        image.Loops().push_back(RiffLoop{static_cast<uint32_t>(loops[i].start), static_cast<uint32_t>(loops[i].end),
                                         static_cast<uint32_t>(std::max(loops[i].times, 0)), 0});
    }
}

void genericSample::writeValuesToWav(WavSample& image) const { writeValues(image); }
void genericSample::writeValuesToAif(AifSample& image) const { writeValues(image); }

// Counts every channel of the shared block, so each sample on it reports the full size. The sum
// needs 64 bits: two channels of 0x7FFFFFFF frames at 4 bytes come to 17179869176.
uint64_t genericSample::getMemorySize() const {
    uint64_t n = 0;
    for (const SampleChannels::Channel& c : frames_->channels)
        n += static_cast<uint64_t>(std::max(c.frames, 0)) * static_cast<uint64_t>(c.bytesPerSample);
    return n;
}
