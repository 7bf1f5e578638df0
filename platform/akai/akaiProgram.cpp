/*
 * Keeps a program's parallel lists in step: keygroup records, extended records when there are any,
 * and four sample slots per keygroup. Each filled slot owns one reference to its sample; copyFrom,
 * newKeyGroup and setSample obtain it, and dropZoneSample gives it back. Inserting, moving and
 * deleting therefore have to treat all the lists alike. Live programs are also entered in a shared
 * registry by the constructor and taken out by the destructor.
 */
#include "platform/akai/akaiProgram.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/akai/akaiRegistry.h"

namespace {

int32_t Cap(uint64_t bytes) { return static_cast<int32_t>(std::min<uint64_t>(bytes, 0x7FFFFFFF)); }

void Release(genericSample*& s) {
    if (s) s->deleteSample();
    s = nullptr;
}

// A copy of a sample with frames of its own.
genericSample* Duplicate(genericSample* src) {
    // The buffers are copied channel by channel, with s->channel selecting the one that setBuffer
    // fills, so the source's own channel value can be set only after the loop.
    genericSample* s = newSample();
    s->create(src->type, src->getChannelCount());
    for (int c = 0; c < src->getChannelCount(); ++c) {
        s->channel = c;
        size_t bytes = static_cast<size_t>(src->getChannelSize(c)) * src->getChannelBytesPS(c);
        void* buf = std::malloc(std::max<size_t>(bytes, 1));
        if (src->getChannelBuffer(c)) std::memcpy(buf, src->getChannelBuffer(c), bytes);
        s->setBuffer(buf, src->getChannelBytesPS(c), src->getChannelSize(c));
    }
    s->channel = src->channel;
    s->setFilePath(src->getFilePath());
    s->setName(src->getName());
    s->copyHeaderFrom(*src);
    s->dirty = src->dirty;
    return s;
}

}  // namespace

akaiProgram::akaiProgram() { akai_registry::Programs().push_back(this); }

// The registry holds plain pointers, so the entry must go before the memory does.
akaiProgram::~akaiProgram() {
    clearRecords();
    auto& list = akai_registry::Programs();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void akaiProgram::dropZoneSample(genericSample*& s) {
    // A locked program holds one lock on each of its samples.
    if (s && locked) ::unlockSample(s);
    // The lock has to be given back before this call, which may free the sample and sets the slot
    // to null.
    Release(s);
}

// Leaves the 8-bit count in the header alone; copyFrom and setDefault replace the header right
// afterwards.
void akaiProgram::clearRecords() {
    for (genericSample*& s : sampleTable) dropZoneSample(s);
    sampleTable.clear();
    keyGroups.clear();
    extKeyGroups.clear();
    keyGroupCount = 0;
}

// Bounded by the extended list and not by keyGroupCount, so it also reaches records behind a
// lowered count. Callers that must not do so check the count themselves.
nimboKeyGroup* akaiProgram::ext(int kg) {
    return kg >= 0 && static_cast<size_t>(kg) < extKeyGroups.size() ? &extKeyGroups[static_cast<size_t>(kg)] : nullptr;
}

akaiKeyGroup* akaiProgram::keyGroup(int kg) {
    return kg >= 0 && kg < keyGroupCount ? &keyGroups[static_cast<size_t>(kg)] : nullptr;
}

// The table may be shorter than the keygroup list, so its size is checked as well: keygroup 2,
// zone 3 is entry 11 and needs at least 12 entries.
bool akaiProgram::validZone(int kg, int zone) const {
    return kg >= 0 && kg < keyGroupCount && zone >= 0 && zone < 4 &&
           static_cast<size_t>(kg) * 4 + static_cast<size_t>(zone) < sampleTable.size();
}

genericSample* akaiProgram::zoneSample(int kg, int zone) const {
    return validZone(kg, zone) ? sampleTable[static_cast<size_t>(kg) * 4 + static_cast<size_t>(zone)] : nullptr;
}

void akaiProgram::copyFrom(const akaiProgram* src, bool copySamples) {
    if (!src || src == this) return;
    // Take the new samples before giving back the old ones: src may share them.
    std::vector<genericSample*> samples = src->sampleTable;
    for (genericSample*& s : samples) {
        if (!s) continue;
        if (copySamples) {
            // Runs once per slot, so a sample that sits in two zones of src becomes two separate
            // copies.
            s = Duplicate(s);
        } else {
            ++s->refCount;
        }
    }
    // From here to the end the program keeps its own lock state and reference count; only records,
    // settings and path come from src. The references gathered above pass into the table with the
    // move.
    clearRecords();
    hdr = src->hdr;
    keyGroups = src->keyGroups;
    extKeyGroups = src->extKeyGroups;
    keyGroupCount = src->keyGroupCount;
    sampleTable = std::move(samples);
    if (locked)
        for (genericSample* s : sampleTable)
            if (s) ::lockSample(s);
    mute = src->mute;
    solo = src->solo;
    tmMute = src->tmMute;
    std::memcpy(filePath, src->filePath, sizeof filePath);
}

void akaiProgram::setDefault() {
    clearRecords();
    hdr.setDefault();
    mute = solo = tmMute = 0;
    // With the count at 0 after clearRecords, this call also starts the list of extended records.
    newKeyGroup(0, nullptr, 0);
    keyGroups[0].setDefault();
}

void akaiProgram::setFilePath(const char* path) {
    // A longer path is cut to 255 characters and always ends in a zero.
    std::snprintf(filePath, sizeof filePath, "%s", path ? path : "");
}

void akaiProgram::setUniqueTempName() {
    static unsigned counter = 0;
    const char* dir = std::getenv("TMPDIR");
    if (!dir || !*dir) dir = "/tmp";
    char candidate[kPathSize];
    do {
        // The process number separates programs running side by side, and the static counter
        // separates calls within one: process 4321 first tries /tmp/prg04321_1.akp when TMPDIR is
        // not set. Only a name is chosen; no file is created.
        std::snprintf(candidate, sizeof candidate, "%s/prg%05u_%u.akp", dir, static_cast<unsigned>(getpid()) % 100000u,
                      ++counter);
    } while (access(candidate, F_OK) == 0);
    setFilePath(candidate);
}

akaiKeyGroup* akaiProgram::newKeyGroup(int index, const akaiProgram* src, int srcKg) {
    // The limit keeps 4 x index, used for the table insert below, within the range of int.
    if (keyGroupCount >= 0x7FFFFFF) return nullptr;
    index = std::clamp(index, 0, keyGroupCount);
    // Drop records beyond the count, so that records, extended records and the table stay in step.
    for (size_t i = static_cast<size_t>(keyGroupCount) * 4; i < sampleTable.size(); ++i) dropZoneSample(sampleTable[i]);
    keyGroups.resize(static_cast<size_t>(keyGroupCount));
    if (hasExtended() || keyGroupCount == 0) extKeyGroups.resize(static_cast<size_t>(keyGroupCount));
    sampleTable.resize(static_cast<size_t>(keyGroupCount) * 4, nullptr);

    // The source is copied into locals before anything is inserted, because src may be this same
    // program and the insert would shift or reallocate its records.
    akaiKeyGroup kg;
    kg.setDefault();
    nimboKeyGroup ex;
    ex.setDefault();
    genericSample* zones[4] = {};
    if (src && srcKg >= 0 && srcKg < src->keyGroupCount) {
        kg = src->keyGroups[static_cast<size_t>(srcKg)];
        if (static_cast<size_t>(srcKg) < src->extKeyGroups.size()) ex = src->extKeyGroups[static_cast<size_t>(srcKg)];
        for (int z = 0; z < 4; ++z)
            if ((zones[z] = src->zoneSample(srcKg, z))) ++zones[z]->refCount;
    }
    keyGroups.insert(keyGroups.begin() + index, kg);
    // Extended records exist for all keygroups or for none. A program that has keygroups but no
    // such list therefore gets none here, while the first keygroup of an empty program starts it.
    // The test must run before the count is raised.
    if (hasExtended() || keyGroupCount == 0) extKeyGroups.insert(extKeyGroups.begin() + index, ex);
    sampleTable.insert(sampleTable.begin() + 4 * index, zones, zones + 4);
    ++keyGroupCount;
    hdr.set8(akaiHdr::KeyGroupCount, static_cast<uint32_t>(std::min(keyGroupCount, 255)));
    // The pointer is good only until keyGroups changes again, as a later insert may move the
    // records.
    return &keyGroups[static_cast<size_t>(index)];
}

bool akaiProgram::moveKeyGroup(int from, int to) {
    if (from < 0 || to < 0 || from >= keyGroupCount || to >= keyGroupCount) return false;
    if (from == to) return true;
    // Rotates just the span between both positions, by one keygroup of width entries. In A B C D,
    // moving 0 to 2 gives B C A D and moving 2 to 0 gives C A B D. Slots move with their
    // references, so no reference count changes.
    auto move = [from, to](auto& v, size_t width) {
        auto first = v.begin() + static_cast<long>(width) * std::min(from, to);
        auto last = v.begin() + static_cast<long>(width) * (std::max(from, to) + 1);
        if (from < to)
            std::rotate(first, first + static_cast<long>(width), last);
        else
            std::rotate(first, last - static_cast<long>(width), last);
    };
    move(keyGroups, 1);
    if (hasExtended()) move(extKeyGroups, 1);
    // A table shorter than the list holds no samples for the keygroups behind it.
    if (sampleTable.size() < static_cast<size_t>(keyGroupCount) * 4)
        sampleTable.resize(static_cast<size_t>(keyGroupCount) * 4, nullptr);
    move(sampleTable, 4);
    return true;
}

bool akaiProgram::deleteKeyGroup(int index) {
    if (index < 0 || index >= keyGroupCount) return false;
    keyGroups.erase(keyGroups.begin() + index);
    if (hasExtended()) extKeyGroups.erase(extKeyGroups.begin() + index);
    // A short table may hold no slots for this keygroup, and then there is nothing to give back.
    if (sampleTable.size() >= static_cast<size_t>(index + 1) * 4) {
        for (int z = 0; z < 4; ++z) dropZoneSample(sampleTable[static_cast<size_t>(index) * 4 + z]);
        sampleTable.erase(sampleTable.begin() + 4 * index, sampleTable.begin() + 4 * index + 4);
    }
    --keyGroupCount;
    hdr.set8(akaiHdr::KeyGroupCount, static_cast<uint32_t>(std::min(keyGroupCount, 255)));
    return true;
}

void akaiProgram::setKeyGroupCount(int32_t count) {
    // Lowering the count only hides records: with 5 records, setting 3 and then 5 brings the last
    // two back, samples included, unless newKeyGroup has dropped them in between. A negative count
    // becomes 0.
    keyGroupCount = std::clamp<int32_t>(count, 0, static_cast<int32_t>(keyGroups.size()));
    hdr.set8(akaiHdr::KeyGroupCount, static_cast<uint32_t>(std::min(keyGroupCount, 255)));
}

bool akaiProgram::setByteResonance(int kg, uint8_t value) {
    akaiKeyGroup* k = keyGroup(kg);
    if (!k) return false;
    k->set8(akaiKg::Resonance, value);
    return true;
}

bool akaiProgram::setUShortResonance(int kg, uint16_t value) {
    // The count is tested here because ext alone would accept a hidden record.
    nimboKeyGroup* e = kg < keyGroupCount ? ext(kg) : nullptr;
    if (!e) return false;
    e->set16(nimboKg::FilterResonance, value);
    return true;
}

bool akaiProgram::setSample(const char* path, int kg, int zone, int fileChannel, int) {
    if (!path || kg < 0 || kg >= keyGroupCount || zone < 0 || zone > 3) return false;
    // Tries the cheapest source first: a sample already loaded for this path and channel is
    // shared, a loaded whole file supplies a channel reference, and only then is the file read.
    // Each way ends with one reference that the other setSample takes over.
    genericSample* s = findSampleFN(path, 0, fileChannel);
    if (s) {
        ++s->refCount;
    } else if (genericSample* whole = findSampleFN(path, 0, -1)) {
        s = whole->createChannelRef(fileChannel);
    } else {
        s = loadSample(path, 1, 0, fileChannel);
    }
    // Stored before the result is checked, so the keygroup remembers the path even of a file that
    // could not be loaded.
    if (nimboKeyGroup* e = ext(kg)) e->setSamplePath(zone, path, false, fileChannel);
    if (!s) return false;
    return setSample(s, kg, zone);
}

bool akaiProgram::setSample(genericSample* sample, int kg, int zone) {
    if (kg < 0 || kg >= keyGroupCount || zone < 0 || zone > 3) {
        // The caller's reference is used up even on failure, so the caller must not release the
        // sample again.
        if (sample) sample->deleteSample();
        return false;
    }
    // Grow only: records behind a lowered count keep their samples.
    if (sampleTable.size() < static_cast<size_t>(keyGroupCount) * 4)
        sampleTable.resize(static_cast<size_t>(keyGroupCount) * 4, nullptr);
    genericSample*& slot = sampleTable[static_cast<size_t>(kg) * 4 + static_cast<size_t>(zone)];
    if (slot == sample) {
        if (sample) sample->deleteSample();  // already held: keep one reference
        return true;
    }
    dropZoneSample(slot);
    slot = sample;
    // The record's 12-byte name field follows the slot and is emptied together with it.
    keyGroups[static_cast<size_t>(kg)].setText(akaiKg::Zone(static_cast<unsigned>(zone), akaiKg::ZoneSampleName),
                                              akaiKg::ZoneNameWidth, sample ? sample->getName() : "");
    if (sample && locked) ::lockSample(sample);
    return true;
}

bool akaiProgram::lockSample(int kg, int zone) {
    genericSample* s = zoneSample(kg, zone);
    return s && ::lockSample(s) != 0;
}

bool akaiProgram::unlockSample(int kg, int zone) {
    genericSample* s = zoneSample(kg, zone);
    if (!s) return false;
    ::unlockSample(s);
    return true;
}

int32_t akaiProgram::getTotalMem(bool withSamples) const {
    uint64_t n = akaiHdr::Size + akaiHdr::DravoSize + uint64_t(keyGroups.size()) * akaiKg::Size +
                 uint64_t(extKeyGroups.size()) * nimboKg::Size;
    if (withSamples) {
        // A sample used in several zones is counted once: one of 1000 bytes in three zones adds
        // 1000, not 3000.
        std::vector<const genericSample*> seen;
        for (const genericSample* s : sampleTable)
            if (s && std::find(seen.begin(), seen.end(), s) == seen.end()) {
                seen.push_back(s);
                n += s->getMemorySize();
            }
    }
    return Cap(n);
}

int32_t akaiProgram::getTotalLockedMem(bool withSamples) const { return locked ? getTotalMem(withSamples) : 0; }
