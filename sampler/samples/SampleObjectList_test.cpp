/*
 * Tests the cache with real samples and objects, watching counts, list order and node blocks.
 * Deletion is observed from outside, through serial numbers for objects and a dispatcher that logs
 * freed samples, because a deleted object can't be read. Objects put in a list are freed by it,
 * while extra sample holds taken by a test are given back by that test. The last test also goes
 * through a file on disk.
 */
#include "sampler/samples/SampleObjectList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/akai/AkaiInfoDispatcher.h"
#include "platform/akai/akaiProgram.h"
#include "platform/riff/OutsideTool.h"
#include "sampler/samples/CSample.h"

namespace {

// Records which samples the library frees, in order.
struct FreedSamples : AkaiInfoDispatcher {
    std::vector<const genericSample*> freed;
    // The dispatcher is one global pointer, so only one log can be active at a time; the
    // destructor clears it before the log goes away.
    FreedSamples() { g_pInfoDispatcher = this; }
    ~FreedSamples() { g_pInfoDispatcher = nullptr; }
    // The sample is about to be freed, so the stored pointer is good only for comparing, not for
    // reading.
    void OnDeletingSample(genericSample* s) override { freed.push_back(s); }
};

genericSample* NewSample(const char* path = nullptr, int channel = 0) {
    genericSample* s = newSample();
    s->create(kSampleTypeWav, 1);
    s->setFilePath(path);
    s->channel = channel;
    return s;
}

// A new object that holds the only reference of a new sample.
CSample* NewObject(const char* path = nullptr, int channel = 0) { return new CSample(nullptr, NewSample(path, channel)); }

// The serial has to be read while the object still exists; afterwards address and serial together
// identify it without touching its memory.
bool Alive(const CSample* object, uint64_t serial) { return RIOObject::IsLive(object, serial); }

TEST(SampleObjectList, LookupsTakeTheFirstMatchAndAddOnceKeepsOneEntry) {
    SampleObjectList list;
    CSample* a = NewObject("/s/Piano.wav", 0);
    CSample* b = NewObject("/s/Piano.wav", 1);
    CSample* c = NewObject("/s/Piano.wav", 1);
    // The second a is skipped, so four calls leave three entries.
    for (CSample* o : {a, b, c, a}) list.AddOnce(o);
    EXPECT_EQ(list.Count(), 3u);
    // b and c match equally on path and channel; b wins because it was added earlier.
    EXPECT_EQ(list.FindByPath("/s/Piano.wav", 1), b);
    EXPECT_EQ(list.FindByPath("/s/piano.wav", 0), nullptr) << "case matters";
    EXPECT_EQ(list.FindByPath("/s/Piano.wav", 2), nullptr);
    EXPECT_EQ(list.FindBySample(c->Sample()), c);
    EXPECT_TRUE(list.Contains(a));
    CSample* pathless = NewObject();
    list.AddOnce(pathless);
    // A missing path is null, which differs from an empty string, so the pathless object is no
    // match.
    EXPECT_EQ(list.FindByPath("", 0), nullptr);
}

TEST(SampleObjectList, ReleaseDeletesOnlyTheLastHoldAndLeavesForeignObjectsAlone) {
    SampleObjectList list;
    CSample* o = NewObject("/s/a.wav");
    uint64_t serial = o->Serial();
    list.AddOnce(o);
    // The count is now 2: the first Release lowers it to 1 and keeps the object, the second
    // reaches 0 and deletes it.
    ++o->refCount;  // a second hit
    list.Release(o);
    ASSERT_TRUE(Alive(o, serial));
    EXPECT_EQ(o->refCount, 1);
    EXPECT_EQ(list.FindByPath("/s/a.wav", 0), o) << "still held: found again";
    list.Release(o);
    EXPECT_FALSE(Alive(o, serial));
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Plex().BlockCount(), 0u);

    CSample* foreign = NewObject();
    list.Release(foreign);
    EXPECT_EQ(foreign->refCount, 1);
    delete foreign;
}

TEST(SampleObjectList, DeletingOperationsIgnoreCountsAndGoFromTheTail) {
    // Declared before the list so that it is destroyed after it, and the dispatcher stays valid
    // while the list's destructor runs.
    FreedSamples log;
    SampleObjectList list;
    std::vector<CSample*> objects;
    for (int i = 0; i < 11; ++i) {
        objects.push_back(NewObject());
        // Release would only bring this count to 4; the operations below must delete the object
        // all the same.
        objects.back()->refCount = 5;
        list.AddOnce(objects.back());
    }
    // Eleven objects fill one block of ten and open a second for the last.
    EXPECT_EQ(list.Plex().BlockCount(), 2u) << "ten nodes to a block";
    const genericSample* third = objects[2]->Sample();
    list.RemoveBySample(third);
    ASSERT_EQ(log.freed, std::vector<const genericSample*>{third});
    // The sample pointers are gathered before DeleteAll, since the objects can't be asked
    // afterwards. The order is 10 down to 0 without 2, which is already gone.
    std::vector<const genericSample*> expected;
    for (int i = 10; i >= 0; --i)
        if (i != 2) expected.push_back(objects[static_cast<size_t>(i)]->Sample());
    list.DeleteAll();
    // Drops the entry for third, leaving just what DeleteAll freed.
    log.freed.erase(log.freed.begin());
    EXPECT_EQ(log.freed, expected);
    EXPECT_EQ(list.Plex().BlockCount(), 0u);
}

TEST(SampleObjectList, PurgeKeepsObjectsOverSamplesSomeoneElseHolds) {
    SampleObjectList list;
    CSample* shared = NewObject();
    // With the object's own hold this makes 2, the lowest count that Purge keeps.
    ++shared->Sample()->refCount;  // the program's hold
    genericSample* program = shared->Sample();
    CSample* alone = NewObject();
    uint64_t aloneSerial = alone->Serial();
    // Placed behind the object that is purged, to show that the scan goes on correctly after a
    // removal.
    CSample* later = NewObject();
    ++later->Sample()->refCount;
    genericSample* laterSample = later->Sample();
    for (CSample* o : {shared, alone, later}) list.AddOnce(o);
    list.Purge();
    EXPECT_FALSE(Alive(alone, aloneSerial));
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.FindBySample(program), shared);
    EXPECT_EQ(list.FindBySample(laterSample), later);
    list.DeleteAll();
    // DeleteAll took the objects' holds with it, so each sample is down to the one hold taken
    // above, which is given back here.
    program->deleteSample();
    laterSample->deleteSample();
}

TEST(SampleObjectList, RebindMovesObjectsOverDetachedSamplesToTheReloadedFile) {
    std::string path = outside_tool::Dir() + "/rebind.wav";
    genericSample* made = NewSample();
    auto* frames = static_cast<int16_t*>(std::malloc(4 * sizeof(int16_t)));
    for (int i = 0; i < 4; ++i) frames[i] = static_cast<int16_t>(100 * i);
    made->setBuffer(frames, 2, 4);
    ASSERT_TRUE(writeSample(made, path.c_str(), 0));
    made->deleteSample();

    SampleObjectList list;
    genericSample* old = loadSample(path.c_str(), 1, 0, 0);
    ASSERT_NE(old, nullptr);
    auto* object = new CSample(nullptr, old);
    list.AddOnce(object);
    // Without this second hold the switch would drop the last reference, and the later checks on
    // old would read freed memory.
    ++old->refCount;  // keep the old sample for the check
    list.Rebind(path.c_str());
    // old still has its path at this point, so Rebind passes over it.
    EXPECT_EQ(object->Sample(), old) << "the file was not read again";
    // Reloading takes the path away from old, which is what makes the next Rebind act on its
    // object.
    ASSERT_TRUE(reloadSample(path.c_str()));
    EXPECT_EQ(old->getFilePath(), nullptr);
    list.Rebind(path.c_str());
    ASSERT_NE(object->Sample(), old);
    EXPECT_STREQ(object->Sample()->getFilePath(), path.c_str());
    EXPECT_EQ(object->Sample()->channel, 0);
    EXPECT_EQ(object->refCount, 1);
    // Two holds less the object's one leave the test's own, released on the next line.
    EXPECT_EQ(old->refCount, 1) << "the object gave its reference back";
    old->deleteSample();
}

}  // namespace
