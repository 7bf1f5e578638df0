// The instrument's search lists: the names and sizes that folder and file
// searches on its drives found, read by index afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "plugin/core/values/PtrBlock.h"

struct SearchResult {
    // The entry's name; in a recursive search its path below the folder searched.
    std::string name;
    uint32_t size = 0;  // bytes, as the instrument reported it
};

// One search list: a pointer block of the records it owns. Searches only
// append; nothing sorts the list or removes single records.
class SearchList {
public:
    SearchList() = default;
    SearchList(const SearchList&) = delete;
    SearchList& operator=(const SearchList&) = delete;
    ~SearchList();

    uint32_t Count() const { return block_.Count(); }
    const SearchResult* At(uint32_t index) const { return static_cast<const SearchResult*>(block_.At(index)); }
    // False, with the list unchanged, when memory runs out.
    bool Append(std::string name, uint32_t size);
    void Clear();

private:
    PtrBlock block_;
};

// Destroys every record of the list and leaves it empty.
inline void ClearSearchResults(SearchList& list) { list.Clear(); }
