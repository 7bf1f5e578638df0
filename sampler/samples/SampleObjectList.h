#pragma once
#include <cstdint>

#include "platform/hvwindows/hvPlex.h"

class CSample;
class genericSample;

// A cache of CSample objects in the order they were added; nodes come from a
// block allocator, ten to a block. Lookups scan from the head and take the
// first match. Each hold on an object (the cache's own and every further
// hit) counts in the object's reference count: Release gives one back, and
// the object leaves the list and is deleted only when none is left, so a
// following lookup still finds what others hold. The other removing
// operations delete whatever the count. An object is always out of the list before it
// is deleted, so what its deletion notice runs sees a consistent cache.
class SampleObjectList {
public:
    explicit SampleObjectList(size_t nodesPerBlock = 10) : list_(nodesPerBlock) {}
    ~SampleObjectList() { DeleteAll(); }
    SampleObjectList(const SampleObjectList&) = delete;
    SampleObjectList& operator=(const SampleObjectList&) = delete;

    // The first object over a sample of that channel whose file path is
    // present and equal to path, byte for byte.
    CSample* FindByPath(const char* path, int32_t channel) const;
    CSample* FindBySample(const genericSample* sample) const;
    bool Contains(const CSample* object) const;
    // Appends object at the tail unless the list holds it; false only when
    // no memory is left for its node.
    bool AddOnce(CSample* object);
    // When the list holds object: lowers its count; at 0 or below removes
    // and deletes it. An object the list does not hold is left alone.
    void Release(CSample* object);
    // Removes and deletes the first object over sample.
    void RemoveBySample(const genericSample* sample);
    // Removes and deletes every object, the last added first.
    void DeleteAll();
    // Removes and deletes every object whose sample is none or held by
    // nobody but the object (reference count below 2).
    void Purge();
    // Each object over a sample that has lost its file path takes the
    // library's sample of path and the same channel, when there is one.
    void Rebind(const char* path);

    size_t Count() const { return list_.Count(); }
    const hvPlex& Plex() const { return list_.Plex(); }

private:
    hvPlexList<CSample*> list_;
};
