/*
 * Converts between a sample in memory and a file made of a fixed block of 336 bytes (80 of header,
 * 256 of loop records) followed by the frames of one channel after another. The reader checks the
 * header and the file's size before it builds a sample, then fills it channel by channel. The
 * writer picks channels by mask and opens the file only once they are known to fit one common
 * header. Both sides spell out the field offsets by hand, so a change to one must be repeated in
 * the other.
 */
#include "platform/akai/SampleFileS.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/akai/akaiProgram.h"
#include "platform/akai/akaiRecordBytes.h"
#include "platform/riff/RiffFile.h"

namespace {
constexpr unsigned kHeader = 80, kLoop = 16, kLoops = 16;
using Header = akaiRecordBytes<kHeader + kLoop * kLoops>;
}  // namespace

genericSample* ReadSampleFileS(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return nullptr;
    Header h;
    bool ok = std::fread(h.bytes, 1, sizeof h.bytes, f) == sizeof h.bytes && std::memcmp(h.bytes, "AKS2", 4) == 0;
    unsigned channels = h.u16(4), bits = h.u16(6), frames = h.u32(12);
    // The frame limit keeps the later cast to int32_t positive.
    ok = ok && channels >= 1 && channels <= 64 && (bits == 8 || bits == 16 || bits == 24 || bits == 32) &&
         frames <= 0x7FFFFFFF;
    long want = 0;
    if (ok) {
        // The file must hold every frame it claims before anything is allocated.
        long at = std::ftell(f);
        std::fseek(f, 0, SEEK_END);
        long size = std::ftell(f);
        std::fseek(f, at, SEEK_SET);
        // Two channels of 1000 frames at 16 bits want 2 x 1000 x 2 = 4000 bytes behind the header
        // block; extra bytes after them are accepted.
        want = static_cast<long>(channels) * static_cast<long>(frames) * static_cast<long>(bits / 8);
        ok = size - at >= want;
    }
    if (!ok) {
        std::fclose(f);
        return nullptr;
    }
    genericSample* s = newSample();
    s->create(kSampleTypeS, static_cast<int>(channels));
    size_t bytes = static_cast<size_t>(frames) * (bits / 8);
    for (unsigned c = 0; c < channels && ok; ++c) {
        // Asks for at least one byte, so that a null result means failure even for a sample
        // without frames.
        void* buf = std::malloc(bytes ? bytes : 1);
        ok = buf && std::fread(buf, 1, bytes, f) == bytes;
        // Selects the channel that the setBuffer call below fills, so it must be set first on each
        // pass.
        s->channel = static_cast<int>(c);
        s->setBuffer(buf, static_cast<int>(bits / 8), static_cast<int32_t>(frames));
    }
    std::fclose(f);
    if (!ok) {
        s->deleteSample();
        return nullptr;
    }
    // The loop leaves channel at the last index; a file of several channels is presented whole
    // (-1), a mono one as channel 0.
    s->channel = channels > 1 ? -1 : 0;
    s->sampleRate = h.u32(8);
    s->bitsPerSample = static_cast<uint16_t>(bits);
    s->key = static_cast<int32_t>(h.u32(16));
    s->playbackType = static_cast<int32_t>(h.u32(20));
    s->tune = static_cast<int32_t>(h.u32(24));
    s->holdLoopTuneOff = h.i8(28);
    // A file that claims 40 loops gets 16, the number of loop records it can hold.
    s->loopCount = std::min<int32_t>(h.u16(30), kLoops);
    s->start = static_cast<int32_t>(h.u32(32));
    s->end = static_cast<int32_t>(h.u32(36));
    char name[33];
    h.getText(40, 32, name);
    s->setName(name);
    // All records are copied whatever the loop count says; record 2, for example, starts at 80 + 2
    // x 16 = 112.
    for (unsigned i = 0; i < kLoops; ++i) {
        unsigned o = kHeader + kLoop * i;
        s->loops[i] = genericLoop{static_cast<int32_t>(h.u32(o)), static_cast<int32_t>(h.u32(o + 4)), h.u32(o + 8),
                                  static_cast<int32_t>(h.u32(o + 12))};
    }
    return s;
}

bool WriteSampleFileS(const genericSample* s, const char* path, int channelMask) {
    Header h;
    std::memcpy(h.bytes, "AKS2", 4);
    std::vector<int> picked;
    for (int c = 0; c < s->getChannelCount() && c < 32; ++c)
        if (channelMask == 0 || (channelMask >> c) & 1) picked.push_back(c);
    // A mask of 5 (binary 101) picks channels 0 and 2; one that names no existing channel ends
    // here, before any file is touched.
    if (picked.empty()) return false;
    int bps = s->getChannelBytesPS(picked[0]);
    int32_t frames = s->getChannelSize(picked[0]);
    // The header has a single width and a single frame count for all channels, so channels that
    // differ cannot be stored together.
    for (int c : picked)
        if (s->getChannelBytesPS(c) != bps || s->getChannelSize(c) != frames) return false;
    h.set16(4, static_cast<uint32_t>(picked.size()));
    h.set16(6, static_cast<uint32_t>(bps * 8));
    h.set32(8, s->sampleRate);
    h.set32(12, static_cast<uint32_t>(frames));
    h.set32(16, static_cast<uint32_t>(s->key));
    h.set32(20, static_cast<uint32_t>(s->playbackType));
    h.set32(24, static_cast<uint32_t>(s->tune));
    h.set8(28, static_cast<uint32_t>(static_cast<uint8_t>(s->holdLoopTuneOff)));
    h.set16(30, static_cast<uint32_t>(std::min<int32_t>(std::max(s->loopCount, 0), kLoops)));
    h.set32(32, static_cast<uint32_t>(s->start));
    h.set32(36, static_cast<uint32_t>(s->end));
    h.setText(40, 32, s->getName());
    for (unsigned i = 0; i < kLoops; ++i) {
        unsigned o = kHeader + kLoop * i;
        h.set32(o, static_cast<uint32_t>(s->loops[i].start));
        h.set32(o + 4, static_cast<uint32_t>(s->loops[i].end));
        h.set32(o + 8, s->loops[i].fineLen);
        h.set32(o + 12, static_cast<uint32_t>(s->loops[i].times));
    }
    RiffFile file(path, false);
    bool ok = file.WriteBytes(h.bytes, sizeof h.bytes);
    size_t bytes = static_cast<size_t>(frames) * static_cast<size_t>(bps);
    for (size_t k = 0; k < picked.size() && ok; ++k) {
        const void* buf = s->getChannelBuffer(picked[k]);
        // A channel without frames needs no buffer, but a missing buffer where frames are due
        // fails the whole write.
        ok = bytes == 0 || (buf && file.WriteBytes(buf, bytes));
    }
    if (!ok) {
        file.Discard();
        return false;
    }
    // The answer comes from Close, so a failure at that point is reported too.
    return file.Close();
}
