#pragma once
#include <cstdint>

// Names a page from anywhere in a performance: the ContextID of the page's
// module in the upper half, the page id in the lower; 0 names none.
using PageKey = uint32_t;

constexpr PageKey MakePageKey(int32_t contextID, int32_t pageId) {
  return static_cast<uint32_t>(contextID) << 16 | (static_cast<uint32_t>(pageId) & 0xFFFF);
}
constexpr int32_t PageKeyContextID(PageKey key) { return static_cast<int32_t>(key >> 16); }
constexpr int32_t PageKeyPageId(PageKey key) { return static_cast<int32_t>(key & 0xFFFF); }
