#pragma once
#include <cstddef>
#include <cstdint>

// One entry of a search reply as the instrument sends it.
struct FindEntry {
    static constexpr unsigned kNameBytes = 272;
    char name[kNameBytes];  // zero-terminated, without its folder
    uint32_t size;          // bytes
};
static_assert(sizeof(FindEntry) == 276, "a search reply entry is 276 bytes on the wire");
static_assert(offsetof(FindEntry, size) == 272, "the size follows the name field");
