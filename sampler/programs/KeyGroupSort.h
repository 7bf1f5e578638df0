#pragma once
// The keygroup sort: repeatedly moves the last keygroup after i whose key lies
// strictly below (ascending) or above (descending) keygroup i's key to index
// i. Keys are unsigned 8-bit; equal keys keep the order these moves give.
#include <cstdint>
#include <functional>

// count is read again after every move; a move that fails ends the sort.
void SortKeyGroups(const std::function<int()>& count, const std::function<uint8_t(int)>& key,
                   const std::function<bool(int from, int to)>& move, bool descending);
