/*
 * Converts audio samples between separate per-channel buffers, one interleaved little-endian
 * buffer and WAV or AIFF images, with libsndfile coding the images through in-memory callbacks.
 * For writing, SetChannelCount and SetLinBuffer supply channels, CreateInterleavedBuffer merges
 * them, and WriteToMem encodes the result, which Write passes to a RiffFile. Reading goes the
 * other way: ReadFromFile loads bytes, ReadFromMem checks their chunk tree, Decode fills the
 * interleaved buffer, and CreateLinBuffers splits it by channel. The steps share frames_, bits_
 * and lin_, which together give the interleaved size that IsValid demands before encoding.
 */
#include "platform/riff/RiffSample.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/riff/AifSample.h"
#include "platform/riff/ChunkTree.h"
#include "platform/riff/WavSample.h"

namespace {

// Byte image that libsndfile reads from or writes into.
struct MemoryImage {
    std::vector<uint8_t>* grow = nullptr;  // writing
    const uint8_t* data = nullptr;         // reading
    sf_count_t length = 0;
    sf_count_t pos = 0;
};

sf_count_t ImageLength(void* user) { return static_cast<MemoryImage*>(user)->length; }

// The position may pass the end, as in a file; ImageWrite fills the gap. A negative target is
// refused and leaves the position alone.
sf_count_t ImageSeek(sf_count_t offset, int whence, void* user) {
    auto* m = static_cast<MemoryImage*>(user);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : m->length;
    sf_count_t to = base + offset;
    if (to < 0) return -1;
    m->pos = to;
    return to;
}

// Cuts the count at the end of the image and returns 0 from there on. While writing, bytes come
// from the growing vector, so the library can read back what it wrote.
sf_count_t ImageRead(void* ptr, sf_count_t count, void* user) {
    auto* m = static_cast<MemoryImage*>(user);
    if (count <= 0 || m->pos >= m->length) return 0;
    sf_count_t n = std::min(count, m->length - m->pos);
    const uint8_t* src = m->grow ? m->grow->data() : m->data;
    std::memcpy(ptr, src + m->pos, static_cast<size_t>(n));
    m->pos += n;
    return n;
}

// Overwrites in place or grows the vector, so the library can go back and correct a header. With 4
// bytes held and the position at 10, writing 3 resizes to 13 and leaves bytes 4 to 9 zero.
sf_count_t ImageWrite(const void* ptr, sf_count_t count, void* user) {
    auto* m = static_cast<MemoryImage*>(user);
    if (!m->grow || count <= 0) return 0;
    sf_count_t end = m->pos + count;
    if (static_cast<size_t>(end) > m->grow->size()) m->grow->resize(static_cast<size_t>(end));
    std::memcpy(m->grow->data() + m->pos, ptr, static_cast<size_t>(count));
    m->pos = end;
    m->length = std::max(m->length, end);
    return count;
}

sf_count_t ImageTell(void* user) { return static_cast<MemoryImage*>(user)->pos; }

SF_VIRTUAL_IO MemoryIo() { return {ImageLength, ImageSeek, ImageRead, ImageWrite, ImageTell}; }

// A signed little-endian sample of 1 to 4 bytes, left-justified to 32 bits.
int32_t LoadLeft(const uint8_t* p, int bytes) {
    // The last byte lands in the top bits whatever the width: bytes 34 12 are shifted by 16 and
    // 24, giving 0x12340000, and the sign comes along.
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * (4 - bytes + i));
    return static_cast<int32_t>(v);
}

// The reverse of LoadLeft, keeping the top bytes. 0x12340000 stored in 1 byte gives 12, in 3 bytes
// 00 34 12, so narrowing truncates and widening adds zero low bytes.
void StoreLeft(uint8_t* p, int bytes, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (4 - bytes + i)));
}

int Subtype(int bits) {
    switch (bits) {
        case 8: return SF_FORMAT_PCM_U8;
        case 16: return SF_FORMAT_PCM_16;
        case 24: return SF_FORMAT_PCM_24;
        case 32: return SF_FORMAT_PCM_32;
        default: return 0;
    }
}

// Picks the width decoded samples are kept at. Kinds without a case, such as ADPCM, are kept at 16
// bits.
int BitsOfSubtype(int subtype) {
    switch (subtype) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: return 8;
        case SF_FORMAT_PCM_24: return 24;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE: return 32;
        default: return 16;
    }
}

}  // namespace

int WavSample::FileFormat() const { return SF_FORMAT_WAV; }
int AifSample::FileFormat() const { return SF_FORMAT_AIFF; }

namespace {

bool SameKind(int fileFormat, int type) {
    return type == fileFormat || (fileFormat == SF_FORMAT_WAV && type == SF_FORMAT_WAVEX);
}

void PutBE16(std::vector<uint8_t>& v, unsigned x) {
    v.push_back(static_cast<uint8_t>(x >> 8));
    v.push_back(static_cast<uint8_t>(x));
}

void PutBE32(std::vector<uint8_t>& v, uint32_t x) {
    PutBE16(v, x >> 16);
    PutBE16(v, x & 0xFFFF);
}

// The MARK and INST chunks of an AIFF image: the first loop becomes the
// sustain loop (markers 1 and 2), the key and fine tune go into INST.
std::vector<uint8_t> AiffLoopChunks(int key, int fineTune, const std::vector<RiffLoop>& loops) {
    std::vector<uint8_t> c;
    if (!loops.empty()) {
        c.insert(c.end(), {'M', 'A', 'R', 'K'});
        // Two markers of 8 bytes each (number, position, empty name) after a 2-byte count: 18.
        PutBE32(c, 2 + 2 * (2 + 4 + 2));
        PutBE16(c, 2);
        // A marker sits between frames, so the inclusive end moves up by one: a loop over 100 to
        // 199 gets markers 100 and 200.
        const uint32_t at[2] = {loops[0].start, loops[0].end + 1};
        for (unsigned i = 0; i < 2; ++i) {
            PutBE16(c, i + 1);
            PutBE32(c, at[i]);
            c.push_back(0);  // empty name, padded to an even length
            c.push_back(0);
        }
    }
    c.insert(c.end(), {'I', 'N', 'S', 'T'});
    PutBE32(c, 20);
    c.push_back(static_cast<uint8_t>(key));
    c.push_back(static_cast<uint8_t>(fineTune));
    c.insert(c.end(), {0, 127, 0, 127});
    PutBE16(c, 0);  // gain
    // AIFF has codes for no loop, forward and alternating, so a backward loop is written as
    // forward.
    unsigned mode = loops.empty() ? 0 : (loops[0].mode == 2 ? 2 : 1);
    PutBE16(c, mode);
    PutBE16(c, loops.empty() ? 0 : 1);
    PutBE16(c, loops.empty() ? 0 : 2);
    PutBE16(c, 0);
    PutBE16(c, 0);
    PutBE16(c, 0);
    return c;
}

// Puts extra chunks in front of SSND and corrects the FORM size.
void InsertBeforeSound(std::vector<uint8_t>& image, const std::vector<uint8_t>& chunks) {
    // Starts after FORM, its size and the form type. Without an SSND chunk the image stays as it
    // is.
    for (size_t at = 12; at + 8 <= image.size();) {
        uint32_t len = (uint32_t(image[at + 4]) << 24) | (uint32_t(image[at + 5]) << 16) |
                       (uint32_t(image[at + 6]) << 8) | image[at + 7];
        if (std::memcmp(&image[at], "SSND", 4) == 0) {
            image.insert(image.begin() + static_cast<long>(at), chunks.begin(), chunks.end());
            uint32_t form = static_cast<uint32_t>(image.size() - 8);
            for (int i = 0; i < 4; ++i) image[4 + i] = static_cast<uint8_t>(form >> (24 - 8 * i));
            return;
        }
        at += 8 + static_cast<size_t>(len) + (len & 1);
    }
}

}  // namespace

RiffSample::~RiffSample() { FreeOwnedLin(); }

// Buffers handed in by SetLinBuffer are only forgotten, owned ones freed. Resetting each entry
// prevents a second free, and the channel count stays.
void RiffSample::FreeOwnedLin() {
    for (Channel& c : lin_) {
        if (c.owned) std::free(c.buffer);
        c = Channel{};
    }
}

void RiffSample::SetChannelCount(int channels) {
    if (channels < 0) channels = 0;
    for (size_t i = static_cast<size_t>(channels); i < lin_.size(); ++i)
        if (lin_[i].owned) std::free(lin_[i].buffer);
    lin_.resize(static_cast<size_t>(channels));
}

// Borrows the buffer: the caller keeps it alive while the channel refers to it, and frees it. A
// null buffer or a width outside 1 to 4 bytes empties the channel.
void RiffSample::SetLinBuffer(void* buffer, int bytesPerSample, uint32_t frames, int channel) {
    if (channel < 0 || channel >= GetChannelCount()) return;
    Channel& c = lin_[static_cast<size_t>(channel)];
    if (c.owned) std::free(c.buffer);
    bool usable = buffer && bytesPerSample >= 1 && bytesPerSample <= 4;
    c = usable ? Channel{buffer, bytesPerSample, frames, false} : Channel{};
}

void* RiffSample::GetLinBuffer(int channel) const {
    return channel >= 0 && channel < GetChannelCount() ? lin_[static_cast<size_t>(channel)].buffer : nullptr;
}

int RiffSample::GetLinBytesPerSample(int channel) const {
    return channel >= 0 && channel < GetChannelCount() ? lin_[static_cast<size_t>(channel)].bytesPerSample : 0;
}

uint32_t RiffSample::GetLinSize(int channel) const {
    return channel >= 0 && channel < GetChannelCount() ? lin_[static_cast<size_t>(channel)].frames : 0;
}

// Takes the widest sample and the longest channel as the common format. A 16-bit channel of 50
// frames with an 8-bit one of 30 gives 50 * 2 * 2 = 200 bytes, and the 20 missing frames stay
// zero. One channel without a buffer fails the call.
bool RiffSample::CreateInterleavedBuffer() {
    interleaved_.clear();
    frames_ = 0;
    int width = 0;
    for (const Channel& c : lin_) {
        if (!c.buffer) return false;
        width = std::max(width, c.bytesPerSample);
        frames_ = std::max(frames_, c.frames);
    }
    if (lin_.empty()) return false;
    bits_ = width * 8;
    size_t channels = lin_.size();
    interleaved_.assign(static_cast<size_t>(frames_) * channels * static_cast<size_t>(width), 0);
    for (size_t ch = 0; ch < channels; ++ch) {
        const Channel& c = lin_[ch];
        if (c.bytesPerSample == 2 && width == 2) {
            // The common case, without the general width conversion.
            const auto* src = static_cast<const int16_t*>(c.buffer);
            // Channels alternate within a frame: in stereo, frame 3 of channel 1 goes to index 7.
            auto* dst = reinterpret_cast<int16_t*>(interleaved_.data()) + ch;
            for (uint32_t f = 0; f < c.frames; ++f) dst[static_cast<size_t>(f) * channels] = src[f];
            continue;
        }
        const auto* src = static_cast<const uint8_t*>(c.buffer);
        for (uint32_t f = 0; f < c.frames; ++f) {
            int32_t v = LoadLeft(src + static_cast<size_t>(f) * c.bytesPerSample, c.bytesPerSample);
            StoreLeft(&interleaved_[(static_cast<size_t>(f) * channels + ch) * width], width, v);
        }
    }
    return true;
}

void RiffSample::DeleteInterleavedBuffer() {
    std::vector<uint8_t>().swap(interleaved_);
}

bool RiffSample::CreateLinBuffers(int bits) {
    int width = bits / 8;
    size_t channels = lin_.size();
    int have = bits_ / 8;
    if (width < 1 || width > 4 || channels == 0 || have < 1 || have > 4) return false;
    if (interleaved_.size() < static_cast<size_t>(frames_) * channels * have) return false;
    FreeOwnedLin();
    for (size_t ch = 0; ch < channels; ++ch) {
        // calloc may return null for zero elements, which would look like a failure, so at least
        // one is asked for.
        auto* buf = static_cast<uint8_t*>(std::calloc(std::max<size_t>(frames_, 1), width));
        if (!buf) return false;
        for (uint32_t f = 0; f < frames_; ++f) {
            int32_t v = LoadLeft(&interleaved_[(static_cast<size_t>(f) * channels + ch) * have], have);
            StoreLeft(buf + static_cast<size_t>(f) * width, width, v);
        }
        lin_[ch] = Channel{buf, width, frames_, true};
    }
    bits_ = bits;
    return true;
}

// Gives up the buffers without freeing them. Owned ones, as made by CreateLinBuffers, then belong
// to whoever fetched their pointers with GetLinBuffer beforehand and are released with std::free.
void RiffSample::DetachLinBuffers() {
    for (Channel& c : lin_) c = Channel{};
}

bool RiffSample::IsValid() const {
    return !lin_.empty() && sampleRate_ > 0 && Subtype(bits_) != 0 && frames_ > 0 &&
           interleaved_.size() == static_cast<size_t>(frames_) * lin_.size() * (bits_ / 8);
}

bool RiffSample::WriteToMem(std::vector<uint8_t>& image) const {
    image.clear();
    if (!IsValid()) return false;
    MemoryImage m;
    m.grow = &image;
    SF_VIRTUAL_IO io = MemoryIo();
    SF_INFO info{};
    info.samplerate = static_cast<int>(sampleRate_);
    info.channels = GetChannelCount();
    info.format = FileFormat() | Subtype(bits_);
    // AIFF stores 8-bit samples signed, WAV unsigned; the library converts from the signed ints
    // below.
    if (bits_ == 8 && FileFormat() == SF_FORMAT_AIFF) info.format = FileFormat() | SF_FORMAT_PCM_S8;
    SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &m);
    if (!sf) return false;
    if (!name_.empty()) sf_set_string(sf, SF_STR_TITLE, name_.c_str());
    SF_INSTRUMENT inst{};
    inst.gain = 1;
    inst.basenote = static_cast<char>(key_);
    inst.detune = static_cast<char>(fineTune_);
    inst.velocity_lo = 0;
    inst.velocity_hi = 127;
    inst.key_lo = 0;
    inst.key_hi = 127;
    inst.loop_count = static_cast<int>(std::min<size_t>(loops_.size(), 16));
    for (int i = 0; i < inst.loop_count; ++i) {
        const RiffLoop& l = loops_[static_cast<size_t>(i)];
        inst.loops[i].mode = SF_LOOP_FORWARD + std::clamp(l.mode, 0, 2);
        inst.loops[i].start = l.start;
        inst.loops[i].end = l.end + 1;  // the library counts the end exclusive
        inst.loops[i].count = l.playCount;
    }
    sf_command(sf, SFC_SET_INSTRUMENT, &inst, sizeof inst);
    size_t channels = lin_.size();
    int width = bits_ / 8;
    std::vector<int> block;
    const uint32_t step = 4096;
    bool ok = true;
    // Passes left-justified ints, the full-scale form sf_writef_int expects, in blocks: 10000
    // frames go as 4096, 4096 and 1808.
    for (uint32_t f = 0; f < frames_ && ok; f += step) {
        uint32_t n = std::min(step, frames_ - f);
        block.resize(static_cast<size_t>(n) * channels);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = LoadLeft(&interleaved_[(static_cast<size_t>(f) * channels + i) * width], width);
        ok = sf_writef_int(sf, block.data(), n) == n;
    }
    // Closing completes the header through the callbacks, so image is touched only afterwards.
    sf_close(sf);
    image.resize(static_cast<size_t>(m.length));
    if (ok && FileFormat() == SF_FORMAT_AIFF) InsertBeforeSound(image, AiffLoopChunks(key_, fineTune_, loops_));
    if (!ok) image.clear();
    return ok;
}

// Ends with the file closed whenever it was open: committed on success, discarded on failure so
// that the target keeps its old content.
bool RiffSample::Write(RiffFile& file) const {
    std::vector<uint8_t> image;
    if (!file.IsOpen()) return false;
    if (!WriteToMem(image) || !file.WriteBytes(image.data(), image.size())) {
        file.Discard();
        return false;
    }
    return file.Close();
}

bool RiffSample::ReadFromMem(const void* data, size_t length) {
    // A damaged chunk tree can make the library loop without end.
    if (data && !ChunkTreeFits(static_cast<const uint8_t*>(data), length)) return false;
    MemoryImage m;
    m.data = static_cast<const uint8_t*>(data);
    m.length = data ? static_cast<sf_count_t>(length) : 0;
    SF_VIRTUAL_IO io = MemoryIo();
    return Decode(&io, &m);
}

bool RiffSample::ReadFromFile(const char* path) {
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return false;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return ReadFromMem(bytes.data(), bytes.size());
}

// vio must point to an SF_VIRTUAL_IO and user to the state its callbacks expect. The old
// interleaved data goes first, so after a failed decode IsValid is false.
bool RiffSample::Decode(void* vio, void* user) {
    interleaved_.clear();
    frames_ = 0;
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(static_cast<SF_VIRTUAL_IO*>(vio), SFM_READ, &info, user);
    if (!sf) return false;
    // The bounds keep the frame count within uint32_t and the block buffer to at most 4096 * 256
    // ints.
    bool ok = SameKind(FileFormat(), info.format & SF_FORMAT_TYPEMASK) && info.channels > 0 &&
              info.channels <= 256 && info.frames > 0 && info.frames <= 0x7FFFFFFF;
    if (ok) {
        FreeOwnedLin();
        lin_.assign(static_cast<size_t>(info.channels), Channel{});
        sampleRate_ = static_cast<uint32_t>(info.samplerate);
        bits_ = BitsOfSubtype(info.format & SF_FORMAT_SUBMASK);
        const char* title = sf_get_string(sf, SF_STR_TITLE);
        name_ = title ? title : "";
        SF_INSTRUMENT inst{};
        loops_.clear();
        if (sf_command(sf, SFC_GET_INSTRUMENT, &inst, sizeof inst) == SF_TRUE) {
            key_ = inst.basenote;
            fineTune_ = inst.detune;
            for (int i = 0; i < std::clamp(inst.loop_count, 0, 16); ++i) {
                RiffLoop l;
                l.start = inst.loops[i].start;
                // Back to an inclusive end, 200 becoming 199; 0 stays 0 instead of wrapping to the
                // largest uint32_t.
                l.end = inst.loops[i].end > 0 ? inst.loops[i].end - 1 : 0;
                l.playCount = inst.loops[i].count;
                // A loop marked as none lies one below forward and is clamped to forward.
                l.mode = std::clamp(inst.loops[i].mode - SF_LOOP_FORWARD, 0, 2);
                loops_.push_back(l);
            }
        }
        size_t channels = lin_.size();
        int width = bits_ / 8;
        std::vector<int> block(4096 * channels);
        sf_count_t got;
        while ((got = sf_readf_int(sf, block.data(), 4096)) > 0) {
            size_t at = interleaved_.size();
            interleaved_.resize(at + static_cast<size_t>(got) * channels * width);
            for (size_t i = 0; i < static_cast<size_t>(got) * channels; ++i)
                StoreLeft(&interleaved_[at + i * width], width, block[i]);
            // Counts what was delivered, not what the header announced, so interleaved_ and
            // frames_ agree for a cut image.
            frames_ += static_cast<uint32_t>(got);
        }
        ok = frames_ > 0;
    }
    sf_close(sf);
    return ok;
}
