/*
 * Keeps the process-wide lists of programs and samples and, on top of them, loads, finds, locks,
 * counts, writes and reloads samples. The file extension picks the reader or writer: WAV and AIFF
 * pass through an image object that converts between interleaved data and one buffer per channel,
 * while S files have their own routines. Finding a program takes a reference that
 * deleteAkaiProgram gives back; finding a sample takes none. A reload hides the old samples from
 * path lookup and puts a fresh reading in their place.
 */
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/akai/akaiProgram.h"
#include "platform/akai/akaiRegistry.h"
#include "platform/akai/SampleFileS.h"
#include "platform/riff/AifSample.h"
#include "platform/riff/WavSample.h"

namespace akai_registry {

std::vector<akaiProgram*>& Programs() {
    static std::vector<akaiProgram*> list;
    return list;
}

std::vector<genericSample*>& Samples() {
    static std::vector<genericSample*> list;
    return list;
}

// Drops every entry equal to s and keeps the order of the rest; an absent s changes nothing. The
// sample itself is not freed.
void Forget(std::vector<genericSample*>& list, genericSample* s) {
    list.erase(std::remove(list.begin(), list.end(), s), list.end());
}

}  // namespace akai_registry

namespace {

// The library's own holds on samples it read again; given back at unload.
struct OwnHolds {
    std::vector<genericSample*> samples;
    ~OwnHolds() {
        for (genericSample* s : samples) s->deleteSample();
    }
};
// First reached from reloadSample after it has called Samples(), so the sample list is built
// earlier and destroyed later than these holds, whose destructor still deletes samples.
OwnHolds& Holds() {
    static OwnHolds holds;
    return holds;
}

const char* Extension(const char* path) {
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    // The dot must follow the last slash: "kit.old/kick" has no extension, "kit.old/kick.wav"
    // gives "wav".
    return dot && (!slash || dot > slash) ? dot + 1 : "";
}

// A null path matches nothing, not even another null; reloadSample relies on this to hide samples.
bool SamePath(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// Totals are summed in 64 bits and held at 0x7FFFFFFF, so 3 GB does not come out negative.
int32_t Cap(uint64_t bytes) { return static_cast<int32_t>(std::min<uint64_t>(bytes, 0x7FFFFFFF)); }

genericSample* ReadImage(RiffSample& image, const char* path, int type) {
    if (!image.ReadFromFile(path)) return nullptr;
    int bits = image.GetBitsPerSample();
    // Widths of 8, 24 and 32 bits are kept; anything else, such as 12, is converted to 16.
    if (!image.CreateLinBuffers(bits == 8 || bits == 24 || bits == 32 ? bits : 16)) return nullptr;
    image.DeleteInterleavedBuffer();
    genericSample* s = newSample();
    if (!s->setImageValues(image)) {
        s->deleteSample();
        return nullptr;
    }
    s->type = type;
    return s;
}

// A mask of 0 takes every channel up to the 32nd. Otherwise bit c selects channel c, and the
// chosen ones are packed together: mask 5 on three channels writes channels 0 and 2 as 0 and 1.
template <class Image>
bool WriteImage(genericSample* s, const char* path, int channelMask, void (genericSample::*fill)(Image&) const) {
    Image image;
    (s->*fill)(image);
    std::vector<int> channels;
    for (int c = 0; c < s->getChannelCount() && c < 32; ++c)
        if (channelMask == 0 || (channelMask >> c) & 1) channels.push_back(c);
    image.SetChannelCount(static_cast<int>(channels.size()));
    for (size_t k = 0; k < channels.size(); ++k)
        image.SetLinBuffer(s->getChannelBuffer(channels[k]), s->getChannelBytesPS(channels[k]),
                           static_cast<uint32_t>(std::max(s->getChannelSize(channels[k]), 0)), static_cast<int>(k));
    bool ok = image.CreateInterleavedBuffer() && image.IsValid();
    if (ok) {
        RiffFile file(path, image.IsBigEndian());
        ok = image.Write(file);
    }
    // The image was handed the sample's own buffers, so it must let go of them before it is
    // destroyed, whether or not the write succeeded.
    image.DetachLinBuffers();
    return ok;
}

}  // namespace

akaiProgram* newAkaiProgram() { return new akaiProgram; }

// The first program whose name or file path matches, ignoring case, gains a reference that the
// caller returns through deleteAkaiProgram.
akaiProgram* findAkaiProgram(void*, const char* name) {
    if (!name || !*name) return nullptr;
    for (akaiProgram* p : akai_registry::Programs()) {
        char prgName[akaiHdr::NameWidth + 1];
        p->hdr.getText(akaiHdr::Name, akaiHdr::NameWidth, prgName);
        if (strcasecmp(prgName, name) == 0 || SamePath(p->filePath, name)) {
            ++p->refCount;
            return p;
        }
    }
    return nullptr;
}

void deleteAkaiProgram(akaiProgram* program) {
    if (program && --program->refCount <= 0) delete program;
}

void lockAkaiProgram(akaiProgram* program) {
    if (!program) return;
    // The program holds one lock on each zone sample from its first lock to
    // its last unlock, however many of its holders lock it.
    if (++program->lockCount > 1) return;
    program->locked = 1;
    // The walk goes by table entry: a sample in three entries gets three locks, and
    // unlockAkaiProgram takes back one per entry, so the table must be the same at both times.
    for (genericSample* s : program->sampleTable)
        if (s) lockSample(s);
}

void unlockAkaiProgram(akaiProgram* program) {
    if (!program) return;
    // A program that several editors share stays locked until the last of
    // them lets it go.
    if (program->lockCount > 1) {
        --program->lockCount;
        return;
    }
    program->lockCount = 0;
    program->locked = 0;
    for (genericSample* s : program->sampleTable)
        if (s) unlockSample(s);
}

int32_t getTotalMem() {
    uint64_t n = 0;
    for (const akaiProgram* p : akai_registry::Programs()) n += static_cast<uint64_t>(p->getTotalMem(true));
    return Cap(n);
}

int32_t getTotalLockedMem() {
    uint64_t n = 0;
    for (const akaiProgram* p : akai_registry::Programs()) n += static_cast<uint64_t>(p->getTotalLockedMem(true));
    return Cap(n);
}

genericSample* newSample() { return new genericSample; }

int getTypeFromExtension(const char* extension) {
    if (!extension) return kSampleTypeNone;
    if (strcasecmp(extension, "wav") == 0) return kSampleTypeWav;
    if (strcasecmp(extension, "aif") == 0 || strcasecmp(extension, "aiff") == 0) return kSampleTypeAif;
    if (strcasecmp(extension, "s") == 0) return kSampleTypeS;
    return kSampleTypeNone;
}

genericSample* loadSample(const char* path, int, int, int channel) {
    if (!path) return nullptr;
    genericSample* s = nullptr;
    switch (getTypeFromExtension(Extension(path))) {
        case kSampleTypeWav: {
            WavSample image;
            s = ReadImage(image, path, kSampleTypeWav);
            break;
        }
        case kSampleTypeAif: {
            AifSample image;
            s = ReadImage(image, path, kSampleTypeAif);
            break;
        }
        case kSampleTypeS: s = ReadSampleFileS(path); break;
        default: return nullptr;
    }
    if (!s) return nullptr;
    // For a two-channel file -1, 0 and 1 pass, where -1 means the whole sample; 2 gives the
    // reading back and fails.
    if (channel < -1 || channel >= s->getChannelCount()) {
        s->deleteSample();
        return nullptr;
    }
    s->channel = channel;
    s->setFilePath(path);
    return s;
}

// The channel must match exactly, so -1 finds just whole samples here, while in findSampleInPrgFN
// it accepts any channel.
genericSample* findSampleFN(const char* path, int, int channel) {
    for (genericSample* s : akai_registry::Samples())
        if (s->channel == channel && SamePath(s->getFilePath(), path)) return s;
    return nullptr;
}

genericSample* findSampleInPrgFN(akaiProgram* program, const char* name, int channel) {
    if (!program || !name) return nullptr;
    for (genericSample* s : program->sampleTable) {
        if (!s || (channel != -1 && s->channel != channel)) continue;
        const char* path = s->getFilePath();
        const char* file = path ? std::strrchr(path, '/') : nullptr;
        // The name may be the sample's name, its full path or the part after the last slash.
        if (SamePath(s->getName(), name) || SamePath(path, name) || SamePath(file ? file + 1 : path, name)) return s;
    }
    return nullptr;
}

int32_t getSampleUseCount(const genericSample* sample) {
    if (!sample) return 0;
    int64_t uses = 0;
    for (const akaiProgram* p : akai_registry::Programs()) {
        // Four table entries belong to each key group, so 3 groups count at most 12; later entries
        // are ignored, and a sample in two zones counts twice.
        size_t zones = std::min(p->sampleTable.size(), static_cast<size_t>(std::max(p->keyGroupCount, 0)) * 4);
        for (size_t i = 0; i < zones; ++i) uses += p->sampleTable[i] == sample;
    }
    return static_cast<int32_t>(std::min<int64_t>(uses, 0x7FFFFFFF));
}

// Answers the new lock count, which is at least 1, so 0 can only mean failure: no sample, or a
// counter that would wrap.
uint32_t lockSample(genericSample* sample) {
    if (!sample || sample->lockValue == 0xFFFFFFFFu) return 0;
    return ++sample->lockValue;
}

void unlockSample(genericSample* sample) {
    if (sample && sample->lockValue > 0) --sample->lockValue;
}

bool writeSample(genericSample* sample, const char* path, int channelMask) {
    if (!sample || !path || !*path) return false;
    bool ok = false;
    switch (getTypeFromExtension(Extension(path))) {
        case kSampleTypeWav: ok = WriteImage<WavSample>(sample, path, channelMask, &genericSample::writeValuesToWav); break;
        case kSampleTypeAif: ok = WriteImage<AifSample>(sample, path, channelMask, &genericSample::writeValuesToAif); break;
        case kSampleTypeS: ok = WriteSampleFileS(sample, path, channelMask); break;
        default: return false;
    }
    if (ok) {
        sample->dirty = 0;
        // A sample that already has a path keeps it, so writing a copy elsewhere does not change
        // where lookups find it.
        if (!sample->getFilePath()) sample->setFilePath(path);
    }
    return ok;
}

bool reloadSample(const char* path) {
    if (!path) return false;
    std::vector<int> channels;
    for (genericSample* s : akai_registry::Samples())
        if (SamePath(s->getFilePath(), path)) {
            if (std::find(channels.begin(), channels.end(), s->channel) == channels.end())
                channels.push_back(s->channel);
            // Without a path the old sample stays alive for its holders, but findSampleFN now
            // passes it over in favour of the new reading.
            s->setFilePath(nullptr);
        }
    // The library's holds on an earlier reading of this file go: nobody can
    // find those samples by their path any more, and each reload would keep
    // another copy of the file otherwise.
    std::vector<genericSample*> kept, earlier;
    for (genericSample* s : Holds().samples) (s->getFilePath() ? kept : earlier).push_back(s);
    // The list is swapped before the deletions, so it holds no pointer to a freed sample.
    Holds().samples.swap(kept);
    for (genericSample* s : earlier) s->deleteSample();
    genericSample* whole = loadSample(path, 1, 0, -1);
    if (!whole) return false;
    Holds().samples.push_back(whole);
    // Channel -1 needs no reference of its own, as the whole sample serves it: channels -1, 0 and
    // 1 lead to at most three holds.
    for (int c : channels)
        if (c >= 0)
            if (genericSample* ref = whole->createChannelRef(c)) Holds().samples.push_back(ref);
    return true;
}
