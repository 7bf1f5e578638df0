/*
 * Keeps search records on the heap behind untyped pointers, which Append allocates and Clear
 * deletes.
 */
#include "plugin/core/instrument/SearchResult.h"

#include <new>

SearchList::~SearchList() { Clear(); }

bool SearchList::Append(std::string name, uint32_t size) {
    auto* record = new (std::nothrow) SearchResult;
    if (!record) return false;
    record->name = std::move(name);
    record->size = size;
    // The block owns the record only once this succeeds; otherwise it is deleted here.
    if (block_.Append(record)) return true;
    delete record;
    return false;
}

void SearchList::Clear() {
    // Works from the end, so no remaining pointer has to move.
    while (uint32_t n = block_.Count()) {
        delete static_cast<SearchResult*>(block_.At(n - 1));
        block_.DropLast();
    }
}
