/*
 * Keeps counted references to the values of host modules and calls a script method on the modules
 * behind them. Register adds an entry, Notify walks a copy of the list so that listeners may
 * change the real one, and Clear empties it. A reference taken by AddRef is given back by one
 * deleteROCParam.
 */
#include "sampler/editor/RegisteredModuleList.h"

#include <vector>

#include "platform/base/objects/PepDispatch.h"
#include "platform/base/objects/RIOObject.h"
#include "platform/base/objects/ROCParam.h"
#include "platform/base/objects/ScriptObject.h"

bool RegisteredModuleList::Holds(const RIOObject* object) const {
    // Without this, an entry whose module has gone, and which therefore answers null, would match
    // a search for null.
    if (!object) return false;
    for (ROCParam* entry : entries_)
        if (entry->Object() == object) return true;
    return false;
}

bool RegisteredModuleList::Register(ROCParam* value) {
    if (!value || Holds(value->Object())) return false;
    value->AddRef();
    if (entries_.AddTail(value)) return true;
    deleteROCParam(value);
    return false;
}

void RegisteredModuleList::Notify(const char* method, ROCParams* args, bool dropDead) {
    std::vector<ROCParam*> snapshot;
    snapshot.reserve(entries_.Count());
    for (ROCParam* entry : entries_) {
        entry->AddRef();  // stays readable even if a listener's doing drops it
        snapshot.push_back(entry);
    }
    std::vector<ROCParam*> dead;
    for (ROCParam* entry : snapshot) {
        // Object() answers none for a module that has gone, without touching it.
        RIOObject* module = entry->Object();
        PepDispatch* script = module ? module->GetDispatch(true) : nullptr;
        if (script)
            PepCallVirtualMethodVoidIfExists(script, method, args);
        else if (dropDead)
            dead.push_back(entry);
    }
    // Remove fails when a notification nested inside the walk has already dropped the entry; its
    // list reference is then already given back and must not be given back twice.
    for (ROCParam* entry : dead)
        if (entries_.Remove(entry)) deleteROCParam(entry);
    // Last, because the entries in dead are kept readable by these references.
    for (ROCParam* entry : snapshot) deleteROCParam(entry);
}

void RegisteredModuleList::Clear() {
    std::vector<ROCParam*> values(entries_.begin(), entries_.end());
    // The list is emptied before any value is given back, so it never holds an entry whose
    // reference is gone.
    entries_.RemoveAll();
    for (ROCParam* value : values) deleteROCParam(value);
}
