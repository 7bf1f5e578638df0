#include "platform/akai/akaiProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/akai/akaiRegistry.h"
#include "platform/riff/OutsideTool.h"

namespace {

void Le(std::vector<uint8_t>& v, uint32_t x, int n) {
    for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// A program file built byte by byte: header "HANDMADE", one keygroup with
// keys 36..60, and the extension chunk with a selected keygroup, a partner
// block and one zone path.
std::vector<uint8_t> HandmadeFile(const std::string& samplePath) {
    std::vector<uint8_t> f(128, 0);
    f[0] = 1;
    std::memcpy(&f[3], "HANDMADE", 8);
    f[16] = 2;   // MIDI channel 3
    f[33] = 1;   // one keygroup
    f[34] = 0xFE;
    f[35] = 0xFF;  // tune -2
    std::vector<uint8_t> kg(192, 0);
    kg[0] = 2;
    kg[3] = 36;
    kg[4] = 60;
    kg[149] = 77;  // resonance
    f.insert(f.end(), kg.begin(), kg.end());
    std::vector<uint8_t> body;
    Le(body, 1, 4);
    Le(body, 1, 4);
    std::vector<uint8_t> ext(141, 0);
    ext[2] = 1;      // zone 0 names path entry 1
    ext[140] = 1;    // selected
    ext[108] = 9;    // partner reverb amount
    body.insert(body.end(), ext.begin(), ext.end());
    body.push_back(1);
    for (int i = 0; i < 17; ++i) body.push_back(static_cast<uint8_t>(100 + i));
    body.insert(body.end(), {5, 6, 7, 0});
    Le(body, 1, 4);
    Le(body, 0, 2);
    body.push_back(0);
    body.push_back(0);
    Le(body, static_cast<uint32_t>(samplePath.size()), 2);
    body.insert(body.end(), samplePath.begin(), samplePath.end());
    f.insert(f.end(), {'N', 'I', 'M', 'B'});
    Le(f, static_cast<uint32_t>(body.size()), 4);
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

TEST(AkaiProgram, ReadsAHandmadeFile) {
    std::string path = outside_tool::Dir() + "/hand.akp";
    outside_tool::WriteBytes(path, HandmadeFile("/nowhere/piano.wav"));
    akaiProgram* p = readAkaiProgram(nullptr, path.c_str(), 1);
    ASSERT_NE(p, nullptr);
    char name[13];
    p->hdr.getText(akaiHdr::Name, akaiHdr::NameWidth, name);
    EXPECT_STREQ(name, "HANDMADE");
    EXPECT_EQ(p->hdr.u8(akaiHdr::MidiChannel), 2);
    EXPECT_EQ(p->hdr.i16(akaiHdr::Tune), -2);
    ASSERT_EQ(p->keyGroupCount, 1);
    EXPECT_EQ(p->keyGroups[0].u8(akaiKg::LowKey), 36);
    EXPECT_EQ(p->keyGroups[0].u8(akaiKg::HighKey), 60);
    EXPECT_EQ(p->keyGroups[0].u8(akaiKg::Resonance), 77);
    ASSERT_TRUE(p->hasExtended());
    EXPECT_EQ(p->ext(0)->u8(nimboKg::Selected), 1);
    EXPECT_EQ(p->ext(0)->u8(nimboKg::DravoReverb), 9);
    EXPECT_STREQ(p->ext(0)->getSamplePath(0), "/nowhere/piano.wav");
    EXPECT_EQ(p->ext(0)->getSamplePath(1), nullptr);
    EXPECT_TRUE(p->hdr.IsDravoChunk());
    EXPECT_EQ(p->hdr.dravo[16], 116);
    EXPECT_EQ(p->mute, 5);
    EXPECT_EQ(p->tmMute, 7);
    EXPECT_EQ(p->zoneSample(0, 0), nullptr);  // the sample file is missing: the zone stays empty
    EXPECT_STREQ(p->filePath, path.c_str());
    deleteAkaiProgram(p);
}

TEST(AkaiProgram, WritesTheLayoutItReads) {
    akaiProgram* p = newAkaiProgram();
    p->setDefault();
    p->newKeyGroup(1, nullptr, 0);
    p->keyGroups[1].set8(akaiKg::LowKey, 61);
    p->ext(1)->set8(nimboKg::Selected, 1);
    p->ext(1)->setSamplePath(2, "/IF/S/bass.wav", false, 1);
    p->hdr.EnableDravoChunk();
    p->hdr.dravo[4] = 0xFD;
    std::string path = outside_tool::Dir() + "/layout.akp";
    ASSERT_EQ(writeAkaiProgram(p, nullptr, path.c_str(), 51), 1);
    std::vector<uint8_t> f = outside_tool::ReadBytes(path);
    ASSERT_GE(f.size(), 128u + 2 * 192 + 8);
    EXPECT_EQ(f[33], 2);                 // 8-bit keygroup count
    EXPECT_EQ(f[128 + 192 + 3], 61);     // second record's low key
    EXPECT_EQ(0, std::memcmp(&f[128 + 384], "NIMB", 4));
    size_t ext1 = 128 + 384 + 8 + 8 + 141;
    EXPECT_EQ(f[ext1 + 140], 1);
    EXPECT_EQ(f[ext1 + 2 + 8], 1);       // zone 2 names path entry 1
    EXPECT_EQ(f[ext1 + 141 + 1 + 4], 0xFD);

    akaiProgram* back = readAkaiProgram(nullptr, path.c_str(), 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->keyGroupCount, 2);
    EXPECT_STREQ(back->ext(1)->getSamplePath(2), "/IF/S/bass.wav");
    EXPECT_EQ(back->ext(1)->getSampleChannel(2), 1);
    EXPECT_EQ(back->hdr.dravo[4], 0xFD);
    EXPECT_EQ(0, std::memcmp(back->hdr.bytes, p->hdr.bytes, akaiHdr::Size));

    // Without the extension chunk, and with a mode the library does not know.
    ASSERT_EQ(writeAkaiProgram(p, nullptr, path.c_str(), 50), 1);
    EXPECT_EQ(outside_tool::ReadBytes(path).size(), 128u + 2 * 192);
    EXPECT_EQ(writeAkaiProgram(p, nullptr, path.c_str(), 7), 0);
    EXPECT_EQ(writeAkaiProgram(p, nullptr, (outside_tool::Dir() + "/no/such/dir.akp").c_str(), 51), 0);
    deleteAkaiProgram(back);
    deleteAkaiProgram(p);
}

TEST(AkaiProgram, DamagedFilesGiveNoProgram) {
    std::vector<uint8_t> good = HandmadeFile("/a.wav");
    std::string path = outside_tool::Dir() + "/bad.akp";
    size_t before = akai_registry::Programs().size();
    for (size_t n = 0; n < good.size(); ++n) {
        outside_tool::WriteBytes(path, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)));
        akaiProgram* p = readAkaiProgram(nullptr, path.c_str(), 1);
        // A cut inside the keygroup block or the chunk never reads; a cut right
        // after the records is a valid program without extension.
        if (n == 128 + 192) {
            ASSERT_NE(p, nullptr);
            EXPECT_FALSE(p->hasExtended());
            deleteAkaiProgram(p);
        } else {
            EXPECT_EQ(p, nullptr) << n;
        }
    }
    struct Patch {
        const char* what;
        size_t at;
        uint8_t value;
    } patches[] = {
        {"block id", 0, 7},
        {"more keygroups than records", 33, 9},
        {"record count differs", 128 + 192 + 8 + 4, 2},
        {"path of keygroup 1", 128 + 192 + 8 + 8 + 141 + 22 + 4, 1},
        {"zone 4", 128 + 192 + 8 + 8 + 141 + 22 + 4 + 2, 4},
        {"path longer than the chunk", 128 + 192 + 8 + 8 + 141 + 22 + 4 + 4, 200},
        {"chunk longer than the file", 128 + 192 + 5, 0x10},
        {"unknown chunk", 128 + 192, 'X'},
    };
    for (const Patch& pt : patches) {
        std::vector<uint8_t> f = good;
        ASSERT_LT(pt.at, f.size()) << pt.what;
        f[pt.at] = pt.value;
        outside_tool::WriteBytes(path, f);
        EXPECT_EQ(readAkaiProgram(nullptr, path.c_str(), 1), nullptr) << pt.what;
    }
    EXPECT_EQ(readAkaiProgram(nullptr, (outside_tool::Dir() + "/missing.akp").c_str(), 1), nullptr);
    EXPECT_EQ(akai_registry::Programs().size(), before);
}

TEST(AkaiProgram, FindingSharesAProgramAndTheLastDeleteFreesIt) {
    akaiProgram* p = newAkaiProgram();
    p->setDefault();
    p->hdr.setText(akaiHdr::Name, akaiHdr::NameWidth, "SHARED");
    p->setFilePath("/IF/P/shared.akp");
    size_t live = akai_registry::Programs().size();
    EXPECT_EQ(findAkaiProgram(nullptr, "shared"), p);
    EXPECT_EQ(findAkaiProgram(nullptr, "/if/p/SHARED.akp"), p);
    EXPECT_EQ(findAkaiProgram(nullptr, "other"), nullptr);
    EXPECT_EQ(p->refCount, 3);
    deleteAkaiProgram(p);
    deleteAkaiProgram(p);
    EXPECT_EQ(akai_registry::Programs().size(), live);
    deleteAkaiProgram(p);
    EXPECT_EQ(akai_registry::Programs().size(), live - 1);
}

TEST(AkaiProgram, KeygroupEditsKeepRecordsExtendedRecordsAndSamplesInStep) {
    akaiProgram* p = newAkaiProgram();
    p->setDefault();
    genericSample* s = newSample();
    s->create(kSampleTypeWav, 1);
    ASSERT_TRUE(p->setSample(s, 0, 3));
    for (int i = 1; i <= 3; ++i) {
        p->newKeyGroup(i, nullptr, 0);
        p->keyGroups[static_cast<size_t>(i)].set8(akaiKg::LowKey, static_cast<uint32_t>(10 * i));
        p->ext(i)->set8(nimboKg::Selected, static_cast<uint32_t>(i));
    }
    // Insertion beyond the end lands at the end; a copy shares the source's samples.
    ASSERT_NE(p->newKeyGroup(99, p, 0), nullptr);
    EXPECT_EQ(p->keyGroupCount, 5);
    EXPECT_EQ(p->zoneSample(4, 3), s);
    EXPECT_EQ(s->refCount, 2);
    EXPECT_EQ(p->hdr.u8(akaiHdr::KeyGroupCount), 5);

    ASSERT_TRUE(p->moveKeyGroup(0, 3));  // 10 20 30 <0> <copy of 0>
    EXPECT_EQ(p->keyGroups[0].u8(akaiKg::LowKey), 10);
    EXPECT_EQ(p->ext(0)->u8(nimboKg::Selected), 1);
    EXPECT_EQ(p->zoneSample(3, 3), s);
    EXPECT_EQ(p->zoneSample(0, 3), nullptr);
    ASSERT_TRUE(p->moveKeyGroup(2, 0));
    EXPECT_EQ(p->keyGroups[0].u8(akaiKg::LowKey), 30);
    for (auto [from, to] : {std::pair{-1, 0}, {0, 5}, {5, 0}, {0, -3}}) EXPECT_FALSE(p->moveKeyGroup(from, to));

    EXPECT_FALSE(p->deleteKeyGroup(5));
    EXPECT_FALSE(p->deleteKeyGroup(-1));
    ASSERT_TRUE(p->deleteKeyGroup(3));
    EXPECT_EQ(s->refCount, 1);
    EXPECT_EQ(p->keyGroupCount, 4);
    EXPECT_EQ(p->extKeyGroups.size(), 4u);
    EXPECT_EQ(p->sampleTable.size(), 16u);

    // The count never exceeds the records; the 8-bit copy is limited to 255.
    p->setKeyGroupCount(1000);
    EXPECT_EQ(p->keyGroupCount, 4);
    p->setKeyGroupCount(2);
    EXPECT_EQ(p->keyGroup(2), nullptr);
    EXPECT_EQ(p->zoneSample(3, 3), nullptr);
    ASSERT_NE(p->newKeyGroup(2, nullptr, 0), nullptr);  // records past the count are dropped first
    EXPECT_EQ(p->keyGroupCount, 3);
    EXPECT_EQ(p->keyGroups.size(), 3u);

    EXPECT_TRUE(p->setByteResonance(0, 200));
    EXPECT_EQ(p->keyGroups[0].u8(akaiKg::Resonance), 200);
    EXPECT_TRUE(p->setUShortResonance(1, 0xFFFE));
    EXPECT_EQ(p->ext(1)->u16(nimboKg::FilterResonance), 0xFFFE);
    EXPECT_FALSE(p->setByteResonance(3, 1));
    deleteAkaiProgram(p);
}

// A lowered keygroup count keeps the records behind it (a later raise shows
// them again): entering a zone sample meanwhile must neither drop their
// samples nor leave the table too short for a later move.
TEST(AkaiProgram, RecordsBehindALoweredCountKeepTheirSamples) {
    akaiProgram* p = newAkaiProgram();
    p->setDefault();
    for (int i = 1; i <= 3; ++i) p->newKeyGroup(i, nullptr, 0);
    genericSample* behind = newSample();
    behind->create(kSampleTypeWav, 1);
    ASSERT_TRUE(p->setSample(behind, 3, 0));
    p->setKeyGroupCount(2);
    genericSample* front = newSample();
    front->create(kSampleTypeWav, 1);
    ASSERT_TRUE(p->setSample(front, 0, 0));
    p->setKeyGroupCount(4);
    EXPECT_EQ(p->zoneSample(3, 0), behind);
    ASSERT_TRUE(p->moveKeyGroup(3, 0));
    EXPECT_EQ(p->zoneSample(0, 0), behind);
    EXPECT_EQ(p->zoneSample(1, 0), front);
    deleteAkaiProgram(p);  // gives both samples back (the sanitizer tree sees a leak otherwise)
}

// A new keygroup drops the records behind a lowered count; a locked program
// gives back its lock on their samples with them.
TEST(AkaiProgram, RecordsDroppedBehindALoweredCountGiveBackTheirLocks) {
    akaiProgram* p = newAkaiProgram();
    p->setDefault();
    for (int i = 1; i <= 3; ++i) p->newKeyGroup(i, nullptr, 0);
    genericSample* behind = newSample();
    behind->create(kSampleTypeWav, 1);
    ++behind->refCount;  // held elsewhere too
    ASSERT_TRUE(p->setSample(behind, 3, 0));
    lockAkaiProgram(p);
    ASSERT_EQ(behind->lockValue, 1u);
    p->setKeyGroupCount(2);
    ASSERT_NE(p->newKeyGroup(2, nullptr, 0), nullptr);
    EXPECT_EQ(behind->lockValue, 0u);
    EXPECT_EQ(behind->refCount, 1);
    unlockAkaiProgram(p);
    deleteAkaiProgram(p);
    behind->deleteSample();
}

TEST(AkaiProgram, CopyingSharesOrDuplicatesSamplesAndOntoItselfIsHarmless) {
    akaiProgram* a = newAkaiProgram();
    a->setDefault();
    genericSample* s = newSample();
    s->create(kSampleTypeWav, 1);
    s->setBuffer(std::calloc(10, 2), 2, 10);
    a->setSample(s, 0, 0);
    a->copyFrom(a, true);
    EXPECT_EQ(a->zoneSample(0, 0), s);
    EXPECT_EQ(s->refCount, 1);

    akaiProgram* shared = newAkaiProgram();
    shared->copyFrom(a, false);
    EXPECT_EQ(shared->zoneSample(0, 0), s);
    EXPECT_EQ(s->refCount, 2);
    akaiProgram* deep = newAkaiProgram();
    deep->copyFrom(a, true);
    ASSERT_NE(deep->zoneSample(0, 0), nullptr);
    EXPECT_NE(deep->zoneSample(0, 0), s);
    EXPECT_EQ(deep->zoneSample(0, 0)->getFrameCount(), 10);
    EXPECT_EQ(0, std::memcmp(deep->hdr.bytes, a->hdr.bytes, akaiHdr::Size));
    // Copying over a program that holds the same sample keeps it alive.
    shared->copyFrom(a, false);
    EXPECT_EQ(s->refCount, 2);
    deleteAkaiProgram(a);
    deleteAkaiProgram(shared);
    deleteAkaiProgram(deep);
}

TEST(AkaiProgram, FilePathsAreCutToTheirField) {
    akaiProgram* p = newAkaiProgram();
    std::string longPath(600, 'x');
    p->setFilePath(longPath.c_str());
    EXPECT_EQ(std::strlen(p->filePath), akaiProgram::kPathSize - 1);
    p->setUniqueTempName();
    std::string first = p->filePath;
    p->setUniqueTempName();
    EXPECT_NE(first, p->filePath);
    EXPECT_NE(first.find(".akp"), std::string::npos);
    deleteAkaiProgram(p);
}

TEST(AkaiProgram, LockingCountsTowardsTheLockedFigures) {
    int32_t lockedBefore = getTotalLockedMem();
    akaiProgram* p = newAkaiProgram();
    p->setDefault();
    genericSample* s = newSample();
    s->create(kSampleTypeWav, 2);
    s->setBuffer(std::calloc(1000, 2), 2, 1000);
    p->setSample(s, 0, 1);
    EXPECT_EQ(p->getTotalLockedMem(true), 0);
    int32_t own = p->getTotalMem(true);
    EXPECT_EQ(own, p->getTotalMem(false) + 2000);
    lockAkaiProgram(p);
    EXPECT_NE(s->lockValue, 0u);
    EXPECT_EQ(p->getTotalLockedMem(true), own);
    EXPECT_EQ(getTotalLockedMem(), lockedBefore + own);
    unlockAkaiProgram(p);
    EXPECT_EQ(s->lockValue, 0u);
    EXPECT_EQ(getTotalLockedMem(), lockedBefore);
    deleteAkaiProgram(p);
}

}  // namespace

namespace {

TEST(AkaiProgram, MemoryFiguresAboveTwoGibibytesAreCapped) {
    akaiProgram* p = newAkaiProgram();
    p->setDefault();
    genericSample* s = newSample();
    s->create(kSampleTypeWav, 2);
    // Frame counts only: the figures multiply them and never touch the frames.
    for (int c = 0; c < 2; ++c) {
        s->channel = c;
        s->setBuffer(std::malloc(4), 4, 0x7FFFFFFF);
    }
    p->setSample(s, 0, 0);
    lockAkaiProgram(p);
    EXPECT_EQ(p->getTotalMem(true), 0x7FFFFFFF);
    EXPECT_EQ(p->getTotalLockedMem(true), 0x7FFFFFFF);
    EXPECT_EQ(getTotalMem(), 0x7FFFFFFF);
    EXPECT_EQ(getTotalLockedMem(), 0x7FFFFFFF);
    EXPECT_LT(p->getTotalMem(false), 1000);
    deleteAkaiProgram(p);
}

}  // namespace

namespace {

// Sample locks are counted: a sample that two locked programs share stays
// locked until both have let it go, however either of them goes about it.
TEST(AkaiProgram, SharedSampleStaysLockedWhileAnyLockedProgramHoldsIt) {
    genericSample* shared = newSample();
    shared->create(kSampleTypeWav, 1);
    akaiProgram* a = newAkaiProgram();
    akaiProgram* b = newAkaiProgram();
    a->setDefault();
    b->setDefault();
    ++shared->refCount;  // one reference for each program
    a->setSample(shared, 0, 0);
    b->setSample(shared, 0, 0);
    lockAkaiProgram(a);
    lockAkaiProgram(a);  // a second holder of a: still one lock on the sample
    lockAkaiProgram(b);
    EXPECT_EQ(shared->lockValue, 2u);
    unlockAkaiProgram(b);
    EXPECT_EQ(shared->lockValue, 1u);
    unlockAkaiProgram(a);
    EXPECT_EQ(shared->lockValue, 1u) << "a is still held locked once";
    unlockAkaiProgram(a);
    EXPECT_EQ(shared->lockValue, 0u);
    unlockSample(shared);  // never below 0
    EXPECT_EQ(shared->lockValue, 0u);

    // The lock goes with the sample when it leaves a locked program, and
    // comes with a sample entered into one; a locked program that goes
    // gives back its locks.
    lockAkaiProgram(a);
    lockAkaiProgram(b);
    genericSample* other = newSample();
    other->create(kSampleTypeWav, 1);
    ++shared->refCount;  // kept alive for the checks below
    a->setSample(other, 0, 0);
    EXPECT_EQ(shared->lockValue, 1u);
    EXPECT_EQ(other->lockValue, 1u);
    deleteAkaiProgram(b);
    EXPECT_EQ(shared->lockValue, 0u);
    EXPECT_EQ(shared->refCount, 1);
    shared->deleteSample();
    unlockAkaiProgram(a);
    EXPECT_EQ(other->lockValue, 0u);
    deleteAkaiProgram(a);
}

}  // namespace
