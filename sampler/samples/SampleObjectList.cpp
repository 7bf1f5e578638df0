/*
 * Finds, counts and frees cached objects by linear scans of one list, which owns them. Lookups and
 * AddOnce leave an object's reference count alone, so a caller that keeps a hit raises the count
 * itself and pairs it with Release. Purge and Rebind look at the sample underneath and its path or
 * its own separate count.
 */
#include "sampler/samples/SampleObjectList.h"

#include <cstring>
#include <vector>

#include "platform/akai/akaiProgram.h"
#include "sampler/samples/CSample.h"

CSample* SampleObjectList::FindByPath(const char* path, int32_t channel) const {
    if (!path) return nullptr;
    for (CSample* o : list_) {
        genericSample* s = o->Sample();
        // A sample may have no path, and strcmp needs two real strings, so the null test must come
        // first.
        if (s && s->channel == channel && s->getFilePath() && std::strcmp(s->getFilePath(), path) == 0) return o;
    }
    return nullptr;
}

CSample* SampleObjectList::FindBySample(const genericSample* sample) const {
    for (CSample* o : list_)
        if (o->Sample() == sample) return o;
    return nullptr;
}

bool SampleObjectList::Contains(const CSample* object) const {
    return list_.Find(const_cast<CSample*>(object)) != list_.end();
}

bool SampleObjectList::AddOnce(CSample* object) {
    // Null counts as success too, which leaves false for a failed append.
    if (!object || Contains(object)) return true;
    return list_.AddTail(object);
}

void SampleObjectList::Release(CSample* object) {
    if (!object || !Contains(object)) return;
    if (--object->refCount > 0) return;  // still held: it stays where it can be found again
    list_.Remove(object);
    delete object;
}

void SampleObjectList::RemoveBySample(const genericSample* sample) {
    CSample* o = FindBySample(sample);
    if (!o) return;
    list_.Remove(o);
    delete o;
}

void SampleObjectList::DeleteAll() {
    std::vector<CSample*> all;
    for (CSample* o : list_) all.push_back(o);
    list_.RemoveAll();
    for (auto it = all.rbegin(); it != all.rend(); ++it) delete *it;
}

void SampleObjectList::Purge() {
    std::vector<CSample*> gone;
    for (auto it = list_.begin(); it != list_.end();) {
        genericSample* s = (*it)->Sample();
        if (!s || s->refCount < 2) {
            gone.push_back(*it);
            // Remove returns the position after the erased node, so only the other branch
            // advances.
            it = list_.Remove(it);
        } else {
            ++it;
        }
    }
    for (CSample* o : gone) delete o;
}

void SampleObjectList::Rebind(const char* path) {
    if (!path) return;
    for (CSample* o : list_) {
        genericSample* old = o->Sample();
        if (!old || old->getFilePath()) continue;
        genericSample* next = findSampleFN(path, 0, old->channel);
        if (!next || next == old) continue;
        // The new hold is taken before the switch, in which the object gives up its hold on old.
        ++next->refCount;
        o->Rebind(next);
    }
}
