#pragma once
// The host modules registered with an editor, which hear of its changes by
// script methods called on them by name. The list holds one reference to each
// registered value; nodes come ten to a block.
#include <cstddef>

#include "platform/hvwindows/hvPlex.h"

class RIOObject;
class ROCParam;
class ROCParams;

class RegisteredModuleList {
public:
    RegisteredModuleList() : entries_(10) {}
    ~RegisteredModuleList() { Clear(); }
    RegisteredModuleList(const RegisteredModuleList&) = delete;
    RegisteredModuleList& operator=(const RegisteredModuleList&) = delete;

    // Appends value (taking a reference on it) unless an entry holds the same
    // object already; false when it was not added.
    bool Register(ROCParam* value);
    // Calls method with args on the script object of every entry whose module
    // still lives and has one, from the head. Listeners may register modules
    // or change parameters meanwhile: the walk goes over the entries as they
    // stood when it began. With dropDead, entries found without a live object
    // or script object are removed after the walk and their values given back.
    void Notify(const char* method, ROCParams* args, bool dropDead);
    // Gives back every value; the blocks go with them.
    void Clear();

    size_t Count() const { return entries_.Count(); }
    bool Holds(const RIOObject* object) const;
    const hvPlex& Plex() const { return entries_.Plex(); }

private:
    hvPlexList<ROCParam*> entries_;
};
